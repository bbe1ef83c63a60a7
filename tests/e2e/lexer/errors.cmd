"$QENTT" -c "$SRC"
