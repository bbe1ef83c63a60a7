# xdotool opens the menus by their titles on the strip and picks an entry
# of the pop-up below it; the window's outer height shows the strip.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
limited "./$NAME" >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xmenu || exit 1
id=$(xdotool search --name '^xmenu$' | head -1)
await ready
read -r strip filex helpx row <places
# Each pop-up is named after its menu's title.
gone() { local n=0; while xdotool search --name "^$1\$" >/dev/null && [ $n -lt 500 ]; do sleep 0.02; n=$((n + 1)); done; }
xdotool mousemove --window "$id" "$filex" 5 click 1
"$BIN/xwintool" wait File || exit 1
xdotool key Escape
gone File
xdotool mousemove --window "$id" $((helpx + 10)) 5 click 1
"$BIN/xwintool" wait Help || exit 1
xdotool mousemove --window "$id" $((helpx + 12)) "$row" click 1
xdotool mousemove --window "$id" 10 $((20 + strip)) click 1
await done
xdotool getwindowgeometry "$id" | grep Geometry | sed 's/^ *//'
# The strip above, the canvas below it.
"$BIN/xwintool" shot xmenu shot.png
echo "strip: $("$BIN/xwintool" pixel shot.png 250 5), canvas: $("$BIN/xwintool" pixel shot.png 250 $((strip + 5)))"
touch measured
wait $prog
echo "status $?"
cat prog.out
