echo precious >keep.me
"$QENTT" -s -o keep.me missing.qnt
echo "status $?"
"$QENTT" -s -o keep.me nosuch.u
echo "status $?"
"$QENTT" -s -o keep.me keepfile.qnt extra.txt
echo "status $?"
cat keep.me
# Two modules that both declare main: a link error.
printf 'procedure main()\nend\n' >second.qnt
"$QENTT" -o keep.me keepfile.qnt second.qnt
echo "status $?"
ls keep.me 2>&1
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
