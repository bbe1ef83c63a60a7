printf 'procedure main()\nend\n' >good.qnt
"$QENTT" errors good
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
# Several errors are counted and reported as such.
printf 'procedure p()\n  x := )\nend\nprocedure q()\n  y := ]\nend\n' >two.qnt
"$QENTT" -c two.qnt
echo "status $?"
