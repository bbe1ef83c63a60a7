. ./lib/await.sh
"$QENTT" -s "$SRC" || exit 1
"./$NAME" >out.txt 2>err.txt &
pid=$!
signal_at err.txt ready INT $pid
signal_at err.txt cleared INT $pid
wait $pid
status=$?
cat out.txt
cat err.txt >&2
echo "exit status $status"
