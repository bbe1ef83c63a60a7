# Counts what each kind of line the threads wrote: a line mixed of both
# threads' pieces, or a line of the wrong length, shows as a line of its own.
# The torture mode collects at every allocation: fewer calls are plenty there.
n=20000
[ -n "${VEQENT_GCTORTURE:-}" ] && n=500
"$QENTT" -s "$SRC" && "./$NAME" $n >lines || exit 1
sed -e 's/^a\{120\}$/A/' -e 's/^b\{120\}$/B/' lines | sort | uniq -c | sed -e "s/^ *$n /n /"
