# The objects' program compiled gives the interpreter's output; at -v 4 the
# compiler reports the call that is a record's or an object's.
"$QENTT" -s "$SRC" && ./classes >interp.out 2>&1
cat interp.out
for o in "" -na; do
    echo "== qentc $o"
    "$BIN/qentc" -s -fe $o -o comp "$SRC" && ./comp >comp.out 2>&1
    cmp -s interp.out comp.out && echo "same output" || diff interp.out comp.out
done
echo "== -v 4"
"$BIN/qentc" -v 4 -fe -c "$SRC" 2>/dev/null | grep -A1 '^Detected ambiguous'
