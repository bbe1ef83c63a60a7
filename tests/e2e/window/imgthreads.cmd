# Threads sharing the image codecs, on the null back end; the collector's
# torture mode makes fewer rounds.
n=40
[ -n "${VEQENT_GCTORTURE:-}" ] && n=4
"$QENTT" -s "$SRC" || exit 1
VEQENT_WINSYS=null timeout -k 5 240 "./$NAME" $n
echo "status $?"
