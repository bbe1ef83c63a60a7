mkdir w
printf 'procedure main()\nend\n' >w/b1.qnt
printf 'procedure b2()\nend\n' >w/b2.qnt
printf 'procedure c()\nend\n' >w/c.qnt
"$QENTT" -c 'w/b*'
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
rm -f *.u
"$QENTT" -s -o prog.icx 'w/b*' w/c
echo "status $?"
ls | grep -E '^(prog\.icx|b1|b2|c)(\.|$)' || echo "no files"
