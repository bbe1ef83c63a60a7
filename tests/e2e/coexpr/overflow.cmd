# The traceback lists every level, and the depth at which the native stack
# runs out depends on how large the build's frames are: only the report's
# head and the status are compared.
"$QENTT" -s overflow.qnt || exit 1
for kind in eval native; do
  for size in 32768 100000; do
    echo "== $kind, COEXPSIZE=$size"
    COEXPSIZE=$size ./overflow $kind 2>&1 | sed -n '1,5p'
    echo "status ${PIPESTATUS[0]}"
  done
done
