#!/usr/bin/env bash
# Fuzz-differential smoke test of the compiler: random programs from
# compiled_fuzz.py, each of many small procedures so that one C compile
# covers many cases, run interpreted and compiled; standard output, standard
# error and exit status must be the same.  The seeds are fixed so that a
# failure can be repeated: it is printed with its seed and the first lines
# that differ.  COMPILED_FUZZ_SEEDS overrides the seeds; the run stops
# starting new seeds after COMPILED_FUZZ_SECONDS (default 180).  In a build
# whose run time carries the sanitizers, the compiled programs get them too.
#
# Each seed gives three programs.  The first, of COMPILED_FUZZ_PROCS
# procedures (default 60), runs without a run-time error; it is compiled at
# the default options and with every optimisation off (-na).  Its first
# COMPILED_FUZZ_EXTRA procedures (default 20) are compiled with in-line
# expansion off (-ne), type inference off (-nt) or errors converted to
# failure (-fe), the three taking turns over the seeds: a smaller program,
# since the C compile is what takes the time.  The third, of
# COMPILED_FUZZ_ERRPROCS procedures (default 10), raises errors on purpose
# (overflow, mixed integer and real operands, failing conversions) under
# &error and ends with one: it is compiled with -fe -fd, with and without
# large integers (-fl), and once more with -ne, -nt or -na, with or without
# -fl, the six taking turns over the seeds.  Without -fl a compiled program
# raises error 203 where the interpreter makes a large integer, so the
# interpreter's lines whose integer leaves the machine word are read as
# "= err 203 -" for those runs.
#
#   compiled_fuzz.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqcfuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
unset QPATH LPATH DBLIST
export SOURCE_DATE_EPOCH=86400
seeds=${COMPILED_FUZZ_SEEDS:-"1 2 3 4 5 6"}
budget=${COMPILED_FUZZ_SECONDS:-180}
procs=${COMPILED_FUZZ_PROCS:-60}
extra=${COMPILED_FUZZ_EXTRA:-20}
errprocs=${COMPILED_FUZZ_ERRPROCS:-10}
opts=(-s -p -Werror)
rtlibs=$bin/../rt/lib/rt.libs
if grep -q -- '-fsanitize=' "$rtlibs" 2>/dev/null; then
    opts+=(-p "$(grep -o -- '-fsanitize=[^ ]*' "$rtlibs") -fno-sanitize-recover=undefined")
fi
plain_extra=(-ne -nt -fe)
errors_extra=("-ne -fl" -nt "-na -fl" -ne "-nt -fl" -na)

# The interpreter's output as a program without large integers prints it:
# an integer image outside the machine word is the overflow error.
cat >narrow.py <<'EOF'
import re, sys
for line in sys.stdin:
    m = re.fullmatch(r"= (-?[0-9]+|integer\(~10\^[0-9]+\))\n?", line)
    if m and (m.group(1).startswith("integer") or not -2**63 <= int(m.group(1)) < 2**63):
        line = "= err 203 -\n"
    sys.stdout.write(line)
EOF

fails=0 ran=0

# interpret SEED KIND ARGS...: writes the program and its interpreted run's
# vm.out, vm.err and vm.status; answers 1 when it does not translate.
interpret() {
    local seed=$1 kind=$2
    shift 2
    python3 "$src/tests/scripts/compiled_fuzz.py" "$seed" "$@" >p.qnt
    if ! "$bin/qentt" -s -o p.vm p.qnt >/dev/null 2>qentt.err; then
        echo "FAIL seed $seed ($kind): qentt: $(head -3 qentt.err)"; fails=$((fails + 1)); return 1
    fi
    timeout 60 ./p.vm >vm.out 2>vm.err </dev/null
    echo $? >vm.status
    # A run that hangs both ways would compare equal.
    if [[ $(cat vm.status) == 124 ]]; then
        echo "FAIL seed $seed ($kind): the interpreted program ran out of time"; fails=$((fails + 1)); return 1
    fi
    python3 narrow.py <vm.out >vm.narrow
}

# compile SEED WHAT EXPECTED-OUT OPTIONS...: compiles p.qnt with the options
# and compares its run with the interpreted one.
compile() {
    local seed=$1 what=$2 expect=$3 kind
    shift 3
    if ! "$bin/qentc" "${opts[@]}" "$@" -o p.c.exe p.qnt >qentc.err 2>&1; then
        echo "FAIL seed $seed ($what $*): qentc failed:"; head -10 qentc.err; fails=$((fails + 1)); return
    fi
    timeout 60 ./p.c.exe >c.out 2>c.err </dev/null
    echo $? >c.status
    for kind in out err status; do
        local want=vm.$kind
        [[ $kind == out ]] && want=$expect
        if ! cmp -s "$want" "c.$kind"; then
            echo "FAIL seed $seed ($what $*): $kind differs (interpreted, then compiled;" \
                "compiled_fuzz.py $seed $what gives the program):"
            diff "$want" "c.$kind" | head -20
            fails=$((fails + 1))
        fi
    done
}

start=$SECONDS
for seed in $seeds; do
    ((SECONDS - start < budget)) || break
    turn=$((ran % ${#errors_extra[@]}))
    ran=$((ran + 1))
    if interpret "$seed" plain "$procs"; then
        for mode in "" -na; do
            # shellcheck disable=SC2086
            compile "$seed" "$procs" vm.out $mode
        done
    fi
    if interpret "$seed" plain "$extra"; then
        compile "$seed" "$extra" vm.out "${plain_extra[turn % 3]}"
    fi
    if interpret "$seed" errors "$errprocs" errors; then
        for mode in -fl "" "${errors_extra[turn]}"; do
            expect=vm.out
            [[ " $mode " == *" -fl "* ]] || expect=vm.narrow
            # shellcheck disable=SC2086
            compile "$seed" "$errprocs errors" $expect -fe -fd $mode
        done
    fi
done
echo "$ran seeds of $procs, $extra and $errprocs procedures, $fails failures"
exit $((fails > 0))
