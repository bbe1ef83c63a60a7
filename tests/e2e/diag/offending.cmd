"$QENTT" -s "$SRC" || exit 1
for c in binary unary subsc sect toby builtin field keyword runerr novalue; do
  ./$NAME $c 2>&1 | sed -n '2p;5p;$p'
  echo "status ${PIPESTATUS[0]}"
done
