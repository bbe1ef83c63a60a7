# Keys and buttons sent through the X test extension to a window that
# holds the pointer (no window manager: the focus follows the pointer).
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME"
echo "status $?"
echo "-- x11"
start_xserver
limited "./$NAME" x11 &
prog=$!
"$BIN/xwintool" wait events || exit 1
while [ ! -e ready ]; do sleep 0.02; done
id=$(xdotool search --name '^events$' | head -1)
xdotool mousemove --window "$id" 10 20 click 1 key a Left Delete shift+b ctrl+c F5 alt+x
xdotool mousemove --window "$id" 30 40 click 3
wait $prog
echo "status $?"
