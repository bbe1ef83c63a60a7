"$QENTT" -s "$SRC" || exit 1
for a in none three thread; do "./$NAME" $a; echo "$a: status $?"; done
