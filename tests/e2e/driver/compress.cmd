# 400 procedures of one 3000-byte string each, all kept by "invocable all".
s=$(printf '%3000s' '' | tr ' ' 'x')
{ echo "invocable all"; for i in $(seq 400); do printf 'procedure p%d()\n   return "%s%d"\nend\n' $i "$s" $i; done; } >big.qnt
"$QENTT" -s -Z -o big.icx big.qnt compress.qnt
echo "-Z: status $?"
size=$(stat -c %s big.icx)
[ "$size" -gt 1000000 ] && echo "uncompressed, above 1,000,000 bytes"
grep -c -a 'I12.V.31FT/32/64Z' big.icx
"$QENTT" -s -o big.icx big.qnt compress.qnt
echo "status $?"
size=$(stat -c %s big.icx)
[ "$size" -lt 100000 ] && echo "compressed, below 100,000 bytes"
grep -c -a 'I12.V.31FT/32/64Z' big.icx
