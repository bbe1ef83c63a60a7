#!/usr/bin/env bash
# The run-time library of compiled programs: programs written by hand in the
# form the compiler generates are built with cc against rt.h and rt.a, run,
# and compared with their expected output, error output and status; where a
# program has a .qnt twin, its error report is compared with the virtual
# machine's for that program.  Entry names in the C files are written
# @F:name@ (O, K likewise) and looked up in rt.db, whose prefixes the
# generator hands out.
#   compiled_rt.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
rt=$bin/../rt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$rt/lib/rt.db
libs=$(cat "$rt/lib/rt.libs")
fail=0

# The entry name of an operation: kind letter, prefix, '_', name.
entry() {   # kind name
    local kind=$1 name=$2 line
    case $kind in
    F) line=$(sed -n '/^functions$/,/^\$endsect$/p' "$db" | grep -m1 "^$name [0-9a-z][0-9a-z] ") ;;
    K) line=$(sed -n '/^keywords$/,/^\$endsect$/p' "$db" | grep -m1 "^$name [0-9a-z][0-9a-z] ") ;;
    O) line=$(sed -n '/^operators$/,/^\$endsect$/p' "$db" | awk -v n="$name" '$2 == n && $3 ~ /^[0-9a-z][0-9a-z]$/ && $4 ~ /^[0-9]+\(/ { print $2, $3; exit }') ;;
    esac
    [ -n "$line" ] || { echo "no operation $kind $name in rt.db" >&2; return 1; }
    set -- $line
    echo "$kind$2_$1"
}

for c in "$src"/tests/rt/*.c; do
    base=${c%.c}
    name=$(basename "$base")
    text=$(cat "$c")
    for ref in $(grep -o '@[FOK]:[a-z0-9_]*@' "$c" | sort -u); do
        k=${ref:1:1} n=${ref:3:-1}
        e=$(entry "$k" "$n") || { fail=1; continue 2; }
        text=${text//$ref/$e}
    done
    printf '%s\n' "$text" > "$work/$name.c"
    if ! cc -std=gnu11 -Wall -Werror -Wno-old-style-definition -Wno-unused-but-set-variable -Wno-unused-variable -I "$rt/include" -o "$work/$name" \
            "$work/$name.c" "$rt/lib/rt.a" $libs 2> "$work/$name.cc"; then
        echo "FAIL $name: does not build"; cat "$work/$name.cc"; fail=1; continue
    fi
    # Once as it is, once collecting at every allocation and moving every
    # block, so that a pointer the library fails to tend shows at once.
    for torture in "" 1; do
        args=()
        [ -e "$base.args" ] && read -r -a args < "$base.args"
        (cd "$work" && VEQENT_GCTORTURE=$torture ./"$name" "${args[@]}" > "$name.out" 2> "$name.err"
         echo $? > "$name.status")
        for kind in out err status; do
            want=$base.$kind
            got=$work/$name.$kind
            [ -e "$want" ] || want=/dev/null
            # A report whose length depends on the machine: only its head.
            if [ "$kind" = err ] && [ -e "$base.errhead" ]; then
                want=$base.errhead
                head -n "$(wc -l < "$want")" "$work/$name.err" > "$work/$name.errhead"
                got=$work/$name.errhead
            fi
            [ "$kind" = status ] && [ ! -e "$base.status" ] && { echo 0 > "$work/want.status"; want=$work/want.status; }
            if ! diff -u "$want" "$got" > "$work/diff"; then
                echo "FAIL $name${torture:+ (collector torture)}: $kind differs"; cat "$work/diff"; fail=1
            fi
        done
    done
    # The virtual machine's report for the same program, byte for byte.
    if [ -e "$base.qnt" ]; then
        (cd "$work" && cp "$base.qnt" . && "$bin/qentt" -s -o "$name.icx" "$name.qnt" > /dev/null 2>&1 \
            && "$bin/veqentx" "$name.icx" > "$name.vm.out" 2> "$name.vm.err")
        if ! diff -u "$work/$name.vm.err" "$work/$name.err" > "$work/diff"; then
            echo "FAIL $name: report differs from the virtual machine's"; cat "$work/diff"; fail=1
        fi
    fi
done
exit $fail
