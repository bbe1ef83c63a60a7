# Judged by a few pixels of the screenshot (the sphere's lit centre, the
# background in a corner), then four clicks: the sphere, the nested
# sections' cube, two spheres one behind the other, and empty space.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
start_xserver
export LIBGL_ALWAYS_SOFTWARE=1
limited "./$NAME" >prog.out &
prog=$!
"$BIN/xwintool" wait pick || exit 1
while [ ! -e ready ]; do sleep 0.02; done
sleep 0.3
"$BIN/xwintool" shot pick shot.png || exit 1
read -r r g b < <("$BIN/xwintool" pixel shot.png 320 96)
[ "$r" -gt 120 ] && [ "$r" -lt 250 ] && [ "$r" = "$g" ] && [ "$g" = "$b" ] && echo "lit centre"
read -r r g b < <("$BIN/xwintool" pixel shot.png 320 70)
read -r r2 g2 b2 < <("$BIN/xwintool" pixel shot.png 320 96)
[ "$r" -lt "$r2" ] && echo "darker towards the rim"
"$BIN/xwintool" pixel shot.png 2 2
"$BIN/xwintool" pixel shot.png 637 189
id=$(xdotool search --name '^pick$' | head -1)
for xy in "320 96" "128 96" "512 96" "40 20"; do
  xdotool mousemove --window "$id" $xy click 1
  sleep 0.2
done
wait $prog
echo "status $?"
cat prog.out
