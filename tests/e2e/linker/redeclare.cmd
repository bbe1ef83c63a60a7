cp lib/libmod.qnt . && "$QENTT" -s -c libmod.qnt || exit 1
"$QENTT" -o redeclare.icx redeclare.qnt
status=$?
test -e redeclare.icx && echo "redeclare.icx left behind"
exit $status
