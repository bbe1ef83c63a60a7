"$QENTT" -s -o sender.icx lib/sender.qnt && "$QENTT" -s "$SRC" && "./$NAME"
