mkfifo ff
"$QENTT" -s "$SRC" || exit 1
"./$NAME" &
sleep 1
timeout 20 sh -c 'echo hello > ff'
wait $!
