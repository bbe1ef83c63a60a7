set -o pipefail
. ./netns.sh
. ./peers.sh
start_peer smtp MAIL 1 25
"$QENTT" -s "$SRC" || exit 1
VEQENT_SMTPSERVER=127.0.0.1 VEQENT_USERADDRESS=me@example.org "./$NAME" send 2>&1
wait_peers
cat MAIL.log
VEQENT_USERADDRESS=me@example.org "./$NAME" noserver 2>&1
VEQENT_SMTPSERVER=127.0.0.1 VEQENT_USERADDRESS=me.example.org "./$NAME" noat 2>&1
VEQENT_SMTPSERVER=$'127.0.0.1\r\nRSET' VEQENT_USERADDRESS=me@example.org "./$NAME" badserver 2>&1
# No peer now: nothing listens on port 25, and no name is known.
VEQENT_SMTPSERVER=127.0.0.1 VEQENT_USERADDRESS=me@example.org "./$NAME" refused 2>&1
"./$NAME" unknownhost 2>&1
