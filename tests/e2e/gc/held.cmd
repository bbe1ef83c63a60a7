# The same results with a collection at every allocation as without.
"$QENTT" -s "$SRC" || exit 1
VEQENT_GCTORTURE= "./$NAME" >plain.out
VEQENT_GCTORTURE=1 "./$NAME" >torture.out
cat plain.out
cmp -s plain.out torture.out && echo "torture mode: the same" || diff plain.out torture.out
