zarnmigrate
echo "status $?"
zarnmigrate a.qnt b.qnt
echo "status $?"
zarnmigrate -x a.qnt 2>&1
echo "status $?"
zarnmigrate -o 2>&1
echo "status $?"
tool=$BIN/zarnmigrate
vm=$(stat -c %s "$VEQENTX")
head -c "$vm" "$tool" | cmp -s - "$VEQENTX" && echo "begins with the virtual machine"
tail -c +"$((vm + 1))" "$tool" | grep -a -c '^rem \[executable Qent binary follows\]'
tail -c +"$((vm + 1))" "$tool" | grep -a -o 'I12\.V\.31FT/32/64Z*' | head -1
test -x "$tool" && echo "executable"
