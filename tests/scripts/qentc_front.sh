#!/usr/bin/env bash
# End-to-end tests of the compiler's front end: command line, data base
# reader, syntax and declaration errors, and the C file and header it
# writes.  Each case compares standard error (or the files written) and the
# exit status exactly.  The data bases are small fixtures (tests/qentc), some
# of them damaged here on purpose.
#
#   qentc_front.sh BINDIR SRCDIR
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
Q=$bindir/qentc
R=$srcdir/tests/qentc
work=$(mktemp -d "${TMPDIR:-/tmp}/vqcfront.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=86400
unset DBLIST LPATH
fails=0

# check NAME STATUS EXPECTED-STDERR CMD...: runs CMD, compares.
check() {
    local name=$1 want_status=$2 want_err=$3
    shift 3
    "$@" >out.txt 2>err.txt
    local st=$?
    if [ "$st" != "$want_status" ] || [ "$(cat err.txt)" != "$want_err" ]; then
        echo "FAIL $name: status $st (want $want_status)"
        diff <(echo "$want_err") err.txt | head -20
        fails=$((fails + 1))
    fi
}

# check_out NAME STATUS EXPECTED-STDOUT CMD...
check_out() {
    local name=$1 want_status=$2 want_out=$3
    shift 3
    "$@" >out.txt 2>err.txt
    local st=$?
    if [ "$st" != "$want_status" ] || [ "$(cat out.txt)" != "$want_out" ]; then
        echo "FAIL $name: status $st (want $want_status)"
        diff <(echo "$want_out") out.txt | head -20
        fails=$((fails + 1))
    fi
}

usage_text='usage: qentc [-C C-comp] [-E] [-T] [-c] [-f{adelns}] [-n{acest}]
 [-o ofile] [-p C-opts] [-r runtime] [-s] [-t] [-u] [-v i] file ... [-x args]
qentc -help       for full listing of options'

# ---- Command line -----------------------------------------------------------

check_out version 0 'qentc Version 13.3   December 09, 2026 (c3e91f8)' $Q -version
help_text=$($Q -help)
[ "$(echo "$help_text" | head -1)" = 'Usage: qentc [-cEgmstTuV] [-help] [-version] [-C comp]' ] ||
    { echo "FAIL help first line"; fails=$((fails + 1)); }
echo "$help_text" | grep -qx '     -fd       :   enable debugging' || { echo "FAIL help -fd line"; fails=$((fails + 1)); }
echo "$help_text" | grep -qx '   -x args     : execute immediately' || { echo "FAIL help -x line"; fails=$((fails + 1)); }
[ "$(echo "$help_text" | wc -l)" = 35 ] || { echo "FAIL help length"; fails=$((fails + 1)); }
check_out help-after-options 0 "$help_text" $Q -s -c --help
check_out double-dash-help 0 "$help_text" $Q --help

echo 'procedure main(); end' > p.qnt
check unknown-option 1 "$usage_text" $Q -q p.qnt
check bad-n-letter 1 "$usage_text" $Q -nz p.qnt
check bad-w-letter 1 "$usage_text" $Q -wx p.qnt
check option-L 1 "$usage_text" $Q -L lib p.qnt
check no-source 1 "$usage_text" $Q -r "$R"
check missing-word 1 "$usage_text" $Q -o
check bad-f-letter 1 'qentc: -f option must be a, d, e, l, n, or s. found: q' $Q -fq p.qnt
check bad-v-word 1 'qentc: bad operand to -v option: 2x' $Q -v 2x p.qnt
check bad-argument 1 'qentc: bad argument x.txt' $Q -r "$R" x.txt
check no-data-base 1 "error, data base \"$work/none/rt/lib/rt.db\", line 1 - cannot open data base" \
    $Q -r "$work/none" p.qnt
# A word beginning with "--" ends the options; the word after it is a source.
cp p.qnt ./-dash.qnt
check double-dash-ends-options 0 '' $Q -s -c -r "$R" -- -dash.qnt
[ -f ./-dash.c ] || { echo "FAIL double-dash: no C file"; fails=$((fails + 1)); }

# ---- Data bases ----------------------------------------------------------------

good=$R/rt/lib/rt.db
sed 's/^write 01 1(v) {1,1} _r___ f$/write 0! 1(v) {1,1} _r___ f/' "$good" > prefix.db
sed 's/^write 01 1(v)/write 01 1(x)/' "$good" > pflag.db
sed 's/^write 01 1(v)/write 01 2(v)/' "$good" > pcount.db
sed 's/^write 01 1(v) {1,1}/write 01 1(v) {1;1}/' "$good" > results.db
sed 's/^write 01 1(v) {1,1} _r___/write 01 1(v) {1,1} xr___/' "$good" > retind.db
sed 's/^T9 : cset$/T9 : bogus/' "$good" > type.db
sed 's/^T9 : cset$/T29 : cset/' "$good" > typenum.db
sed 's/^12.1.00$/11.0.00/' "$good" > version.db
sed 's/^runerr1 112$/runerror 112/' "$good" > body.db
awk '/^write 01/{w=1} w && /^\$end$/ {w=0; next} {print}' "$good" > noend.db
off=$(grep -bo 'int i; \$r0' "$good" | cut -d: -f1)
head -c $((off + 6)) "$good" > ccode.db
while IFS='|' read -r db line msg; do
    DBLIST=$db check "db-$db" 1 "error, data base \"$db.db\", line $line - $msg" $Q -s -c -r "$R" p.qnt
done <<'EOF'
version|1|found version 11.0.00, qentc requires version 12.1.00
prefix|14|invalid prefix for write
pflag|14|invalid parameter flag for write
pcount|14|parameter flag missing for write
results|14|invalid result sequence for write
retind|14|invalid return indicator write
type|6|unknown type: bogus
typenum|6|data base inconsistant with program, rebuild data base
noend|19|expected $end
body|38|expected runerr1 or runerr2
EOF
cline=$(grep -n 'int i; \$r0' "$good" | cut -d: -f1)
DBLIST=ccode check db-ccode 1 "error, data base \"ccode.db\", line $cline - unexpected EOF in C code" \
    $Q -s -c -r "$R" p.qnt
DBLIST=x.txt check db-extension 1 'qentc: bad data base name: x.txt' $Q -s -c -r "$R" p.qnt

# Of two bases defining write, the first loaded wins: this one has no body.
awk '/^write 01/{w=1} w && /^runerr1 100$/ {print "nil"; w=0; next} {print}' "$good" > first.db
echo 'procedure main(); write(1); end' > w.qnt
DBLIST=first check db-first-wins 1 '"write": built-in function not installed
1 error; ' $Q -s -c -r "$R" w.qnt
check db-rt-only 0 '' $Q -s -c -r "$R" w.qnt

# An operator out of symbol order draws a warning and is skipped.
mkdir -p order/rt/lib
awk '/^= numeq/{skip=1} skip{buf=buf $0 "\n"; if ($0=="$end") skip=0; next}
     /^\$endsect$/ && buf!="" && !done {printf "%s", buf; done=1} {print}' "$good" > order/rt/lib/rt.db
line=$(grep -n '^= numeq' order/rt/lib/rt.db | cut -d: -f1)
echo 'procedure main(); x := 1 = 2; end' > eq.qnt
check db-order 1 "warning, data base \"$work/order/rt/lib/rt.db\", line $line - unexpected operator (or arity), =
File eq.qnt; Line 1 # \"=\": binary operator not implemented
1 error; " $Q -s -c -r "$work/order" eq.qnt

# A base without "[...]": every list constructor is reported.
mkdir -p nolist/rt/lib
awk '/^\[\.\.\.\] llist/{skip=1} skip{if ($0=="$end") skip=0; next} {print}' "$good" > nolist/rt/lib/rt.db
printf 'procedure main()\n   x := [1]\n   y := []\nend\n' > list.qnt
check list-not-implemented 1 'File list.qnt; Line 2 # list creation not implemented
File list.qnt; Line 3 # list creation not implemented
2 errors; ' $Q -s -c -r "$work/nolist" list.qnt

# ---- Syntax errors -------------------------------------------------------------

printf 'procedure main()\n' > many.qnt
for i in $(seq 1 12); do printf '   x := )\n' >> many.qnt; done
printf 'end\n' >> many.qnt
want=''
for i in $(seq 2 12); do want="${want}many.qnt:$i: # \")\": invalid argument in assignment
"; done
check too-many-errors 12 "${want}too many errors, aborting" $Q -s -c -r "$R" many.qnt

python3 -c "print('procedure main()\n  x := ' + '('*6000 + '1' + ')'*6000 + '\nend')" > deep.qnt
check parse-stack-overflow 1 'File deep.qnt; Line 2 # parse stack overflow' $Q -s -c -r "$R" deep.qnt
python3 -c "print('procedure main()\n  x := ' + '('*2000 + '1' + ')'*2000 + '\nend')" > deep2.qnt
check parse-deep-enough 0 '' $Q -s -c -r "$R" deep2.qnt

# ---- Declarations and the tree's messages ---------------------------------------

cat > msgs.qnt <<'EOF'
record r(a, b, a)
record r2(x)
procedure r2()
end
procedure main(args)
   local a, b, a
   static s
   local s
   &nokey
   &nokw
   case x of {
      default: 1
      2: 3
      default: 4
   }
   constructor("rec", "f", "__m")
   x - y
end
invocable nothere
EOF
check declarations 1 'File msgs.qnt; Line 1 # "a": duplicate field name
File msgs.qnt; Line 3 # "r2": instl_p: inconsistent redeclaration
File msgs.qnt; Line 6 # "a": redeclared identifier
File msgs.qnt; Line 8 # "s": dcl_loc: inconsistent redeclaration
File msgs.qnt; Line 9 # "nokey": invalid keyword
File msgs.qnt; Line 10 # "nokw": keyword not installed
File msgs.qnt; Line 14 # duplicate default clause
File msgs.qnt; Line 16 # "rec": invalid use of reserved field name "__m" in record
File msgs.qnt; Line 19 # "nothere": invalid operand to invocable
x undeclared identifier, procedure main
y undeclared identifier, procedure main
8 errors; 3 warnings' $Q -s -c -u -r "$R" msgs.qnt

# constructor's literals are names once decoded.
printf 'procedure main()\n   constructor("r\\x41", "\\x5f_m")\n   constructor("s", "f", "f")\nend\n' > dyn.qnt
check constructor-decoded 1 'File dyn.qnt; Line 2 # "rA": invalid use of reserved field name "__m" in record
File dyn.qnt; Line 3 # "f": duplicate field name
2 errors; ' $Q -s -c -r "$R" dyn.qnt

printf 'procedure main()\n   x := 1\nend\ninvocable "bogus", "+":3\n' > inv.qnt
check string-invocation 1 'File inv.qnt; Line 4 # "bogus": not available for string invocation
File inv.qnt; Line 4 # "+": not available for string invocation
2 errors; ' $Q -s -c -r "$R" inv.qnt

printf 'procedure main()\n   x := 9223372036854775807\n   y := 9223372036854775808\nend\n' > big.qnt
check large-integer 1 'File big.qnt; Line 3 # "9223372036854775808": large integer option required
1 error; ' $Q -s -c -r "$R" big.qnt
check large-integer-fl 0 '' $Q -s -c -fl -r "$R" big.qnt

# A link declaration is found along LPATH and translated once, however
# often it is named.
mkdir -p lib
printf 'procedure helper()\nend\n' > lib/helper.qnt
printf 'link helper\nlink helper\nprocedure main()\n   helper()\nend\n' > linker.qnt
LPATH=$work/lib check link-lpath 0 "Translating to C:
linker.qnt:
$work/lib/helper.qnt:
No errors; no warnings" $Q -c -r "$R" linker.qnt
printf 'link nowhere\nprocedure main()\nend\n' > nolink.qnt
check link-missing 1 'File nolink.qnt; Line 1 # "nowhere": cannot resolve reference to file name
1 error; ' $Q -s -c -r "$R" nolink.qnt

# A name given twice is translated once.
check source-once 0 'Translating to C:
p.qnt:
No errors; no warnings' $Q -c -r "$R" p.qnt p.qnt

printf 'procedure main()\n   spawn(1)\nend\n' > spawn.qnt
check spawn-note 0 'Translating to C:
spawn.qnt:
spawn() or trap() is used: type inference is off
No errors; no warnings' $Q -c -v 2 -r "$R" spawn.qnt

printf '$define N 42\nprocedure main()\n   x := N\nend\n' > pp.qnt
check_out preprocess 0 "$(printf '#line 0 "pp.qnt"\n\nprocedure main()\n   x := 42\nend')" $Q -s -E -r "$R" pp.qnt

# ---- The C file and the header -----------------------------------------------

cat > hello.qnt <<'EOF'
procedure main()
   write("a??!b")
end
EOF
# Relative names keep the command line, and so its wrapping, the same
# wherever the tree is.
ln -s "$Q" qc
ln -s "$R" rt
a50=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
check c-file 0 '' ./qc -s -c -r rt -p 'x*/y' -p $a50 hello.qnt
want_c="/*QENTC*/
/*
 * Fri Jan  2 00:00:00 1970
 * This file was produced by
 *   qentc: Veqent Version 13.3 (qentc).  December 09, 2026
 */
/*
 * command-line:
 *
 * ./qc -s -c -r rt -p x* /y -p 
 *   $a50 
 *   hello.qnt 
 */
#include \"hello.h\"

static B_IProc(2) init_op_tbl[OpTblSz];"
want_h="/*QENTC*/
/*
 * Fri Jan  2 00:00:00 1970
 * This file was produced by
 *   qentc: Veqent Version 13.3 (qentc).  December 09, 2026
 */
#define COMPILER 1
#include \"rt/rt/include/rt.h\"
#define OpTblSz 1
int op_tbl_sz = 0;"
# The prologues: what follows them is the generated code, pinned by the
# code generation tests.
[ "$(head -n 16 hello.c)" = "$want_c" ] || { echo "FAIL c-file text"; diff <(echo "$want_c") <(head -n 16 hello.c); fails=$((fails + 1)); }
[ "$(head -n 10 hello.h)" = "$want_h" ] || { echo "FAIL header text"; diff <(echo "$want_h") <(head -n 10 hello.h); fails=$((fails + 1)); }
grep -qx "#define DYNREC_START 0" hello.h || { echo "FAIL header: no DYNREC_START"; fails=$((fails + 1)); }

# Two runs on one input give the same bytes.
cp hello.c hello.c.1
cp hello.h hello.h.1
./qc -s -c -r rt -p 'x*/y' -p $a50 hello.qnt
cmp -s hello.c hello.c.1 && cmp -s hello.h hello.h.1 || { echo "FAIL reproducible"; fails=$((fails + 1)); }

# invocable all: one table entry per operator record.
printf 'invocable all\nprocedure main()\nend\n' > all.qnt
check invocable-all 0 '' $Q -s -c -r "$R" all.qnt
nops=$(grep -c '^[^ ].* [0-9][0-9] [0-9](' <(sed -n '/^operators$/,/^\$endsect$/p' "$good"))
[ "$(grep -c '{T_Proc, 11, O' all.c)" = "$nops" ] || { echo "FAIL invocable-all entries"; fails=$((fails + 1)); }
grep -qx "#define OpTblSz $nops" all.h || { echo "FAIL invocable-all size"; fails=$((fails + 1)); }
grep -q '{T_Proc, 11, O07_number, 1, -1, 0, 0, {{1, "+"}}}' all.c || { echo "FAIL invocable-all entry"; fails=$((fails + 1)); }
grep -qx 'int O07_number (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);' all.h ||
    { echo "FAIL invocable-all prototype"; fails=$((fails + 1)); }

# A foreign file of the C file's name is refused and left intact; an empty
# one is overwritten.
echo 'int main() { return 0; }' > hello.c
check foreign-c-file 1 'qentc: hello.c not in qentc format; rename or delete, and rerun' $Q -s -c -r "$R" hello.qnt
[ "$(cat hello.c)" = 'int main() { return 0; }' ] || { echo "FAIL foreign file changed"; fails=$((fails + 1)); }
: > hello.c
check empty-c-file 0 '' $Q -s -c -r "$R" hello.qnt
head -1 hello.c | grep -qx '/\*QENTC\*/' || { echo "FAIL empty file not overwritten"; fails=$((fails + 1)); }

# -T and errors remove both files; -o names them.
rm -f hello.c hello.h
check type-trace-only 0 '' $Q -s -T -r "$R" hello.qnt
[ ! -e hello.c ] && [ ! -e hello.h ] || { echo "FAIL -T left files"; fails=$((fails + 1)); }
mkdir -p out
check o-option 0 '' $Q -s -c -o out/prog -r "$R" hello.qnt
[ -f prog.c ] && [ -f prog.h ] && [ ! -e out/prog.c ] || { echo "FAIL -o names"; fails=$((fails + 1)); }
check errors-remove 1 'File big.qnt; Line 3 # "9223372036854775808": large integer option required
1 error; ' $Q -s -c -r "$R" big.qnt
[ ! -e big.c ] && [ ! -e big.h ] || { echo "FAIL errors left files"; fails=$((fails + 1)); }

if [ $fails -gt 0 ]; then
    echo "$fails failures"
    exit 1
fi
echo "all passed"
