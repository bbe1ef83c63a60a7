"$QENTT" -s "$SRC" || exit 1
printf 'first\r\nsecond\nthird\nfourth' | "./$NAME" input; echo "status $?"
"./$NAME" full >/dev/full; echo "status $?"
"./$NAME" fullwrites >/dev/full; echo "status $?"
truncate -s 3000000000 big.bin && printf 'abc' | dd of=big.bin bs=1 seek=2147483648 conv=notrunc status=none
"./$NAME" big; echo "status $?"
