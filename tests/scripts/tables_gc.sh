#!/usr/bin/env bash
# The set, table and sorting programs of tests/e2e/tables again, in block
# and string regions so small that they collect over and over: every hash
# chain, iteration, copy and sort must come through the collections that
# move its blocks with exactly the output it has without them.  A pointer
# held across an allocation without being tended shows up here as wrong
# output or a crash.
#
#   tables_gc.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)/tests/e2e/tables
work=$(mktemp -d "${TMPDIR:-/tmp}/vqtabgc.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
for t in "$src"/*.qnt; do
    name=$(basename "$t" .qnt)
    cp "$t" .
    if ! "$bin/qentt" -s "$name.qnt"; then
        echo "$name: translation failed"
        status=1
        continue
    fi
    HEAPSIZE=20000 STRSIZE=20000 "./$name" >"$name.out" 2>"$name.err" </dev/null
    st=$?
    if [ "$st" != 0 ] || ! cmp -s "$name.out" "$src/$name.out"; then
        echo "$name: differs under collection pressure (status $st)"
        diff "$src/$name.out" "$name.out" | head -10
        head -10 "$name.err"
        status=1
    fi
done
exit $status
