"$QENTT" -s -o target.icx lib/target.qnt && "$QENTT" -s "$SRC" && "./$NAME"
