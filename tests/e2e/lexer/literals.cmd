"$QENTT" -s -c "$SRC" && grep "^	con" "$NAME.u"
