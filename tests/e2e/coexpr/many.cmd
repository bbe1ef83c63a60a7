# The address space is limited so that 40000 blocks of 256 KB could never
# be held at once; the sanitizer build reserves far more address space for
# its own bookkeeping than any such limit allows, so it runs unlimited.
"$QENTT" -s many.qnt || exit 1
export COEXPSIZE=32768 MSTKSIZE=100000 STRSIZE=1000000 HEAPSIZE=2000000
if ldd "$VEQENTX" | grep -q libasan; then
  ./many 40000
else
  (ulimit -v 1500000 && ./many 40000)
fi
echo "status $?"
