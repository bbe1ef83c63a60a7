#!/usr/bin/env bash
# Runs one end-to-end program twice, interpreted and compiled to C, and
# compares each run with the program's expected files: standard output,
# standard error and exit status must be the same both ways.
#
#   run_compiled.sh BINDIR path/to/name.qnt [qentc options...]
#
# The compiler's options follow from what the program uses, as a user would
# choose them (from the program and the files it includes): &error gives -fe; &trace, display, the lookup of variables by name (variable, localnames, paramnames, staticnames, the variables a pattern assigns by name and its unevaluated names and calls), the procedures of the call chain (proc(&current, i)), the source positions keyword gives or a run-time error report
# in the expected standard error give -fd; a call of a quoted name, such as
# "fact"(5), gives -fs, since only full string invocation lets a procedure
# that is otherwise called directly be found by its name; tests/compiled_largeint.txt
# names the programs that need -fl.  tests/compiled_exclude.txt names the
# programs that are not compiled, each with its reason; they are reported as
# skipped (VEQENT_COMPILED_ALL=1 runs them too, for compiled_survey.sh).  The generated C must compile without a warning (-p -Werror) and
# be the same when the program is translated twice.  In a build whose run
# time carries the sanitizers, the compiled program gets them too.
set -u
bindir=$(cd "$1" && pwd)
src=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(dirname "$src")
name=$(basename "$src" .qnt)
rel=${src#"$here"/e2e/}
rel=${rel%.qnt}

# reason FILE: the reason given for this program in a list, if any.
reason() { awk -v p="$rel" '$1 == p { $1 = ""; sub(/^ /, ""); print; exit }' "$here/$1"; }
why=$(reason compiled_exclude.txt)
if [ -n "$why" ] && [ "${VEQENT_COMPILED_ALL:-}" != 1 ]; then
    echo "not compiled: $why"
    exit 77
fi

opts=("$@" -s -p -Werror)
# What the program uses is read from it with its included files.
text=$(cd "$dir" && "$bindir/qentc" -s -E "$name.qnt" 2>/dev/null) || text=$(cat "$src")
grep -q '&error' <<<"$text" && opts+=(-fe)
if grep -qE '&trace|\<(display|variable|localnames|paramnames|staticnames|pattern_(assign_onmatch|assign_immediate|unevalvar|stringfunccall|stringmethodcall|boolfunccall|boolmethodcall))\>|\<proc\(&current|\<keyword\("&?(line|file)"' <<<"$text" || grep -qs '^Run-time error' "$dir/$name.err"; then
    opts+=(-fd)
fi
grep -qE '"[A-Za-z_][A-Za-z0-9_]*"[[:space:]]*\(' <<<"$text" && opts+=(-fs)
[ -n "$(reason compiled_largeint.txt)" ] && opts+=(-fl)
rtlibs=$bindir/../rt/lib/rt.libs
if grep -q -- '-fsanitize=' "$rtlibs" 2>/dev/null; then
    # Unstripped (-g), so that the reports name functions and the
    # sanitizers' suppressions, which match by name, apply.
    opts+=(-g -p "$(grep -o -- '-fsanitize=[^ ]*' "$rtlibs") -fno-sanitize-recover=undefined")
fi

# Each run in a fresh copy of the test's directory, so that files the
# first run writes cannot change what the second finds.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqcomp.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for run in interp comp; do
    mkdir "$scratch/$run"
    cp -R "$dir"/. "$scratch/$run"/
    rm -f "$scratch/$run"/*.out "$scratch/$run"/*.err "$scratch/$run"/*.status
done
cd "$scratch/interp"
export QENTT=$bindir/qentt VEQENTX=$bindir/veqentx BIN=$bindir NAME=$name SRC=$name.qnt
export PATH=$bindir:$PATH SOURCE_DATE_EPOCH=86400
unset QPATH LPATH VLOG TRACE MTENV DBLIST

fail=0
expect_out=$dir/$name.out; [ -f "$expect_out" ] || expect_out=/dev/null
expect_err=$dir/$name.err; [ -f "$expect_err" ] || expect_err=/dev/null
expect_status=0; [ -f "$dir/$name.status" ] && expect_status=$(cat "$dir/$name.status")

# compare HOW: the run's files against the expected ones.
compare() {
    if ! cmp -s "$expect_out" .stdout; then
        echo "--- $1: standard output differs (expected, then actual):"; diff "$expect_out" .stdout | head -40; fail=1
    fi
    if ! cmp -s "$expect_err" .stderr; then
        echo "--- $1: standard error differs (expected, then actual):"; diff "$expect_err" .stderr | head -40; fail=1
    fi
    if [ "$status" != "$expect_status" ]; then
        echo "--- $1: exit status $status, expected $expect_status"; fail=1
    fi
}

{ "$QENTT" -s "$name.qnt" && "./$name"; } >.stdout 2>.stderr </dev/null
status=$?
compare interpreted
cd "$scratch/comp"

# The C must not depend on anything but the program and the options.
for round in 1 2; do
    if ! "$bindir/qentc" "${opts[@]}" -c "$name.qnt" >.cout 2>&1; then
        echo "--- qentc ${opts[*]} -c $name.qnt failed:"; head -40 .cout; exit 1
    fi
    mkdir -p ".c$round" && mv "$name.c" "$name.h" ".c$round/"
done
if ! diff -r .c1 .c2 >.cdiff; then
    echo "--- translating twice gives different C:"; head -20 .cdiff; fail=1
fi
rm -rf .c1 .c2

if ! "$bindir/qentc" "${opts[@]}" "$name.qnt" >.cout 2>&1; then
    echo "--- qentc ${opts[*]} $name.qnt failed:"; head -60 .cout; exit 1
fi
"./$name" >.stdout 2>.stderr </dev/null
status=$?
compare "compiled (qentc ${opts[*]})"
exit $fail
