"$QENTT" -u -o undeclared.icx undeclared.qnt 2>&1 | sed -n '/^Linking/,$p'
echo "status $?"
"$QENTT" -o undeclared.icx undeclared.qnt 2>&1 | sed -n '/^Linking/,$p'
