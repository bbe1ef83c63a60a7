"$QENTT" -c -u -t "$SRC" && grep -v "^uid" "$NAME.u"
