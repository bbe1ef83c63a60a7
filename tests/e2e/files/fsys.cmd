mkdir empty full && echo "in" > full/inside
HOME=$PWD/full FSYS_VALUE=value "$QENTT" -s "$SRC" || exit 1
HOME=$PWD/full FSYS_VALUE=value "./$NAME"; echo "status $?"
