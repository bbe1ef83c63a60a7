"$QENTT" -c translate.qnt
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
# The uid line holds the time of translation.
sed -e 's/^\(uid	translate\.u1\)-[0-9-]*-0$/\1-TIME-0/' translate.u
# -t and -u reach the globals section.
"$QENTT" -c -s -t -u translate.qnt
echo "status $?"
grep -E '^(impl|trace)' translate.u
