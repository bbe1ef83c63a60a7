set -o pipefail
. ./peers.sh
start_peer http WEB 2
CLOSED=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$QENTT" -s "$SRC" && "./$NAME" "$WEB" "$CLOSED" 2>&1
wait_peers
sed "s/:$WEB\b/:PORT/g" WEB.log | sort
