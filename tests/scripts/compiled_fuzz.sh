#!/usr/bin/env bash
# Fuzz-differential smoke test of the compiler: random programs from
# compiled_fuzz.py, each of many small procedures so that one C compile
# covers many cases, run interpreted and compiled (at the default options,
# and with -na, -ne, -nt and -fe, which take the code through other paths);
# standard output, standard error and exit status must be the same.  The seeds are fixed so that a
# failure can be repeated: it is printed with its seed and the first lines
# that differ.  COMPILED_FUZZ_SEEDS overrides the seeds; the run stops
# starting new seeds after COMPILED_FUZZ_SECONDS (default 120).  In a build
# whose run time carries the sanitizers, the compiled programs get them too.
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
budget=${COMPILED_FUZZ_SECONDS:-120}
procs=${COMPILED_FUZZ_PROCS:-60}
opts=(-s -p -Werror)
rtlibs=$bin/../rt/lib/rt.libs
if grep -q -- '-fsanitize=' "$rtlibs" 2>/dev/null; then
    opts+=(-p "$(grep -o -- '-fsanitize=[^ ]*' "$rtlibs") -fno-sanitize-recover=undefined")
fi

fails=0 ran=0
start=$SECONDS
for seed in $seeds; do
    ((SECONDS - start < budget)) || break
    ran=$((ran + 1))
    python3 "$src/tests/scripts/compiled_fuzz.py" "$seed" "$procs" >p.qnt
    "$bin/qentt" -s -o p.vm p.qnt >/dev/null 2>qentt.err || { echo "FAIL seed $seed: qentt: $(head -3 qentt.err)"; fails=$((fails + 1)); continue; }
    timeout 60 ./p.vm >vm.out 2>vm.err </dev/null
    echo $? >vm.status
    for mode in "" -na -ne -nt -fe; do
        if ! "$bin/qentc" "${opts[@]}" $mode -o p.c.exe p.qnt >qentc.err 2>&1; then
            echo "FAIL seed $seed${mode:+ ($mode)}: qentc failed:"; head -10 qentc.err; fails=$((fails + 1)); continue
        fi
        timeout 60 ./p.c.exe >c.out 2>c.err </dev/null
        echo $? >c.status
        for kind in out err status; do
            if ! cmp -s "vm.$kind" "c.$kind"; then
                echo "FAIL seed $seed${mode:+ ($mode)}: $kind differs (interpreted, then compiled;" \
                    "compiled_fuzz.py $seed $procs gives the program):"
                diff "vm.$kind" "c.$kind" | head -20
                fails=$((fails + 1))
            fi
        done
    done
done
echo "$ran seeds of $procs procedures, $fails failures"
exit $((fails > 0))
