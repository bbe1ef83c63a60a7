. ./peers.sh
start_peer udp UDP
start_peer closed FREE
"$QENTT" -s "$SRC" && "./$NAME" "$UDP" "$FREE"
