# The text terminal on the null back end, then on a virtual X server,
# where keys are typed into a read and the window's screenshot must equal
# the expected picture.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME"
echo "status $?"
start_xserver
echo "-- x11"
limited "./$NAME" type >x11.out &
prog=$!
"$BIN/xwintool" wait text || exit 1
while [ ! -e reading ]; do sleep 0.02; done
id=$(xdotool search --name '^text$' | head -1)
xdotool mousemove --window "$id" 10 10 key a b BackSpace c Return
while [ ! -e waiting ]; do sleep 0.02; done
"$BIN/xwintool" shot text shot.png || exit 1
rm -f waiting
wait $prog
echo "status $?"
cat x11.out
"$BIN/xwintool" cmp shot.png text.png && echo "screenshot matches"
