# Only the virtual machine loads these libraries at their first use; a
# compiled program links them, so this runs on the machine alone.
"$QENTT" -s "$SRC" || exit 1
"./$NAME"
