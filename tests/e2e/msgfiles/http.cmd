set -o pipefail
. ./peers.sh
start_peer http WEB 6
"$QENTT" -s "$SRC" && "./$NAME" "$WEB" 2>&1 | sed "s/:$WEB\b/:PORT/g; s/\"$WEB\"/\"PORT\"/g"
wait_peers
sed "s/:$WEB\b/:PORT/g" WEB.log
