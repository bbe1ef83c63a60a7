set -o pipefail
. ./peers.sh
start_peer tcp TCP
# Ports differ from run to run: the output names them PORT.
"$QENTT" -s "$SRC" && "./$NAME" "$TCP" | sed "s/:$TCP\b/:PORT/g; s/:[0-9]\{4,5\})/:CLIENTPORT)/"
