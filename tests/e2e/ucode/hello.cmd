"$QENTT" -c "$SRC" && grep -v "^uid" "$NAME.u"
