# The program interpreted and compiled (default and -na) gives one output;
# the compiler refuses return, fail and suspend in a create body; deep
# recursion in a compiled co-expression ends with the run-time error.
"$QENTT" -s "$SRC" && ./coexpr >interp.out 2>&1
cat interp.out
for o in "" -na; do
    echo "== qentc $o"
    "$BIN/qentc" -s -fe $o -o comp "$SRC" && ./comp >comp.out 2>&1
    cmp -s interp.out comp.out && echo "same output" || diff interp.out comp.out
done
echo "== contexts"
cat >ctx.qnt <<'P'
procedure p()
   local c
   c := create return 1
   c := create fail
   c := create suspend 2
   c := create (1 to 3)
end
procedure main()
   p()
end
P
"$BIN/qentc" -s -c ctx.qnt
echo "status $?"
echo "== deep recursion"
cat >deep.qnt <<'P'
procedure down(n)
   return down(n + 1)
end
procedure main()
   local c
   c := create down(1)
   write("start")
   @c
end
P
"$BIN/qentc" -s -o deep deep.qnt && ./deep 2>deep.err
echo "status $?"
head -4 deep.err
