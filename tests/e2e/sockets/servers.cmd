set -o pipefail
. ./peers.sh
start_peer closed P1
start_peer closed P2
start_peer closed P3
"$QENTT" -s "$SRC" && "./$NAME" "$P1" "$P2" "$P3" | sed "s/:$P2\b/:PORT/g"
