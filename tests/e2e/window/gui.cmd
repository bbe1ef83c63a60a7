# The GUI virtual machine on a virtual X server: output opens the console
# window at its first byte, the end of the program waits there for a key
# and then ends with the program's status; streams the shell redirected
# to a file or a pipe keep them, and without a screen all the streams
# stay the process's own.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
W="$BIN/wveqentx"
# Waits for the console of an ended program, prints its title and strikes
# a key in it.
strike_key() {
  local id=
  "$BIN/xwintool" wait "gui - execution terminated" || { echo "no console"; return 1; }
  id=$(xdotool search --name '^gui - execution terminated$' | head -1)
  echo "titled: gui - execution terminated"
  [ -n "${1:-}" ] && "$BIN/xwintool" shot "gui - execution terminated" "$1"
  xdotool mousemove --window "$id" 5 5 key a
}
echo "-- null back end: the own streams, no prompt"
VEQENT_WINSYS=null limited "$W" gui lines
status=$?
echo
echo "status $status"
VEQENT_WINSYS=null limited "$W" gui features
"$VEQENTX" gui features
start_xserver
echo "-- 30 lines, logged"
rm -f log; limited "$W" -l log gui lines >/dev/null &
prog=$!
strike_key shot.png
wait $prog
echo "status $?"
"$BIN/xwintool" cmp shot.png gui.png && echo "screenshot matches"
cat log
echo
echo "-- output to a file, errors to the console"
rm -f log; limited "$W" -l log gui split >out.txt &
prog=$!
strike_key
wait $prog
echo "status $?"
echo "file:"; cat out.txt
echo "console:"; cat log
echo
echo "-- flush opens the console"
rm -f log; limited "$W" -l log gui flush >/dev/null &
prog=$!
strike_key
wait $prog
echo "status $?"
echo "-- &features"
rm -f log; limited "$W" -l log gui features >/dev/null &
prog=$!
strike_key
wait $prog
cat log
echo
echo "-- NUL bytes and a long line"
rm -f log; limited "$W" -l log gui bytes >/dev/null &
prog=$!
strike_key
wait $prog
head -c 5 log | od -An -c
echo "$(wc -c <log) bytes logged"
echo "-- input from a pipe and output into one keep their streams"
echo "piped" | limited "$W" gui input | cat
echo "status $?"
xdotool search --name '^gui - ' >/dev/null && echo "a window is left"
echo "-- input from a file, output to the console"
echo "from a file" >in.txt
rm -f log; limited "$W" -l log gui input <in.txt >/dev/null &
prog=$!
strike_key
wait $prog
echo "status $?"
cat log
echo
echo "-- nothing written: no window, no wait"
limited "$W" gui nothing >/dev/null
echo "status $?"
xdotool search --name '^gui - ' >/dev/null && echo "a window is left"
true
