#!/usr/bin/env bash
# Runs the benchmarks side by side with their Python and Lua peers and
# prints the times and the ratios to Python.  It builds nothing: build first
# (cmake --build <build>), then
#
#     bench/run.sh [build-dir] [rounds]
#
# build-dir defaults to build/ beside this directory, rounds to 3.  For each
# benchmark NAME it runs, when present:
#   - bench/NAME.qnt, translated with qentt and run on the virtual machine
#     (only once veqentx is built);
#   - <build>/bin/NAME_native, the same work done natively through the run
#     time's own routines (for subsystems whose language programs cannot
#     run yet);
#   - the peers /work/shared/bench-peers/NAME.py under Debian's own
#     /usr/bin/python3, and NAME.lua under lua when one is installed.
# Every program is run once per round, the programs of a benchmark one
# after the other within the round, so that they share the machine's state;
# the best round of each counts.  Each program's output must equal the line
# for NAME in expected.txt.  Exit status 1 when an output differs.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-3}
bin=$(cd "$build/bin" 2>/dev/null && pwd) || { echo "run.sh: no $build/bin: build first" >&2; exit 2; }
peers=/work/shared/bench-peers
python=/usr/bin/python3
lua=$(command -v lua || command -v lua5.4 || command -v lua5.3 || true)

if [[ ! -x $python ]]; then
    echo "run.sh: $python (Debian's python3) is not installed" >&2
    exit 2
fi
[[ -z $lua ]] && echo "lua: not installed; the Lua peers are skipped"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds taken by a command, its standard output in $work/out.
timed() {
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" >"$work/out" 2>"$work/err"
    local st=$?
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
    return $st
}

status=0
names=$( (ls "$here"/*.qnt "$bin"/*_native 2>/dev/null) | sed -e 's|.*/||' -e 's/\.qnt$//' -e 's/_native$//' | sort -u)
for name in $names; do
    expected=$(grep "^$name " "$peers/expected.txt" || true)
    labels=() cmds=()
    if [[ -f $here/$name.qnt ]]; then
        if [[ -x $bin/veqentx && -x $bin/qentt ]] &&
           (cd "$work" && "$bin/qentt" -s -o "$work/$name" "$here/$name.qnt" >/dev/null 2>&1); then
            labels+=("veqentx"); cmds+=("$work/$name")
        else
            echo "$name: $name.qnt not run: no virtual machine in $bin yet"
        fi
    fi
    [[ -x $bin/${name}_native ]] && { labels+=("native"); cmds+=("$bin/${name}_native"); }
    [[ -f $peers/$name.py ]] && { labels+=("python3"); cmds+=("$python $peers/$name.py"); }
    [[ -n $lua && -f $peers/$name.lua ]] && { labels+=("lua"); cmds+=("$lua $peers/$name.lua"); }

    declare -A best=()
    for ((r = 1; r <= rounds; r++)); do
        for i in "${!cmds[@]}"; do
            # shellcheck disable=SC2086
            secs=$(timed ${cmds[$i]}) || { echo "$name: ${labels[$i]} failed: $(head -3 "$work/err")"; status=1; continue; }
            if [[ -n $expected && $(cat "$work/out") != "$expected" ]]; then
                echo "$name: ${labels[$i]} printed '$(cat "$work/out")', expected '$expected'"
                status=1
            fi
            if [[ -z ${best[$i]:-} ]] || awk -v a="$secs" -v b="${best[$i]}" 'BEGIN { exit !(a < b) }'; then
                best[$i]=$secs
            fi
        done
    done

    echo
    echo "$name (best of $rounds):"
    py=""
    for i in "${!labels[@]}"; do [[ ${labels[$i]} == python3 ]] && py=${best[$i]:-}; done
    for i in "${!labels[@]}"; do
        [[ -z ${best[$i]:-} ]] && continue
        if [[ -n $py ]]; then
            ratio=$(awk -v a="${best[$i]}" -v b="$py" 'BEGIN { printf "%.2f", a / b }')
            printf "  %-8s %8.3f s   %5s x python3\n" "${labels[$i]}" "${best[$i]}" "$ratio"
        else
            printf "  %-8s %8.3f s\n" "${labels[$i]}" "${best[$i]}"
        fi
    done
    unset best
done
exit $status
