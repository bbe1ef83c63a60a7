"$QENTT" -s -o mtarget.icx lib/mtarget.qnt && "$QENTT" -s "$SRC" && "./$NAME"
