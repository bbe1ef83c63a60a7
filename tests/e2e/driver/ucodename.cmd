printf 'procedure q()\nend\n' >second.qnt
"$QENTT" -c -O out ucodename
echo "status $?"
"$QENTT" -c -O other.qnt ucodename.qnt second
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
head -2 out.u | sed -e 's/-[0-9-]*-0$/-TIME-0/'
