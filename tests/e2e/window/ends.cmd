# Each way to end, on the null back end and on a virtual X server; there
# the looping program is ended by closing its window from outside, once
# by WM_DELETE_WINDOW and once by destroying it.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
run_all() {
  for how in exit stop error; do
    echo "-- $how"
    limited "./$NAME" $how 2>&1
    echo "status $?"
  done
}
echo "== null"
VEQENT_WINSYS=null run_all
start_xserver
echo "== x11"
run_all
for closer in "$BIN/xwintool close ends" "xdotool search --name ^ends$ windowclose"; do
  echo "-- loop, closed by ${closer%% *}" | sed "s|$BIN/||"
  rm -f looping
  limited "./$NAME" loop >loop.out 2>&1 &
  prog=$!
  while [ ! -e looping ]; do sleep 0.02; done
  $closer >/dev/null || echo "closer failed"
  wait $prog
  echo "status $?"
  cat loop.out
done
echo "-- read, the window destroyed"
rm -f reading
limited "./$NAME" read >read.out 2>&1 &
prog=$!
while [ ! -e reading ]; do sleep 0.02; done
xdotool search --name '^ends$' windowclose >/dev/null || echo "closer failed"
wait $prog
echo "status $?"
cat read.out
