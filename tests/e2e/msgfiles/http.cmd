set -o pipefail
. ./peers.sh
start_peer http WEB 8
"$QENTT" -s "$SRC" && "./$NAME" "$WEB" 2>&1 | sed "s/:$WEB\b/:PORT/g"
stop_peers
sed "s/:$WEB\b/:PORT/g" WEB.log
