# Our program and a tkinter one share the CLIPBOARD of a virtual X server.
. "$TESTS/lib/xserver.sh"
python3 -c "import tkinter" 2>/dev/null || { echo "skipped: no tkinter" >&2; exit 77; }
"$QENTT" -s "$SRC" || exit 1
start_xserver
limited "./$NAME" set >set.out 2>&1 &
prog=$!
n=0; while [ ! -e set ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done
limited python3 clipboard.py read
limited python3 clipboard.py own 'na\u00efve\r\nend' "./$NAME get" \
  'touch taken; while [ ! -e finished ]; do sleep 0.02; done' 2>&1
wait $prog
echo "status $?"
cat set.out
