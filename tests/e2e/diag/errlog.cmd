"$QENTT" -s "$SRC" || exit 1
VLOG=err.log ./$NAME
status=$?
echo "-- err.log:"
cat err.log
exit $status
