# A small stack makes the overflow quick.  The second program pushes a long
# list literal at every level: those pushes come between the checks that
# keep a cushion, and must still end in the same error, not past the stack.
"$QENTT" -s overflow.qnt || exit 1
MSTKSIZE=10000 ./overflow; echo "status $?"
cat >wide.qnt <<'END'
procedure deeper(n)
   x := [n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n,
         n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n,
         n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n]
   return deeper(n + 1)
end
procedure main()
   deeper(1)
end
END
"$QENTT" -s wide.qnt || exit 1
for size in 10000 10001 10002 10003 10004 10005 10006 10007; do
  MSTKSIZE=$size ./wide 2>&1 | grep -c 'Run-time error 301'
done
