"$QENTT" -s "$SRC" || exit 1
for m in stop error return; do
  echo "== $m"
  ./$NAME $m 2>&1
  echo "status $?"
done
