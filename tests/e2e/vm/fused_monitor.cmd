"$QENTT" -s -o fused_target.icx lib/fused_target.qnt && "$QENTT" -s "$SRC" && "./$NAME"
