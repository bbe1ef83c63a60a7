set -o pipefail
. ./peers.sh
start_peer finger FING 2
"$QENTT" -s "$SRC" && "./$NAME" "$FING" 2>&1 | sed "s/:$FING\b/:PORT/g; s/\"$FING\"/\"PORT\"/g"
wait_peers
cat FING.log
