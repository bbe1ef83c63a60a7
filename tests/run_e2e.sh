#!/usr/bin/env bash
# Runs one end-to-end test and compares what it did with what it should do.
#
#   run_e2e.sh BINDIR path/to/name.qnt
#
# The test's directory is copied into a fresh scratch directory, which becomes
# the working directory, so that tests may write files freely and messages name
# files by their plain names.  The command is name.cmd when it exists (a shell
# fragment run with bash), else the ordinary way a user runs a program:
# translate it quietly and run it.  Variables the command sees: QENTT, VEQENTX,
# BIN, NAME (the test's base name), SRC (name.qnt) and TESTS (the tests folder,
# whose lib/ holds what several tests source).
#
# Expected results: name.out (standard output), name.err (standard error; an
# absent file means empty) and name.status (exit status; absent means 0),
# compared byte for byte; a command exiting 77 marks the test skipped.  Set VEQENT_UPDATE=1 to rewrite them from what the
# run did, after a deliberate change; nobody edits them by hand.
set -u
bindir=$(cd "$1" && pwd)
src=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
dir=$(dirname "$src")
name=$(basename "$src" .qnt)
testsdir=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqe2e.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$dir"/. "$scratch"/
rm -f "$scratch"/*.out "$scratch"/*.err "$scratch"/*.status
cd "$scratch"

export QENTT=$bindir/qentt VEQENTX=$bindir/veqentx BIN=$bindir NAME=$name SRC=$name.qnt TESTS=$testsdir
export PATH=$bindir:$PATH
# Reports that name the build's own paths or the time of day are not stable;
# the tests that need them filter them in their .cmd.
unset QPATH LPATH VLOG TRACE MTENV
# Windows measure and draw text with the faces of this configuration only,
# so that metrics and screenshots do not depend on the machine's fonts.
export FONTCONFIG_FILE=$testsdir/fonts/fonts.conf

if [ -f "$dir/$name.cmd" ]; then
  bash "$dir/$name.cmd" >"$scratch/.stdout" 2>"$scratch/.stderr" </dev/null
else
  { "$QENTT" -s "$name.qnt" && "./$name"; } >"$scratch/.stdout" 2>"$scratch/.stderr" </dev/null
fi
status=$?

# A command that exits 77 could not run here (it says why on standard
# error): the test is reported as skipped, never as passed.
expect_status=0; [ -f "$dir/$name.status" ] && expect_status=$(cat "$dir/$name.status")
if [ "$status" = 77 ] && [ "$expect_status" != 77 ]; then
  cat "$scratch/.stderr"
  exit 77
fi

if [ "${VEQENT_UPDATE:-}" = 1 ]; then
  cp "$scratch/.stdout" "$dir/$name.out"
  if [ -s "$scratch/.stderr" ]; then cp "$scratch/.stderr" "$dir/$name.err"; else rm -f "$dir/$name.err"; fi
  if [ "$status" != 0 ]; then echo "$status" >"$dir/$name.status"; else rm -f "$dir/$name.status"; fi
  echo "updated $name"
  exit 0
fi

fail=0
expect_out=$dir/$name.out; [ -f "$expect_out" ] || expect_out=/dev/null
expect_err=$dir/$name.err; [ -f "$expect_err" ] || expect_err=/dev/null
expect_status=0; [ -f "$dir/$name.status" ] && expect_status=$(cat "$dir/$name.status")
if ! cmp -s "$expect_out" "$scratch/.stdout"; then
  echo "--- standard output differs (expected, then actual):"; diff "$expect_out" "$scratch/.stdout" | head -40; fail=1
fi
if ! cmp -s "$expect_err" "$scratch/.stderr"; then
  echo "--- standard error differs (expected, then actual):"; diff "$expect_err" "$scratch/.stderr" | head -40; fail=1
fi
if [ "$status" != "$expect_status" ]; then
  echo "--- exit status $status, expected $expect_status"; fail=1
fi
exit $fail
