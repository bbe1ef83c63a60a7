#!/usr/bin/env bash
# Damaged ucode is outside input: each case below is a ucode file with one
# fault, which must be reported as a counted link error naming the file,
# end the link with "N errors" and status 1, and leave no output behind.
#
#   link_damaged.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
qentt=$bin/qentt
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqdamaged.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
unset QPATH LPATH
fail=0

# Writes NAME.u: a well-formed module whose procedure main holds the
# instruction lines given on standard input, between its position records
# and its end.
module() {
  module_text "$1" >"$1.u"
}
module_text() {
  printf 'version\tU12.1.00\nuid\t%s.u1-1-0\nimpl\tlocal\nglobal\t1\n\t0,000005,main,0\n\f\n' "$1"
  printf 'proc main\n\tlocal\t0,000020,x\n\tcon\t0,002000,1,7\n\tcon\t1,004000,2.5\n\tdeclend\n'
  printf '\tfilen\t%s.qnt\n\tline\t2\n\tcolm\t3\n\tsynt\tany\n' "$1"
  cat
  printf '\tpnull\n\tpfail\n\tend\n'
}

# expect NAME STATUS EXPECTED-STDERR: links NAME.u and compares.
expect() {
  local name=$1 status=$2 want=$3 got rc
  got=$("$qentt" -o "$name.icx" "$name.u" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    printf -- '--- %s: status %s (expected %s), standard error:\n%s\n--- expected:\n%s\n' \
      "$name" "$rc" "$status" "$got" "$want"
    fail=1
  fi
  if [ "$status" != 0 ] && [ -e "$name.icx" ]; then
    echo "--- $name: output left behind after a failed link"; fail=1
  fi
}

printf '\tfrob\n'                      | module badop;    expect badop 1 $'Linking:\nbadop.qnt: Line 2 # : "badop.u": gencode: illegal opcode(0): frob\n1 errors'
printf '\tnoop\n'                      | module noop;     expect noop 1 $'Linking:\nnoop.qnt: Line 2 # : "noop.u": gencode: illegal opcode(98): noop\n1 errors'
printf '\tgoto\tL9\n'                  | module nolab;    expect nolab 1 $'Linking:\nnolab.qnt: Line 2 # : "nolab.u": label L9 used but never defined\n1 errors'
printf '\tgoto\tL1\nlab L1\nlab L1\n'  | module twolab;   expect twolab 1 $'Linking:\ntwolab.qnt: Line 2 # : "twolab.u": multiply defined label in ucode\n1 errors'
printf '\tint\t2\n'                    | module conrange; expect conrange 1 $'Linking:\nconrange.qnt: Line 2 # : "conrange.u": bad constant index in ucode\n1 errors'
printf '\tint\t1\n'                    | module conkind;  expect conkind 1 $'Linking:\nconkind.qnt: Line 2 # : "conkind.u": constant of the wrong kind in ucode\n1 errors'
printf '\tvar\t1\n'                    | module varrange; expect varrange 1 $'Linking:\nvarrange.qnt: Line 2 # : "varrange.u": bad variable index in ucode\n1 errors'
printf '\tmark\n'                      | module trunc1;   expect trunc1 1 $'Linking:\ntrunc1.qnt: Line 2 # : "trunc1.u": truncated line in ucode\n1 errors'
printf '\tinvoke\n'                    | module trunc2;   expect trunc2 1 $'Linking:\ntrunc2.qnt: Line 2 # : "trunc2.u": truncated line in ucode\n1 errors'
printf '\tinvoke\tx\n'                 | module notnum;   expect notnum 1 $'Linking:\nnotnum.qnt: Line 2 # : "notnum.u": number expected in ucode\n1 errors'
printf '\tkeywd\tfrob\n'               | module badkey;   expect badkey 1 $'Linking:\nbadkey.qnt: Line 2 # : "frob": invalid keyword\n1 errors'
printf '\tgoto\tL99999999\n'           | module hugelab;  expect hugelab 1 $'Linking:\nhugelab.qnt: Line 2 # : "hugelab.u": bad label in ucode\n1 errors'

# Faults of the declarations and the globals section.
module_text badlocal </dev/null | sed 's/local\t0,000020,x/local\t5,000020,x/' >badlocal.u
expect badlocal 1 $'Linking:\nbadlocal.qnt: "badlocal.u": bad local index in ucode\n1 errors'
module_text badcon </dev/null | sed 's/con\t0,002000,1,7/con\t0,002000,9,7/' >badcon.u
expect badcon 1 $'Linking:\nbadcon.qnt: "badcon.u": bad integer literal in ucode\n1 errors'
module_text shortstr </dev/null | sed 's/con\t1,004000,2.5/con\t1,010000,4,141,142/' >shortstr.u
expect shortstr 1 $'Linking:\nshortstr.qnt: "shortstr.u": truncated line in ucode\n1 errors'
module_text badglob </dev/null | sed 's/^global\t1/global\t3/' >badglob.u
expect badglob 1 $'Linking:\nbadglob.qnt: "badglob.u": unexpected end of ucode in global declarations\n1 errors'
module_text badword </dev/null | sed 's/^impl/frob/' >badword.u
expect badword 1 $'Linking:\nbadword.qnt: "badword.u": ill-formed global section in file badword.u\n1 errors'
printf 'hello\n' >nover.u
expect nover 1 $'Linking:\nnover.qnt: "nover.u": ucode file nover.u has no version identification\n1 errors'
printf 'version\tU9.0\n' >oldver.u
expect oldver 1 $'Linking:\nversion mismatch in ucode file oldver.u\n\tucode version: U9.0\n\texpected version: U12.1.00'
# A file cut off in the middle of a line, and one cut inside the globals.
printf '\tmark\tL1\n\tunmark\nlab L1\n' | module whole
head -c 196 whole.u >cut.u   # ends in "\tmark\tL"
expect cut 1 $'Linking:\ncut.qnt: Line 2 # : "cut.u": truncated line in ucode\n1 errors'
head -c 60 whole.u >cutglob.u
expect cutglob 1 $'Linking:\ncutglob.qnt: "cutglob.u": truncated line in ucode\n1 errors'
# Binary garbage after a good globals section.
{ module_text garbage </dev/null | sed -n '1,6p'; head -c 300 /dev/urandom | tr -d '\f'; } >garbage.u
"$qentt" -o garbage.icx garbage.u >/dev/null 2>garbage.err
if [ $? != 1 ] || ! tail -1 garbage.err | grep -qE '^[0-9]+ errors$' || [ -e garbage.icx ]; then
  echo "--- garbage: not a counted link error:"; cat garbage.err; fail=1
fi

# A link target that exists in neither form names both, the ".u" first.
got=$("$qentt" -o missing.icx missing.u1 2>&1 >/dev/null)
want=$'Linking:\nqentt: cannot resolve reference to file \'missing.u\' or \'missing.u1\''
[ "$got" = "$want" ] || { printf -- '--- missing:\n%s\n--- expected:\n%s\n' "$got" "$want"; fail=1; }

# A damaged file among good ones: its errors are counted, the others are
# still read, and every error is reported before the link fails.
printf '\tfrob\n' | module one
printf '\tgoto\tL7\n' | module two
sed -i 's/main/other/; s/^impl\tlocal/impl\tlocal\ninvocable\tother/' two.u
got=$("$qentt" -o both.icx one.u two.u 2>&1 >/dev/null)
want=$'Linking:\none.qnt: Line 2 # : "one.u": gencode: illegal opcode(0): frob\ntwo.qnt: Line 2 # : "two.u": label L7 used but never defined\n2 errors'
if [ "$got" != "$want" ] || [ -e both.icx ]; then
  printf -- '--- two damaged files:\n%s\n--- expected:\n%s\n' "$got" "$want"; fail=1
fi

exit $fail
