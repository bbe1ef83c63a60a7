"$QENTT" -s -o spawner.icx lib/spawner.qnt && "$QENTT" -s "$SRC" && "./$NAME"
