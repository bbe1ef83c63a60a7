# xdotool types into the edit region with the pointer over it (no window
# manager: the keyboard follows the pointer); each group of input waits
# for the program to have read the last.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
limited "./$NAME" >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xedit || exit 1
id=$(xdotool search --name '^xedit$' | head -1)
await ready
xdotool mousemove --window "$id" 150 100 type "hello"
xdotool key Return type "wxrld"
xdotool key Left Left Left BackSpace type o
xdotool key End
touch typed
await read
xdotool key shift+Left shift+Left shift+Left
touch selected
await read2
xdotool key ctrl+c End ctrl+v
touch pasted
await read3
xdotool key ctrl+z
touch undone
await read4
# The first line's start, then Shift+End to its end.
xdotool mousemove --window "$id" 14 16 click 1 key shift+End
touch clicked
wait $prog
echo "status $?"
cat prog.out
