# On the null back end and on a virtual X server; the collector's torture
# mode makes fewer windows.
n=200
[ -n "${VEQENT_GCTORTURE:-}" ] && n=20
next=$((4 * n + 1))
"$QENTT" -s "$SRC" || exit 1
. "$TESTS/lib/xserver.sh"
echo "-- null"
VEQENT_WINSYS=null timeout -k 5 300 "./$NAME" $n | sed "s/^$((4 * n)) /ALL /; s/_$next:$next(/_NEXT:NEXT(/"
start_xserver
echo "-- x11"
timeout -k 5 300 "./$NAME" $n | sed "s/^$((4 * n)) /ALL /; s/_$next:$next(/_NEXT:NEXT(/"
