# The report of the unconverted error is compared down to its offending
# value; the traceback after it is the traceback's own business.
"$QENTT" -s errors.qnt || exit 1
./errors 2>errors.report
status=$?
sed -n '1,5p' errors.report >&2
exit $status
