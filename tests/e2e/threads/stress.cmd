# The collector's torture mode collects at every allocation, with eight
# threads to stop each time: one round of jobs is plenty there.
rounds=40
[ -n "${VEQENT_GCTORTURE:-}" ] && rounds=1
"$QENTT" -s "$SRC" && "./$NAME" $rounds
