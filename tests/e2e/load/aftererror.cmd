"$QENTT" -s -o stopper.icx lib/stopper.qnt && "$QENTT" -s "$SRC" && "./$NAME"
