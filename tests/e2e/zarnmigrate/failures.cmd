QPATH=$BIN/../qlib "$QENTT" -s "$SRC" || exit 1
for case in last garbled empty children; do
  echo "--- $case"
  "./$NAME" $case 2>&1
  echo "status $?"
done
