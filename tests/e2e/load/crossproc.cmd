"$QENTT" -s -o caller.icx lib/caller.qnt && "$QENTT" -s "$SRC" && "./$NAME"
