"$QENTT" -s -E - < "$SRC"
