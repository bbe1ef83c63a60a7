. ./peers.sh
start_peer udp UDP
"$QENTT" -s "$SRC" && "./$NAME" "$UDP"
