# Timings are bounded loosely: a busy machine makes waits longer, never
# shorter.
"$QENTT" -s "$SRC" || exit 1
"./$NAME"
# A loaded program's regions stay until the end by design (lsan.supp);
# the leak check may then find them unreachable, which is no fault to print.
"$QENTT" -s -o watched.icx lib/watched.qnt &&
  LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0 "./$NAME" monitor
ms() { local t0=$(date +%s%N); "$@"; echo "took $(( ($(date +%s%N) - t0) / 1000000 ))" >&3; }
bucket() { read -r _ t; if [ "$t" -ge "$1" ] && [ "$t" -lt "$2" ]; then echo "waited as long as asked"; else echo "waited $t ms"; fi; }
{ ms "./$NAME" sleep; } 3>t1; bucket 190 15000 <t1
mkfifo late
(sleep 0.4; echo hi) >late &
{ ms "./$NAME" late <late; } 3>t2; bucket 350 15000 <t2
wait
{ sleep 2 | { ms "./$NAME" silent; } 3>t3; }; bucket 290 15000 <t3
