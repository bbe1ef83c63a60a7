#!/usr/bin/env bash
# Fuzz smoke test of icode loading: damaged and truncated icode files (a
# table of hand-made faults, then random mutants) must each end in a
# start-up error or another report of the virtual machine's own, never in a
# crash, a hang or a sanitizer report.  Run it in the sanitizer build; it
# stops after about 20 seconds.
#
#   vm_icode_fuzz.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqvmfuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
unset MTENV TRACE VLOG
# Leaks at exit are not what this test is about, and exit paths
# deliberately leave the heap to the operating system.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cat >good.qnt <<'END'
record point(x, y)
global g
procedure main()
   static s
   if 2 < 1 then g := point(1, 2)
   write("hello ", "world")
end
END
"$bin/qentt" -s -o good.icx good.qnt || exit 1
python3 "$src/tests/scripts/vm_icode_fuzz.py" "$bin/veqentx" good.icx --seconds "${VM_FUZZ_SECONDS:-20}"
