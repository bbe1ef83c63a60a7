. ./peers.sh
start_peer closed FREE
"$QENTT" -s "$SRC" && "./$NAME" "$FREE"
