"$QENTT" -c -s silent.qnt
echo "status $?"
"$QENTT" -c -v 0 -l log.txt silent.qnt
echo "status $?"
"$QENTT" -c -s -l log.txt silent.qnt
echo "status $?"
echo "--- log.txt"
cat log.txt
# Without -s the lines go to standard error and to the log.
"$QENTT" -c -l other.txt silent.qnt
echo "status $?"
cat other.txt
