"$QENTT" -s "$SRC" || exit 1
"./$NAME" 2>&1
"./$NAME" hold > hold.out &
while ! grep -q holding hold.out 2>/dev/null; do sleep 0.05; done
t0=$(date +%s%N)
"./$NAME" wait
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
# The wait takes half a second; the run around it a little more, and on a
# loaded machine with the sanitizers several seconds: the upper bound only
# catches a wait that never ends.
if [ $ms -ge 450 ] && [ $ms -lt 15000 ]; then echo "waited about half a second"; else echo "waited $ms ms"; fi
wait
cat hold.out
