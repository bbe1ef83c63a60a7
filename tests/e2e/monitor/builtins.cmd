"$QENTT" -s -o sender.icx lib/sender.qnt && "$QENTT" -s -o stopper.icx lib/stopper.qnt && "$QENTT" -s "$SRC" && "./$NAME"
