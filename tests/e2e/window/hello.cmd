# The same program on the null back end, then on a virtual X server, where
# the window's screenshot must equal the white default window.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME"
echo "status $?"
echo "-- x11"
start_xserver
limited "./$NAME" wait >x11.out &
prog=$!
"$BIN/xwintool" wait hello || exit 1
while [ ! -e waiting ]; do sleep 0.02; done
"$BIN/xwintool" shot hello shot.png || exit 1
rm -f waiting
wait $prog
echo "status $?"
cat x11.out
"$BIN/xwintool" cmp shot.png hello.png && echo "screenshot matches"
echo "-- no server"
DISPLAY=:4095 limited "./$NAME"
echo "status $?"
