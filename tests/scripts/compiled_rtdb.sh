#!/usr/bin/env bash
# The run-time data base of compiled programs: qentc loads build/rt/lib/rt.db
# without a word and checks every end-to-end program that needs no command
# file against it; the generator refuses lists and descriptions that do not
# match, naming the row.
#   compiled_rtdb.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
root=$(cd "$bin/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

n=0
while IFS= read -r f; do
    [ -e "${f%.qnt}.cmd" ] && continue
    n=$((n + 1))
    # A literal of 2^63 or more asks for the large-integer option, as a
    # user compiling that program would give it.
    large=; grep -qE '[0-9]{19,}' "$f" && large=-fl
    out=$(cd "$(dirname "$f")" && timeout 60 "$bin/qentc" -r "$root" -s -T $large "$(basename "$f")" 2>&1)
    rc=$?
    if [ $rc -ne 0 ] || [ -n "$out" ]; then
        echo "FAIL qentc -s -T ${f#$src/}: status $rc"; printf '%s\n' "$out" | head -5; fail=1
    fi
done < <(find "$src/tests/e2e" -name '*.qnt' -not -path '*/lib/*' -not -path '*/inc/*' | sort)
[ $n -gt 50 ] || { echo "FAIL: only $n programs checked"; fail=1; }

# mkrtdb LISTS...: status and the message it gives.
lists=("$src/common/builtins.def" "$src/runtime/ops/operators.def" "$src/common/keywords.def" "$src/compiler/rt/rtdesc.def")
expect_refusal() {   # what, message, lists...
    local what=$1 msg=$2; shift 2
    if "$bin/mkrtdb" "$@" "$work/rt.db" "$work/e.cpp" 2> "$work/msg"; then
        echo "FAIL mkrtdb accepted $what"; fail=1
    elif ! grep -qF "$msg" "$work/msg"; then
        echo "FAIL mkrtdb on $what said:"; cat "$work/msg"; fail=1
    fi
}
cp "$src/common/builtins.def" "$work/builtins.def"
echo 'BUILTIN(frobnicate,                   2, 0)' >> "$work/builtins.def"
expect_refusal "an undescribed builtin" 'builtin "frobnicate" has no description' \
    "$work/builtins.def" "${lists[@]:1}"
cp "$src/compiler/rt/rtdesc.def" "$work/rtdesc.def"
echo 'DESC(K, nosuchkeyword, "", "{1,1}", "_r___", f, "&nosuchkeyword")' >> "$work/rtdesc.def"
expect_refusal "a description without a row" 'description without a row: keyword "nosuchkeyword"' \
    "${lists[@]:0:3}" "$work/rtdesc.def"
grep -v '^OPERATOR(Swap,' "$src/runtime/ops/operators.def" > "$work/operators.def"
grep -v '^DESC(O, swap,' "$src/compiler/rt/rtdesc.def" > "$work/rtdesc2.def"
expect_refusal "a grammar operator without a row" 'operator ":=:" of 2 operand(s) has no row' \
    "${lists[0]}" "$work/operators.def" "${lists[2]}" "$work/rtdesc2.def"
# Every operation has exactly one abstract clause, and a clause names a row.
grep -v '^CLAUSE(F, put,' "$src/compiler/rt/rtdesc.def" > "$work/rtdesc3.def"
expect_refusal "an operation without a clause" 'builtin "put" has no clause' "${lists[@]:0:3}" "$work/rtdesc3.def"
cp "$src/compiler/rt/rtdesc.def" "$work/rtdesc4.def"
echo 'CLAUSE(F, put, "any")' >> "$work/rtdesc4.def"
expect_refusal "two clauses" 'two clauses for put' "${lists[@]:0:3}" "$work/rtdesc4.def"
cp "$src/compiler/rt/rtdesc.def" "$work/rtdesc5.def"
echo 'CLAUSE(F, frobnicate, "any")' >> "$work/rtdesc5.def"
expect_refusal "a clause without a row" 'clause without a row: builtin "frobnicate"' "${lists[@]:0:3}" "$work/rtdesc5.def"
# The unchanged lists give exactly the data base the build installed.
if ! "$bin/mkrtdb" "${lists[@]}" "$work/rt.db" "$work/e.cpp" || ! cmp -s "$work/rt.db" "$root/rt/lib/rt.db"; then
    echo "FAIL mkrtdb does not reproduce rt.db"; fail=1
fi
exit $fail
