LPATH="nowhere:inc" "$QENTT" -s -E "$SRC"
