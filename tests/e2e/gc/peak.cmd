# A program whose live data stays small while it allocates a gigabyte runs
# in a few tens of megabytes of resident memory.  The peak (VmHWM) is read
# while the program is held at its end, writing into a pipe nobody reads
# yet; once it has been read the pipe is drained and the program ends.
mb=1024
[ -n "${VEQENT_GCTORTURE:-}" ] && mb=4
"$QENTT" -s "$SRC" || exit
mkfifo hold
"./$NAME" "$mb" 2>hold &
pid=$!
exec 3<hold
read -r -t 300 line <&3
[ "$line" = done ] || { echo "no end mark: $line" >&2; exit 1; }
kb=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
cat <&3 >/dev/null
wait "$pid" || exit
exec 3<&-
if [ "$kb" -lt 65536 ]; then echo "peak resident memory under 64 MB: yes"
else echo "peak resident memory under 64 MB: no, $kb kB"; fi
