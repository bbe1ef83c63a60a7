run() { zarnmigrate "$@" 2>&1; echo "status $?"; }
echo "--- no such source"
run nosuch.qnt
printf 'procedure main()\n\twrite("a|b\\\\c \\303\\251")\nend\n\n# ### Zarn layout ###\n' >plain.qnt
echo "--- output that cannot be created"
run -o nodir/out.qnt plain.qnt
echo "--- no marker line: the same bytes"
zarnmigrate plain.qnt >plain.out && cmp plain.qnt plain.out && echo same
zarnmigrate -o copy.qnt plain.qnt && cmp plain.qnt copy.qnt && echo same
echo "--- the marker as the last line"
printf 'procedure main()\nend\n### Zarn layout ###\n' >last.qnt
run last.qnt
run -o last.out last.qnt
cat last.out
echo "--- a layout line that does not decode"
printf 'procedure main()\nend\n### Zarn layout ###\n#object|Canvas|2|Name|string|dlg\nafter\n' >bad.qnt
run bad.qnt
printf 'procedure main()\nend\n### Zarn layout ###\n#object|CanvasPanel|1|Components|list|1|string|x\n' >children.qnt
run children.qnt
