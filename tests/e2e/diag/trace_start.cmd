"$QENTT" -s "$SRC" || exit 1
echo "-- TRACE=2" >&2
TRACE=2 ./$NAME
echo "-- TRACE=-1" >&2
TRACE=-1 ./$NAME
"$QENTT" -s -t "$SRC" || exit 1
echo "-- translated with -t" >&2
./$NAME
