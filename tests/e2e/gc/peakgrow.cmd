# A program that builds 24 MB of live data and goes on allocating touches
# well under twice what it holds: past a few megabytes
# live the allowance before the next collection is half the live bytes and
# 4 MB.  Once it has dropped that data for less, it may fill up to the high
# point it reached again without the smaller tree coming to harm.  What
# counts is the peak (VmHWM, read while the program is held at its end, as
# in peak.cmd) over that of a run with next to no live data, so that the
# run time's own memory and a sanitizer's do not.  Torture mode collects
# at every allocation, so there the trees and the churn are small.
depth=16 mb=300
[ -n "${VEQENT_GCTORTURE:-}" ] && depth=6 mb=2
"$QENTT" -s "$SRC" || exit

# The peak in kB of a run with a tree of depth $1 and $2 megabytes
# allocated; its output goes to descriptor $3.
peak() {
    rm -f hold
    mkfifo hold
    "./$NAME" "$1" "$2" 2>hold >&"$3" &
    local pid=$! line kb
    exec 3<hold
    read -r -t 300 line <&3
    [ "$line" = done ] || { echo "no end mark: $line" >&2; exit 1; }
    kb=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
    cat <&3 >/dev/null
    exec 3<&-
    wait "$pid" || exit
    echo "$kb"
}

exec 4>&1 5>/dev/null
kb=$(peak "$depth" "$mb" 4) || exit
base=$(peak 2 1 5) || exit
kb=$((kb - base))
if [ "$kb" -lt 53248 ]; then echo "peak resident memory over the run time's own under 52 MB: yes"
else echo "peak resident memory over the run time's own under 52 MB: no, $kb kB"; fi
