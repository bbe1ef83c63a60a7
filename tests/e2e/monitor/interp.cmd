"$QENTT" -s -o phases.icx lib/phases.qnt && "$QENTT" -s "$SRC" && "./$NAME"
