set -o pipefail
. ./peers.sh
start_peer pop MAIL 6
"$QENTT" -s "$SRC" && "./$NAME" "$MAIL" 2>&1 | sed "s/:$MAIL\b/:PORT/g; s/\"$MAIL\"/\"PORT\"/g"
wait_peers
cat MAIL.log
