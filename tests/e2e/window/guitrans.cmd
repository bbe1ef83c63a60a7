# The GUI translator on a virtual X server: its messages show in its
# console window, which waits for a key at the end and then ends with the
# translator's status; with -x the program runs in the GUI virtual
# machine, started beside the translator, which does not wait for it.
. "$TESTS/lib/xserver.sh"
printf 'procedure main()\n   write("x"\nend\n' >broken.qnt
echo "-- null back end: the own streams, no prompt"
VEQENT_WINSYS=null limited "$BIN/wqentt" -l log broken.qnt 2>&1
echo "status $?"
echo "log:"; cat log; rm -f log
start_xserver
# Waits for a window by its title and strikes a key in it.
strike_key() {
  local id=
  "$BIN/xwintool" wait "$1" || { echo "no window $1"; return 1; }
  id=$(xdotool search --name "^$1\$" | head -1)
  [ -n "${2:-}" ] && "$BIN/xwintool" shot "$1" "$2"
  xdotool mousemove --window "$id" 5 5 key a
}
echo "-- a syntax error"
limited "$BIN/wqentt" -l log broken.qnt >/dev/null 2>&1 &
tr=$!
"$BIN/xwintool" wait "wqentt - execution terminated" || exit 1
kill -0 $tr 2>/dev/null && echo "waiting for a key"
strike_key "wqentt - execution terminated" shot.png
wait $tr
echo "status $?"
"$BIN/xwintool" cmp shot.png guitrans.png && echo "screenshot matches"
echo "log, each line once:"; cat log
echo "-- a translation, each procedure named once in the log"
rm -f log
limited "$BIN/wqentt" -l log guitrans.qnt >/dev/null 2>&1 &
tr=$!
strike_key "wqentt - execution terminated"
wait $tr
echo "status $?"
cat log; rm -f log
echo "-- -x"
limited "$BIN/wqentt" -s guitrans.qnt -x one two >/dev/null 2>&1
echo "translator status $?"
"$BIN/xwintool" wait "guitrans - console" && echo "the program runs on"
cat ran
touch go
strike_key "guitrans - execution terminated"
n=0
while xdotool search --name '^guitrans - ' >/dev/null && [ $n -lt 500 ]; do sleep 0.02; n=$((n + 1)); done
xdotool search --name '^guitrans - ' >/dev/null && echo "the program's console is left"
true
