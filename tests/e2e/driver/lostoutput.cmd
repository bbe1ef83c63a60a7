# Every output of the translator that cannot be written fails the run with
# a message: the preprocessed text on a full device or on a closed standard
# output, the log on a full device, the reports on a full standard error.
# A closed standard output that nothing is written to is no failure.
"$QENTT" -s -E "$SRC" >/dev/full
echo "-E to a full device: status $?"
"$QENTT" -s -E "$SRC" >&-
echo "-E to a closed output: status $?"
"$QENTT" -s -l /dev/full -c "$SRC"
echo "log on a full device: status $?"
"$QENTT" -c "$SRC" 2>/dev/full
echo "reports to a full device: status $?"
"$QENTT" -s -c "$SRC" >&-
echo "nothing written to a closed output: status $?"
# The icode file, cut short by the file-size limit.
{ echo 'procedure main()'; for i in $(seq 3000); do echo "   write($i)"; done; echo 'end'; } >big.qnt
"$QENTT" -s -c big.qnt
(trap '' XFSZ; ulimit -f 20; "$QENTT" -s -Z -o big.icx big.u)
echo "icode cut short: status $?"
