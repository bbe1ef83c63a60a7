# The program interpreted and compiled (default, -na, -wf, and -wf without
# inference, whose operands need the fast dereference) gives one output;
# the generated C has the forms of each option.
"$QENTT" -s "$SRC" && ./fields >interp.out 2>&1
for o in "" -na -wf "-nt -wf"; do
    echo "== qentc $o"
    "$BIN/qentc" -s -fe $o -o comp "$SRC" && ./comp >comp.out 2>&1
    cmp -s interp.out comp.out && echo "same output" || diff interp.out comp.out
    "$BIN/qentc" -s -fe $o -c "$SRC"
    echo "switches: $(grep -c 'switch (r_rp->recdesc->Proc.recnum)' fields.c)"
    echo "view_fldlookup defaults: $(grep -c 'view_fldlookup(&r_rp, "' fields.c)"
    echo "fast dereferences: $(grep -c '= \*(dptr)((word \*)VarLoc(' fields.c)"
    echo "case lines: $(grep -c '^      case [0-9]*:$' fields.c)"
done
cat interp.out
echo "== -w with another letter"
"$BIN/qentc" -s -wx "$SRC" 2>&1 | head -1
echo "== -u names the field no record declares"
"$BIN/qentc" -s -u -fe -c "$SRC"
echo "status $?"
echo "== errors 107 and 207 end the run as in the interpreter"
for e in '(5).y' 'pt(1, 2).z'; do
    printf 'record pt(x, y)\nprocedure f(r)\n   return r\nend\nprocedure main()\n   write(f(%s))\nend\n' "$e" >err.qnt
    "$QENTT" -s err.qnt && ./err >/dev/null 2>interp.err
    "$BIN/qentc" -s -fd -o cerr err.qnt && ./cerr >/dev/null 2>comp.err
    cmp -s interp.err comp.err && echo "same report" || diff interp.err comp.err
    head -3 comp.err
done
