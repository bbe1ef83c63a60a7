#!/usr/bin/env bash
# The loader finds a program's icode after the first line feed, sentinel
# text and carriage return in the file; in a bound program the virtual
# machine's own bytes come first, so they must never hold that sequence,
# or the program would be read from the wrong place.  The translator's
# prologue must hold it exactly once.
#
#   icode_sentinel.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqsentinel.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
fail=0
count() {   # occurrences of LF sentinel CR in a file
  python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b"\nrem [executable Qent binary follows]\r"))' "$1"
}
printf 'procedure main()\nend\n' >p.qnt
"$bin/qentt" -s -o p.icx p.qnt || exit 1
[ "$(count p.icx)" = 1 ] || { echo "--- the icode prologue holds the sentinel $(count p.icx) times"; fail=1; }
for prog in veqentx qentt; do
  if [ -f "$bin/$prog" ]; then
    [ "$(count "$bin/$prog")" = 0 ] || { echo "--- $prog holds the sentinel line"; fail=1; }
  fi
done
exit $fail
