"$QENTT" -s "$SRC" || exit 1
UID_NUM=$(id -u) GID_NUM=$(id -g) "./$NAME"
