"$QENTT" -c "$SRC"
echo "status $?"
ls | grep -E '\.u[12]?$' || echo "no ucode files"
# The count is the status only while it fits one: 255 lexical errors and
# then a syntax error end with 255, never with the 0 of success.
{ echo 'procedure main()'; for i in $(seq 255); do echo '   `'; done; echo '   x := )'; echo 'end'; } >many.qnt
"$QENTT" -c many.qnt 2>&1 | tail -n 1
status=${PIPESTATUS[0]}
echo
echo "status $status"
ls | grep -E '\.u[12]?$' || echo "no ucode files"
