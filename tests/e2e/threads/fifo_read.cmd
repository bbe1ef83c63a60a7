mkfifo ff
"$QENTT" -s "$SRC" || exit 1
"./$NAME" &
# Feed the FIFO once the program has collected (at most 30 s).
for i in $(seq 300); do [ -e collected ] && break; sleep 0.1; done
timeout 20 sh -c 'echo hello > ff'
wait $!
