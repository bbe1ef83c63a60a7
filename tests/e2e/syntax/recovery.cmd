"$QENTT" -c "$SRC"
echo "status $?"
for f in "$NAME.u" "$NAME.u1" "$NAME.u2"; do [ -e "$f" ] && echo "left behind: $f"; done
exit 0
