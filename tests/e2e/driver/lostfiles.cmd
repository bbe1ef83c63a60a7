# Careless command lines: an output that is a source, under its own name or
# another one, two sources whose ucode would be one file, and a standard
# input that cannot be read.  Each is refused with a non-zero status, and
# the sources are left as they were.
mkdir d1 d2
printf 'procedure main()\n   write("d1")\nend\n' >d1/h.qnt
printf 'procedure helper()\nend\n' >d2/h.qnt
ln -s "$SRC" alias.qnt
cp "$SRC" before
"$QENTT" -s -o "$SRC" "$SRC"
echo "output is the source: status $?"
"$QENTT" -s -o ./alias.qnt "$SRC"
echo "output is the source under another name: status $?"
cmp -s before "$SRC" && echo "source unchanged"
"$QENTT" -s -o two d1/h.qnt d2/h.qnt
echo "two sources of one ucode file: status $?"
ls two h.u 2>/dev/null || echo "nothing written"
"$QENTT" -s -c - <&-
echo "closed standard input: status $?"
"$QENTT" -s -c - <d1
echo "directory as standard input: status $?"
