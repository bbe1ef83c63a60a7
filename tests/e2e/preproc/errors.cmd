"$QENTT" -E "$SRC"
