#!/usr/bin/env bash
# Links a few programs and reads each icode file back with the independent
# reader (icode_read.py), which checks the prologue, header, procedure
# blocks, records, field table, names, globals, statics, file-name and line
# tables and string space against each other; its summary must match the
# expected one beside the program (<name>.icode).  VEQENT_UPDATE=1 rewrites
# the expected summaries after a deliberate change; read them before
# committing.
#
#   icode_tables.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
qentt=$bin/qentt
reader=$src/tests/scripts/icode_read.py
fixtures=$src/tests/e2e/linker
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqicode.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset QPATH LPATH
fail=0

# check NAME EXPECTED ICODE-FILE READER-OPTIONS...
check() {
  local name=$1 expect=$2 file=$3
  shift 3
  # The prologue names the virtual machine by its path in this build.
  python3 "$reader" "$file" "$@" | sed "s|$bin/|BIN/|" >"$scratch/$name.summary"
  if [ "${VEQENT_UPDATE:-}" = 1 ]; then
    cp "$scratch/$name.summary" "$expect"
    echo "updated $expect"
  elif ! cmp -s "$expect" "$scratch/$name.summary"; then
    echo "--- $name: reader summary differs (expected, then actual):"
    diff "$expect" "$scratch/$name.summary" | head -40
    fail=1
  fi
}

# must COMMAND...: the command must succeed.
must() {
  if ! "$@" >"$scratch/out" 2>&1; then
    echo "--- failed: $*"; cat "$scratch/out"; fail=1
  fi
}

cp "$fixtures"/lib/*.qnt "$fixtures"/ucode/*.u "$scratch"/
cd "$scratch" || exit 1

# A translated program: a link, records sharing fields, a field no record
# has, statics, an initial clause, every kind of literal, dropped globals.
must "$qentt" -s -c mod.qnt
must "$qentt" -s -o tables.icx tables.qnt
check tables "$fixtures/lib/tables.icode" tables.icx --code
# -f s keeps every global, the unreferenced ones too.
must "$qentt" -s -f s -o tables_all.icx tables.qnt
check tables_all "$fixtures/lib/tables_all.icode" tables_all.icx
# Hand-written ucode: a large integer kept as text, radix literals, a
# string with NUL and newline, list invocation, keywords fail and null,
# labels used before and after their definition, and the line table.
must "$qentt" -s -o records.icx records.u
check records "$fixtures/ucode/records.icode" records.icx --code --lines

# A ".u1"/".u2" pair links exactly as the ".u" file they make up.
sed '/^\f$/,$d' records.u >pair.u2
sed '1,/^\f$/d' records.u >pair.u1
must "$qentt" -s -o pair.icx pair.u1
cmp -s records.icx pair.icx || { echo "--- a .u1/.u2 pair links differently from its .u file"; fail=1; }

# A name declared only "global" in one file and defined as a procedure in
# another is that procedure.
printf 'link mod\nglobal modproc\nprocedure main()\n   modproc(1)\nend\n' >declared.qnt
must "$qentt" -s -o declared.icx declared.qnt
python3 "$reader" declared.icx | grep -q '^global 1 modproc: procedure$' ||
  { echo "--- a declared global is not the procedure of that name"; fail=1; }

# -t: the header's initial &trace.
must "$qentt" -s -t -o traced.icx mod.u tables.qnt
python3 "$reader" traced.icx | grep -q ', trace -1,' || { echo "--- -t: header trace is not -1"; fail=1; }

# Field-table widths: a record of 300 fields needs 2-byte entries, and 300
# records with a field each push the row offsets past one byte.
{
  printf 'record big(%s)\n' "$(seq -s, -f 'f%g' 1 300)"
  for i in $(seq 1 300); do printf 'record r%d(g%d)\n' "$i" "$i"; done
  printf 'procedure main()\n   big()\n'
  for i in $(seq 1 300); do printf '   r%d()\n' "$i"; done
  printf 'end\n'
} >wide.qnt
must "$qentt" -s -o wide.icx wide.qnt
python3 "$reader" wide.icx >wide.summary || { cat wide.summary; fail=1; }
grep -q '301 records, 600 fields (entry width 2, row width 2)' wide.summary ||
  { echo "--- wide: unexpected field-table widths"; head -2 wide.summary; fail=1; }

exit $fail
