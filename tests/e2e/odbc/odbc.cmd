# A data source "vqtest" of the SQLite driver on a database in the test's
# own directory; the driver manager's trace shows the disconnects the end
# of the program makes for the connections the program left open.
drv=$(ls /usr/lib/*/odbc/libsqlite3odbc.so 2>/dev/null | head -1)
[ -n "$drv" ] || { echo "no SQLite ODBC driver"; exit 1; }
cat > odbcinst.ini <<INI
[ODBC]
Trace = Yes
TraceFile = $PWD/trace.log

[SQLite3]
Driver = $drv
INI
cat > odbc.ini <<INI
[vqtest]
Driver = SQLite3
Database = $PWD/test.db
INI
export ODBCSYSINI=$PWD ODBCINI=$PWD/odbc.ini
"$QENTT" -s "$SRC" || exit 1
"./$NAME"
echo "status $?"
# Each traced call is a line naming its source file, then its entry and
# exit: every connection made was disconnected.
ok() { grep -A1 "\[$1\.c\]" trace.log | grep -c 'Exit:\[SQL_SUCCESS\]'; }
echo "connected $(ok SQLConnect), disconnected $(ok SQLDisconnect)"
