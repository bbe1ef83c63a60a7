# The cube's centre is read from two screenshots: red after Texture, then
# green once a texture canvas drew over the whole texture; a corner keeps
# the background.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
export LIBGL_ALWAYS_SOFTWARE=1
limited "./$NAME" >prog.out &
prog=$!
"$BIN/xwintool" wait texcube || exit 1
for n in 1 2; do
  r=ready; [ $n = 2 ] && r=ready2
  t=0
  while [ ! -e $r ] && [ $t -lt 1000 ]; do sleep 0.02; t=$((t + 1)); done
  sleep 0.3
  "$BIN/xwintool" shot texcube shot$n.png || exit 1
  read -r r g b < <("$BIN/xwintool" pixel shot$n.png 100 100)
  echo "centre $n: $([ "$r" -gt 200 ] && echo red)$([ "$g" -gt 100 ] && echo green)$([ "$b" -gt 100 ] && echo blue)"
  : > shot$n
done
"$BIN/xwintool" pixel shot2.png 2 2
wait $prog
echo "status $?"
cat prog.out
