# A program whose live data stays small while it allocates a gigabyte runs
# in a few tens of megabytes of resident memory.  The peak (VmHWM) is read
# while the program is held at its end, writing into a pipe nobody reads
# yet; once it has been read the pipe is drained and the program ends.  A
# sanitizer's run time keeps tens of megabytes of its own from the start,
# so in those builds what counts is the growth over a run that allocates
# next to nothing.
mb=1024
[ -n "${VEQENT_GCTORTURE:-}" ] && mb=4
"$QENTT" -s "$SRC" || exit

# The peak in kB of a run that allocates $1 megabytes; its output goes to
# descriptor $2.
peak() {
    rm -f hold
    mkfifo hold
    "./$NAME" "$1" 2>hold >&"$2" &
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
kb=$(peak "$mb" 4) || exit
if grep -qE '^VEQENT_(SANITIZE|TSAN):BOOL=ON' "$BIN/../CMakeCache.txt" 2>/dev/null; then
    base=$(peak 1 5) || exit
    kb=$((kb - base))
fi
if [ "$kb" -lt 65536 ]; then echo "peak resident memory under 64 MB: yes"
else echo "peak resident memory under 64 MB: no, $kb kB"; fi
