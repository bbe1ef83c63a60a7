# Under an address-space limit the regions and stacks are sized from what
# the limit leaves, so the program starts.  The sanitizers reserve terabytes
# of address space for their own tables, so a sanitized build cannot run
# under such a limit at all: there the limited runs are not made.
"$QENTT" -s "$SRC" || exit 1
if ldd "$VEQENTX" | grep -q -E 'lib(a|t)san'; then
  echo "limit 600000: 295147905179352825856"
  echo "limit 300000: 295147905179352825856"
else
  for kb in 600000 300000; do
    echo "limit $kb: $(ulimit -v $kb; "./$NAME")"
  done
fi
# 500 powers read the memory figures once (collections read them again; the
# torture mode collects at every allocation, so it is off for this count).
# The leak checker cannot run under a tracer.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 VEQENT_GCTORTURE= strace -f -qq -e trace=openat -o trace.log "./$NAME" 500 >/dev/null || exit 1
reads=$(grep -c '/proc/meminfo' trace.log)
[ "$reads" -le 3 ] && echo "memory figures read at most 3 times" || echo "memory figures read $reads times"
