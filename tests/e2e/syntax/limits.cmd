# Each case is a generated source, translated alone; what counts is the
# message and the status, and that nothing crashes.
rep() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
# Section files left behind are named: a fatal end (the parse stack) must
# remove them as surely as a counted error does.
run() {
   echo "== $1"
   "$QENTT" -c -s "$1.qnt" 2>&1
   echo "status $?"
   ls "$1".u1 "$1".u2 2>/dev/null
}
run limits
{ echo 'procedure main()'; printf '   x := '; rep 'not ' 5000; echo 'y'; echo 'end'; } > unary.qnt
run unary
{ echo 'procedure main()'; printf '   s := "a"'; rep ' || "a"' 20000; echo; echo 'end'; } > chain.qnt
run chain
{ echo 'procedure main()'; printf '   x := '; rep '(' 45000; printf 'y'; rep ')' 45000; echo; echo 'end'; } > parens.qnt
run parens
{ echo 'procedure main()'; for ((i = 0; i < 30000; i++)); do echo "   x := $i"; done; echo 'end'; } > long.qnt
run long
grep -c '^lab' long.u
