#!/usr/bin/env bash
# Builds everything twice, as a Release build and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
# Only the interpreter, its frame walkers and the loader include interp.h:
# list every includer and fail on one the allowed list does not name.
unexpected=$(git grep -l '#include "runtime/interp.h"' -- '*.cpp' '*.h' | grep -vxF -f <(grep -v '^#' tests/interp_includers.txt) || true)
if [[ -n $unexpected ]]; then
  echo "these files include runtime/interp.h but are not in tests/interp_includers.txt:" >&2
  echo "$unexpected" >&2
  exit 1
fi
jobs=$(nproc)
run_suite() {   # build directory, extra cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600)
}
run_suite build -DCMAKE_BUILD_TYPE=Release
# Leaks are reported for the translator, which frees what it allocates; the
# virtual machine keeps its regions and loaded code until exit by design.
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEQENT_SANITIZE=ON
# The collector's torture mode: collect at every allocation and move every
# live block, so that a heap pointer held across an allocation without being
# tended faults at once.  The keyword test prints &collections, which this
# mode changes by design.  Compiled programs run on the same collector.
# The compiled runaway match recurses in C until the memory bound, and
# collecting at every allocation on the way takes it past any time limit.
(cd build-asan && VEQENT_GCTORTURE=1 ctest -j "$jobs" -L 'e2e|compiled' -E '^((e2e|compiled|compiled-na)/vm/keywords|compiled(-na)?/pmatch/runaway)$' --output-on-failure --timeout 600)
# Torture mode always collects in full; a small allocation limit makes the
# collections that keep the settled blocks in place and only scan them run
# all the time instead.
(cd build-asan && VEQENT_GCTHRESHOLD=16384 ctest -j "$jobs" -L 'e2e|compiled' -E '^(e2e|compiled|compiled-na)/vm/keywords$' --output-on-failure --timeout 600)
# ThreadSanitizer over the programs that run threads: the thread and
# messaging tests, with only the translator and the virtual machine built.
# A thread that has ended is joined when its co-expression is collected or
# waited for, so threads still unjoined when the process ends are no leak.
tsan_opts="suppressions=$PWD/tests/tsan.supp:report_thread_leaks=0"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEQENT_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target veqentx qentt wveqentx wqentt xwintool
(cd build-tsan && TSAN_OPTIONS=$tsan_opts ctest -j "$jobs" -R '^e2e/((threads|messaging|window)/|msgfiles/threads$)' --output-on-failure --timeout 600)
(cd build-tsan && VEQENT_GCTHRESHOLD=16384 TSAN_OPTIONS=$tsan_opts ctest -j "$jobs" -R '^e2e/((threads|messaging|window)/|msgfiles/threads$)' --output-on-failure --timeout 600)
