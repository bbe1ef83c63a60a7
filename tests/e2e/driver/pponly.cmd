"$QENTT" -E pponly.qnt
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
