printf 'procedure main()\nend\n' >good.qnt
"$QENTT" errors good
echo "status $?"
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
# Several errors are counted and reported as such.
printf 'procedure p()\n  x := )\nend\nprocedure q()\n  y := ]\nend\n' >two.qnt
"$QENTT" -c two.qnt
echo "status $?"
# A write that fails ends the run at once (the file-size limit stands in for
# a full disk), and the section files it had begun go with it.
{ echo 'procedure main()'; for i in $(seq 3000); do echo "   x := $i"; done; echo 'end'; } >big.qnt
(trap '' XFSZ; ulimit -f 16; "$QENTT" -s -c big.qnt)
echo "status $?"
ls | grep -E "^big\.(u|u1|u2)$" || echo "no ucode files of big"
