. ./lib/await.sh
"$QENTT" -s "$SRC" || exit 1
"./$NAME" >out.txt 2>err.txt &
pid=$!
signal_at err.txt ready USR1 $pid
if await err.txt "in the handler"; then
  kill -s USR1 $pid
  kill -s USR2 $pid
else
  kill -s KILL $pid
fi
wait $pid
status=$?
cat out.txt
cat err.txt >&2
echo "exit status $status"
