# The library ucode lives in a directory named only by QPATH (after one
# that does not exist); -v 5 names every ucode file the link reads and
# gives the sizes of the parts (the prologue's size, and so the total,
# depends on where the virtual machine is installed).
mkdir libs && cp lib/libmod.qnt libs/ && (cd libs && "$QENTT" -s -c libmod.qnt) || exit 1
QPATH="/nonexistent:$PWD/libs" "$QENTT" -v 5 -o qpath.icx qpath.qnt 2>&1 |
  sed -E "s|$PWD/||g; s/^  (bootstrap|total) +[0-9]+\$/  \1 N/"
test -s qpath.icx && echo "qpath.icx written"
# Without QPATH the module cannot be found, and nothing is written.
rm qpath.icx
"$QENTT" -s -o qpath.icx qpath.qnt 2>&1
echo "status $?"
test -e qpath.icx || echo "no qpath.icx"
