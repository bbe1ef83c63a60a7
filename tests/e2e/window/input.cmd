# Input the program queues itself, on the null back end and then on a
# virtual X server, where the waits block on the server's connection.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME"
start_xserver
echo "-- x11"
limited "./$NAME"
