mkdir one two && cp lib/libmod.qnt one/ && (cd one && "$QENTT" -s -c libmod.qnt) || exit 1
cp one/libmod.u two/ && cp one/libmod.u . || exit 1
"$QENTT" -v 5 -o once.icx once.qnt 2>&1 | sed -n '/^Linking/,$p' | grep -v '^  [a-z]'
