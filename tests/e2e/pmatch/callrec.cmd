# How deep the recursion gets depends on the build's frame sizes: only the
# head of the report and the status are compared.
"$QENTT" -s "$SRC" && { "./$NAME" 2>report.txt; echo "status $?"; head -4 report.txt; }
