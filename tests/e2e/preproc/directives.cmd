"$QENTT" -s -E "$SRC"
