set -o pipefail
. ./peers.sh
start_peer http WEB 1
# A port nothing listens on: one the system gave and took back.
CLOSED=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$QENTT" -s "$SRC" && "./$NAME" "$WEB" "$CLOSED" 2>&1 | sed "s/:$WEB\b/:PORT/g; s/\"$WEB\"/\"PORT\"/g; s/:$CLOSED\b/:CLOSED/g"
wait_peers
sed "s/:$WEB\b/:PORT/g" WEB.log
