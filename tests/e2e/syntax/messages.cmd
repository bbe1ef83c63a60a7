# Each "#==" section of the source is a file of its own, translated alone.
awk '/^#== /{n++; f=sprintf("case%02d.qnt", n)} {print > f}' "$SRC"
for f in case*.qnt; do
   head -1 "$f"
   "$QENTT" -c -s "$f" 2>&1
   echo "status $?"
done
