. ./peers.sh
start_peer tcp TCP
"$QENTT" -s "$SRC" && "./$NAME" "$TCP"
