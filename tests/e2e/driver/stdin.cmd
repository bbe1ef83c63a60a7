"$QENTT" -c - <stdin.qnt
echo "status $?"
"$QENTT" -c -O named - <stdin.qnt
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
