# The program waits for each group of input behind a file it makes, so
# that xdotool sends it only once the window asks for it.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
limited "./$NAME" x11 >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xinput || exit 1
id=$(xdotool search --name '^xinput$' | head -1)
await typing
xdotool mousemove --window "$id" 50 50 type ab
xdotool key BackSpace type c
xdotool key Return
await key
xdotool key q
await click
xdotool mousemove --window "$id" 5 6 click 1
xdotool click 4
await resize
xdotool windowsize "$id" 300 150
await close
"$BIN/xwintool" close xinput
await moved
xdotool getwindowgeometry "$id" | grep Position | sed 's/ (screen.*//; s/^ *//'
touch measured
await selection
limited "./$NAME" reader
touch read
wait $prog
echo "status $?"
cat prog.out
