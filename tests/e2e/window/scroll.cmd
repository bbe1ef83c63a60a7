# On the null back end, then on a virtual X server, where the window's
# screenshot must equal the canvas written as a PNG.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME"
echo "status $?"
start_xserver
echo "-- x11"
limited "./$NAME" shot >x11.out &
prog=$!
while [ ! -e waiting ] && kill -0 $prog 2>/dev/null; do sleep 0.02; done
"$BIN/xwintool" shot scroll shot.png || exit 1
rm -f waiting
wait $prog
echo "status $?"
cat x11.out
"$BIN/xwintool" cmp shot.png canvas.png && echo "screenshot matches"
