# Small first regions, so that the garbage fills them many times over.
"$QENTT" -s "$SRC" && STRSIZE=120000 HEAPSIZE=120000 "./$NAME"
