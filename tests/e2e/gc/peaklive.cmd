# A program with 24 MB of live data that allocates 600 MB more in small
# short-lived structures stays within 72 MB of resident memory: once the
# live data is large the allocation limit grows by as much as is live (and
# a little), not twice it, and the kept blocks of partial collections
# cannot pile up garbage.  The
# peak (VmHWM) is read while the program is held at its end, as in
# peak.cmd; under a sanitizer what counts is the growth over a run with
# next to no live data.  Torture mode collects at every allocation, so
# there the tree and the churn are small.
depth=16 mb=600
[ -n "${VEQENT_GCTORTURE:-}" ] && depth=6 mb=4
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
if grep -qE '^VEQENT_(SANITIZE|TSAN):BOOL=ON' "$BIN/../CMakeCache.txt" 2>/dev/null; then
    base=$(peak 1 1 5) || exit
    kb=$((kb - base))
fi
if [ "$kb" -lt 73728 ]; then echo "peak resident memory under 72 MB: yes"
else echo "peak resident memory under 72 MB: no, $kb kB"; fi
