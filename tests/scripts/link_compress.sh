#!/usr/bin/env bash
# An icode file larger than 1,000,000 bytes is compressed: the header is
# marked 'Z' and the code area becomes one gzip stream, which the
# independent reader inflates and checks like any other; one of exactly
# 1,000,000 bytes is not, nor is any with -Z.
#
#   link_compress.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
qentt=$bin/qentt
reader=$src/tests/scripts/icode_read.py
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqcompress.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
unset QPATH LPATH
fail=0

# big.u: a module whose one string literal has $1 bytes.  The literal is
# the last text of the string space, which ends the file, so each byte more
# of it is one byte more of icode.
bigmodule() {
  python3 - "$1" <<'PY'
import sys
n = int(sys.argv[1])
body = ",".join("%03o" % (97 + i % 26) for i in range(n))
sys.stdout.write("version\tU12.1.00\nuid\tbig.u1-1-0\nimpl\tlocal\nglobal\t1\n\t0,000005,main,0\n\f\n"
                 "proc main\n\tlocal\t0,000000,write\n\tcon\t0,010000,%d,%s\n\tdeclend\n"
                 "\tfilen\tbig.qnt\n\tline\t1\n\tcolm\t1\n\tsynt\tany\n\tmark\tL1\n\tvar\t0\n\tstr\t0\n"
                 "\tinvoke\t1\n\tunmark\nlab L1\n\tpnull\n\tpfail\n\tend\n" % (n, body))
PY
}

# link N [OPTIONS]: links big.u with a literal of N bytes into big.icx.
link() {
  local n=$1
  shift
  bigmodule "$n" >big.u
  rm -f big.icx
  "$qentt" -s "$@" -o big.icx big.u || { echo "--- link of $n bytes failed"; fail=1; }
}

link 1000
base=$(( $(stat -c %s big.icx) - 1000 ))
exact=$(( 1000000 - base ))

link "$exact"
[ "$(stat -c %s big.icx)" = 1000000 ] || { echo "--- size $(stat -c %s big.icx), wanted 1000000"; fail=1; }
python3 "$reader" big.icx | grep -q '^header I12.V.31FT/32/64, ' || { echo "--- 1,000,000 bytes: compressed or unreadable"; fail=1; }

link $((exact + 1))
size=$(stat -c %s big.icx)
[ "$size" -lt 1000000 ] || { echo "--- 1,000,001 bytes: not compressed ($size)"; fail=1; }
python3 "$reader" big.icx >summary || { cat summary; fail=1; }
grep -q '^header I12.V.31FT/32/64 Z, ' summary || { echo "--- no Z mark"; head -2 summary; fail=1; }
# The prologue stays as it was, so the file is still a program to start.
[ -x big.icx ] || { echo "--- compressed file lost its execute bits"; fail=1; }
head -c 10 big.icx | grep -q '^#!/bin/sh' || { echo "--- compressed file lost its prologue"; fail=1; }
ls | grep -q '~z' && { echo "--- compression left a temporary file"; ls; fail=1; }

link $((exact + 1)) -Z
[ "$(stat -c %s big.icx)" = 1000001 ] || { echo "--- -Z: size $(stat -c %s big.icx)"; fail=1; }
python3 "$reader" big.icx | grep -q '^header I12.V.31FT/32/64, ' || { echo "--- -Z: compressed anyway"; fail=1; }

exit $fail
