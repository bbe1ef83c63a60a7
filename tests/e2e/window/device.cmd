# The screen and the pointer on the null back end and on a virtual X
# server of another size, whose pointer xdotool reads while the program
# waits.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME" || exit 1
echo "-- x11"
XVFB_SCREEN=1000x700x24 start_xserver
limited "./$NAME" wait >x11.out 2>&1 &
prog=$!
n=0
while [ ! -e waiting ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n + 1)); done
id=$(xdotool search --name '^device$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$id")"
wx=$X wy=$Y
eval "$(xdotool getmouselocation --shell)"
echo "the server's pointer at $((X - wx)),$((Y - wy)) in the window"
rm -f waiting
wait $prog
echo "status $?"
cat x11.out
