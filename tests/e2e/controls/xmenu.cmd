# xdotool opens the menus by their titles on the strip and picks an entry
# of the pop-up below it; the window's outer height shows the strip.
. ./xserver.sh
"$QENTT" -s "$SRC" || exit 1
start_xserver
await() { local n=0; while [ ! -e "$1" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done; }
limited "./$NAME" >prog.out 2>&1 &
prog=$!
"$BIN/xwintool" wait xmenu || exit 1
id=$(xdotool search --name '^xmenu$' | head -1)
await ready
read -r strip filex helpx row <places
xdotool mousemove --window "$id" "$filex" 5 click 1
sleep 0.2
xdotool key Escape
sleep 0.2
xdotool mousemove --window "$id" $((helpx + 10)) 5 click 1
sleep 0.2
xdotool mousemove --window "$id" $((helpx + 12)) "$row" click 1
xdotool mousemove --window "$id" 10 $((20 + strip)) click 1
await done
xdotool getwindowgeometry "$id" | grep Geometry | sed 's/^ *//'
touch measured
wait $prog
echo "status $?"
cat prog.out
