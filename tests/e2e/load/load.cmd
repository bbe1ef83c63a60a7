# The loaded programs are icode files beside the loader; "1" is a copy of
# one, for load(1).
"$QENTT" -s -o hello.icx lib/hello.qnt && "$QENTT" -s -o stopper.icx lib/stopper.qnt && cp hello.icx 1 &&
  "$QENTT" -s "$SRC" && "./$NAME"
