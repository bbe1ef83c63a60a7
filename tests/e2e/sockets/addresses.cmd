. ./peers.sh
start_peer tcp TCP
start_peer closed CLOSED
start_peer full FULL
"$QENTT" -s "$SRC" && "./$NAME" "$TCP" "$CLOSED" || exit 1
t0=$(date +%s%N)
"./$NAME" "$FULL" timeout
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
if [ "$ms" -ge 250 ] && [ "$ms" -lt 15000 ]; then echo "gave up after about 300 ms"; else echo "gave up after $ms ms"; fi
