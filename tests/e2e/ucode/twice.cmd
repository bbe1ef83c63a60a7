"$QENTT" -c "$SRC" "$SRC" && grep "filen" "$NAME.u"
