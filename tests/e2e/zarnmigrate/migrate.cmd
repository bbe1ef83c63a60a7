{
  printf 'procedure main()\n   write("laid out")\nend\n\n### Zarn layout ###\n'
  cat <<'LAYOUT'
#object|Canvas|5|Name|string|dlg|Gen Methods|integer|1|Size|list|2|integer|400|real|2.5|Components|list|5|object|CanvasPanel|3|Name|string|panel|Var Category|null|Components|list|2|object|CanvasButton|2|Var Category|integer|1|Name|string|ok|object|CanvasTextList|3|Var Category|integer|2|Draw Border|integer|0|Name|string|list|object|CanvasLabel|4|Var Category|null|Name|string|label|Import Name|string|old|Label|string|a\124b\092c\009|object|CanvasMenu|3|Name|string|file|Var Category|null|Menus|list|1|object|CanvasTextMenuItem|2|Name|string|quit|Var Category|integer|7|object|CanvasOverlayItem|1|Components|list|0|object|MyWidget|4|Import Name|string|mine|Import Name|string|again|Props|table|integer|0|1|string|k|real|0.5|Same Size|2|Extra|null
LAYOUT
  printf '# a line after the layout\n'
} >prog.qnt
cp prog.qnt orig.qnt
zarnmigrate prog.qnt >stdout.qnt
echo "status $?"
cat stdout.qnt
zarnmigrate -o out.qnt prog.qnt
echo "-o: status $?"
cmp stdout.qnt out.qnt && echo "-o wrote the same bytes"
cmp prog.qnt orig.qnt && echo "the source is unchanged"
zarnmigrate -o ./prog.qnt prog.qnt
echo "in place: status $?"
cmp stdout.qnt prog.qnt && echo "the source now holds the conversion"
printf 'procedure main()\nend\n### Zarn layout ###\n#object|CanvasPanel|1|Components|list|1|integer|3\n' >bad.qnt
cp bad.qnt bad.orig
zarnmigrate -o bad.qnt bad.qnt 2>&1
echo "in place, undecodable: status $?"
cmp bad.qnt bad.orig && echo "the source is unchanged"
ls | grep zmtmp || echo "no temporary file left"
