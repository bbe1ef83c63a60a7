# xdotool clicks the controls; a screenshot shows where the scroll bar's
# thumb ended and where the moved button's default size reaches.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
limited "./$NAME" >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xbuttons || exit 1
id=$(xdotool search --name '^xbuttons$' | head -1)
await ready
xdotool mousemove --window "$id" 15 15 click 1
xdotool mousemove --window "$id" 105 65 click 1
# Pressed on the button, released off it.
xdotool mousemove --window "$id" 105 65 mousedown 1 mousemove --window "$id" 105 150 mouseup 1
# Up at the minimum, down three times against a maximum of 3, up once,
# then the track below the thumb.
xdotool mousemove --window "$id" 278 5 click 1
xdotool mousemove --window "$id" 278 195 click 1 click 1 click 1
xdotool mousemove --window "$id" 278 5 click 1
xdotool mousemove --window "$id" 278 150 click 1
xdotool mousemove --window "$id" 200 150 click 1
await shoot
"$BIN/xwintool" shot xbuttons shot.png
read -r bw bh okw <size
px() { "$BIN/xwintool" pixel shot.png "$1" "$2"; }
echo "thumb at 98: $(px 278 98), track at 150: $(px 278 150), at 175: $(px 278 175)"
echo "button inside: $(px $((100 + bw / 2)) 62), last column: $(px $((100 + bw - 1)) 62), beyond: $(px $((100 + bw)) 62)"
echo "button last row: $(px 102 $((60 + bh - 1))), beyond: $(px 102 $((60 + bh)))"
touch shot
xdotool mousemove --window "$id" 278 100 key End
sleep 0.3
# From the thumb at the end (168 to 183) up to the middle.
xdotool mousemove --window "$id" 278 176 mousedown 1 mousemove --window "$id" 278 140 mousemove --window "$id" 278 100 mouseup 1
sleep 0.3
touch dragged
await shoot2
"$BIN/xwintool" shot xbuttons shot2.png
echo "after the drag: thumb at 98: $("$BIN/xwintool" pixel shot2.png 278 98), track at 175: $("$BIN/xwintool" pixel shot2.png 278 175)"
xdotool mousemove --window "$id" 15 15 mousedown 1
sleep 0.3
"$BIN/xwintool" shot xbuttons shot3.png
for p in shot shot3; do
  echo "OK in $p: top left $("$BIN/xwintool" pixel $p.png 10 10), bottom right $("$BIN/xwintool" pixel $p.png $((10 + okw - 1)) $((10 + bh - 1)))"
done
xdotool mouseup 1
wait $prog
echo "status $?"
cat prog.out
