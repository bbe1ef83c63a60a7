#!/usr/bin/env bash
# Fuzz smoke test of the linker: mutants of good ucode files (translated
# programs and hand-written ucode) must each end in an icode file the
# independent reader accepts or in counted, reported link errors; never in
# a crash, a sanitizer report or a corrupt output.  Run it in the sanitizer
# build; it stops after about 40 seconds.
#
#   link_fuzz.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqfuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset QPATH LPATH
cp "$src"/tests/e2e/linker/lib/*.qnt "$src"/tests/e2e/linker/ucode/*.u "$scratch"/
cd "$scratch" || exit 1
"$bin/qentt" -s -c tables.qnt mod.qnt || exit 1
python3 "$src/tests/scripts/link_fuzz.py" "$bin/qentt" "$src/tests/scripts/icode_read.py" \
  tables.u mod.u records.u extra.u --seconds "${LINK_FUZZ_SECONDS:-40}"
