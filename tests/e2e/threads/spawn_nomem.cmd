# Before the fix the failed spawn hung for good: bound the run.
"$QENTT" -s "$SRC" && timeout 60 "./$NAME"
