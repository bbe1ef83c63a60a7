# xdotool answers each dialog once it is shown; a dialog holds every key,
# wherever the pointer is.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
# The mark, then the dialog's window by its title, then the focus it
# takes with its keyboard grab.
shown() {
  await "$1"
  "$BIN/xwintool" wait "$2" || exit 1
  local d n=0
  d=$(xdotool search --name "^$2\$" | head -1)
  while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$d" ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n + 1)); done
}
limited "./$NAME" >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xdialogs || exit 1
shown select " "
xdotool key Return
shown select2 " "
xdotool key Escape
shown ok " "
xdotool key Return
shown save "Save as:"
xdotool type notes
xdotool key Return
shown save2 "Save as:"
xdotool key Return
shown open "Open:"
xdotool type missing
xdotool key Return
sleep 0.2
xdotool key ctrl+a type a.txt
xdotool key Return
shown colour Color
xdotool key Return
shown colour2 Color
# The third custom colour of the first row: 255 - 2 x 16.
id=$(xdotool search --name '^Color$' | head -1)
xdotool mousemove --window "$id" 63 20 click 1
xdotool key Return
shown font Font
xdotool key Return
shown font2 Font
xdotool key Escape
wait $prog
echo "status $?"
cat prog.out
