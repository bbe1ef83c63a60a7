# Damaged icode files, each made from a good one: load must raise an error
# the loader can handle, and nothing else in the process is harmed.
"$QENTT" -s -o hello.icx lib/hello.qnt || exit 1
size=$(stat -c %s hello.icx)
# The 248-byte header follows the form feed, line feed and NUL after the
# sentinel line; the code follows the header.
hdr=$(( $(LC_ALL=C grep -obUa $'\f' hello.icx | head -1 | cut -d: -f1) + 3 ))
code=$((hdr + 248))
word() { od -An -t d8 -j "$1" -N 8 hello.icx | tr -d ' '; }
poke() { cp hello.icx "$1"; printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

printf 'not an icode file\n' >garbage.icx
head -c 300 hello.icx >truncated.icx
head -c $((size - 40)) hello.icx >short.icx
LC_ALL=C sed 's/I12\.V\.31/I12.V.29/' hello.icx >version.icx
poke header.icx $((hdr + 16)) '\xff\xff\xff\xff\xff\xff\xff\x7f'       # the records offset
poke names.icx $((code + $(word $((hdr + 48))) + 8)) '\x00\x00\x00\x00\x00\x00\x00\x0f'  # a global's name
poke proc.icx $((code + $(word $((hdr + 40))) + 8)) '\x08\x00\x00\x00\x00\x00\x00\x00'   # main's block
"$QENTT" -s "$SRC" && "./$NAME"
