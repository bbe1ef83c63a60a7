#!/usr/bin/env bash
# End-to-end tests of the operations the compiler expands in line: the C it
# writes for them (machine operations where the types are known, the call
# of the library routine where they are not, or where more than one test
# would be left to run time), the library path an expansion leaves by
# (overflow, a failed conversion), and what the compiled programs print.
#
#   qentc_inline.sh BINDIR SRCDIR
set -u
bindir=$(cd "$1" && pwd)
Q=$bindir/qentc
R=$(cd "$bindir/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vqcinline.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=86400
unset DBLIST LPATH
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# count FILE PATTERN: the lines of FILE that match the extended pattern.
count() { grep -cE "$2" "$1"; }
# want NAME GOT EXPECTED
want() { [ "$2" = "$3" ] || fail "$1: got $2, expected $3"; }
compile() { $Q -s -c -r "$R" "$@" || fail "compile $*"; }

# The out-of-line call of an operation passes its argument count first.
call_of() { echo "O[0-9a-z]{2}_$1\\([0-9]+, "; }

# ---- An integer loop --------------------------------------------------------

cat >loop.qnt <<'EOF'
procedure main()
   i := 1
   while i < 10 do i := i + 1
   write(i)
end
EOF
compile loop.qnt
want "loop: + calls" "$(count loop.c "$(call_of plus)")" 0
want "loop: < calls" "$(count loop.c "_numlt\\(")" 0
want "loop: overflow test" "$(count loop.c 'RtAddOvf\(r_f\.t\.d\[0\] /\* i \*/\.vword\.integr, ')" 1
want "loop: comparison" "$(count loop.c 'if \(r_f\.t\.d\[0\] /\* i \*/\.vword\.integr< ')" 1
# Only an overflow leaves for the library routine, through its entry.
want "loop: library path" "$(count loop.c '^   O[0-9a-z]{2}x_plus\(&r_f')" 1
compile -ne loop.qnt
want "loop -ne: + call" "$(count loop.c "$(call_of plus)")" 1
want "loop -ne: < call" "$(count loop.c "$(call_of numlt)")" 1
want "loop -ne: no test" "$(count loop.c 'RtAddOvf')" 0

# ---- A range ----------------------------------------------------------------

# The expression after i to j goes on inside the loop that produces the
# values, and resuming it comes back into that loop.
cat >range.qnt <<'EOF'
procedure main()
   local i, n, s
   n := 5
   s := 0
   every i := 1 to n do s := s + i
   write(s)
end
EOF
compile range.qnt
want "range: calls" "$(count range.c '_to\(')" 0
want "range: resumed inside" "$(count range.c 'goto L[0-9]+ /\* end suspend: to \*/;$')" 1
compile -ne range.qnt
want "range -ne: call" "$(count range.c "$(call_of to)")" 1
$Q -s -r "$R" range.qnt >cout.txt 2>&1 || { fail "range: build"; head cout.txt; }
want "range: output" "$(./range)" 15

# ---- Sizes and null tests -----------------------------------------------------

# *s of a string and *L of a list read the length; \x and /x test the
# value in C and produce the variable, so that it can be assigned.
cat >size.qnt <<'EOF'
procedure main()
   local s, L, y
   s := "abc"
   L := [1, 2]
   a := *s
   b := *L
   /y := a + b
   \y := y + 1
   write(a, " ", b, " ", y)
end
EOF
compile size.qnt
want "size: calls" "$(count size.c 'O[0-9a-z]{2}_(size|null|nonnull)\(')" 0
want "size: string" "$(count size.c '\.vword\.integr = StrLen\(r_f\.t\.d\[[0-9]+\] /\* s \*/\)')" 1
want "size: list" "$(count size.c '\.vword\.integr = BlkLoc\(r_f\.t\.d\[[0-9]+\] /\* L \*/\)->List\.size')" 1
want "size: null tests" "$(count size.c 'r_v\.dword [!=]= D_Null')" 2
$Q -s -r "$R" size.qnt >cout.txt 2>&1 || { fail "size: build"; head cout.txt; }
want "size: output" "$(./size)" "3 2 6"

# ---- List subscripts ------------------------------------------------------------

# A list subscripted by an integer reaches an element of its first block
# in C and any other through the library's own routine without the call's
# bookkeeping; anything else is the library's call.  An assignment to the
# element stores into its slot.
cat >subsc.qnt <<'EOF'
procedure main()
   local L, i, x
   L := [3, 4, 5]
   i := 2
   x := L[i]
   L[i + 1] := 6
   write(x, " ", L[3], " ", L[4] | "none")
end
EOF
compile subsc.qnt
want "subsc: element in line" "$(count subsc.c 'RtListSubsc\(')" 3
want "subsc: store in line" "$(count subsc.c 'RtPlainStore\(')" 1
want "subsc: no assignment call" "$(count subsc.c "$(call_of asgn)")" 0
$Q -s -r "$R" subsc.qnt >cout.txt 2>&1 || { fail "subsc: build"; head cout.txt; }
want "subsc: output" "$(./subsc)" "4 6 none"
compile -ne subsc.qnt
want "subsc -ne: calls" "$(count subsc.c "$(call_of subsc)")" 4
want "subsc -ne: assignment call" "$(count subsc.c "$(call_of asgn)")" 1

# Indexes from the end and outside the list, elements past the first
# block of a list that grew at both ends, stores through them and through
# a null test, and reads and stores of a list of numbers, which lives
# packed until it gets an element of another kind.  The answers are the
# interpreter's.
cat >subsc2.qnt <<'EOF'
procedure main()
   local L, M, A, R, s, i
   L := [1, 2, 3]
   every i := -4 to 5 do writes(L[i] | "-", " ")
   write()
   every put(L, 4 to 40)
   every push(L, 0 to -20 by -1)
   s := 0
   every i := -*L to *L do s +:= L[i] * i
   write(*L, " ", s, " ", L[1], " ", L[-1], " ", L[22], " ", L[*L + 1] | "none")
   every i := 1 to *L by 7 do L[i] := -L[i]
   L[-1] := "end"
   s := 0
   every s +:= L[1 to *L - 1]
   write(s, " ", L[-1])
   M := list(3)
   /M[2] := 7
   \M[2] := M[2] + 1
   write(image(M[1]), " ", M[2], " ", (/M[2], "null") | "not null")
   A := list(4, 0)
   A[2] := 5
   writes(A[2] + A[-3], " ", A[0] | "none", " ", A[-5] | "none", " ")
   R := list(2, 0.5)
   R[-1] := R[1] + R[2]
   writes(R[2], " ")
   A[3] := 2.5
   A[4] := "x"
   every writes(image(!A), " ")
   write()
end
EOF
$Q -s -r "$R" subsc2.qnt >cout.txt 2>&1 || { fail "subsc2: build"; head cout.txt; }
want "subsc2: output" "$(./subsc2)" "$(printf '%s\n' '- 1 2 3 - 1 2 3 - - ' '61 37820 -20 40 1 none' '426 end' '&null 8 not null' '10 none none 1.0 0 5 2.5 "x" ')"

# ---- Operands of more than one type -----------------------------------------

# x may be an integer or a real: both forms of the arithmetic apply.
# y may be an integer or null: one test, then the integer form.  y + z
# would need two.
cat >mixed.qnt <<'EOF'
procedure main()
   x := 1
   if *&date > 100 then x := 2.5
   y := &null
   z := &null
   if *&date < 100 then y := z := 3
   a := x + 1
   b := y + 1
   c := y + z
   write(a, " ", b, " ", c)
end
EOF
compile mixed.qnt
want "mixed: calls" "$(count mixed.c "$(call_of plus)")" 2
want "mixed: x + 1 a call" "$(count mixed.c "$(call_of plus)&r_f\\.t\\.d\\[[0-9]+\\], &r_f\\.t\\.d\\[[0-9]+\\] /\\* a \\*/")" 1
want "mixed: y + z a call" "$(count mixed.c "$(call_of plus)&r_f\\.t\\.d\\[[0-9]+\\], &r_f\\.t\\.d\\[[0-9]+\\] /\\* c \\*/")" 1
want "mixed: one type test" "$(count mixed.c '/\* y \*/\)\.dword == D_Integer\)')" 1
want "mixed: y + 1 expanded" "$(count mixed.c 'RtAddOvf\([^,]* /\* y \*/\.vword\.integr')" 1
$Q -s -p -Werror -r "$R" mixed.qnt >cout.txt 2>&1 || { fail "mixed: build"; head cout.txt; }
want "mixed: output" "$(./mixed)" "2 4 6"

# *x of a string or a list would need two type tests left to run time, so
# it is called; of a string or null, one, so it is expanded.
cat >twotests.qnt <<'EOF'
procedure main()
   local s, t
   s := "abc"
   if *&date > 100 then s := [1]
   if *&date < 100 then t := "abcd"
   a := *s
   b := *t
   write(a, " ", b)
end
EOF
compile twotests.qnt
want "two tests: called" "$(count twotests.c "$(call_of size)&r_f\\.t\\.d\\[[0-9]+\\], &r_f\\.t\\.d\\[[0-9]+\\] /\\* a \\*/")" 1
want "one test: expanded" "$(count twotests.c '\(!\(\(r_f\.t\.d\[[0-9]+\] /\* t \*/\)\.dword & F_Nqual\)\)')" 1
$Q -s -r "$R" twotests.qnt >cout.txt 2>&1 || { fail "two tests: build"; head cout.txt; }
want "two tests: output" "$(./twotests)" "3 4"

# ---- A keyword, with records made at run time --------------------------------

# constructor makes records no declaration describes: operations are then
# called, but a keyword is still expanded.
cat >dyn.qnt <<'EOF'
procedure main()
   local i, n
   r := constructor("point", "x", "y")
   i := 1
   i := i + 1
   n := &null
   write(i, " ", image(n), " ", image(r(1, 2).x))
end
EOF
compile dyn.qnt
want "dyn: keyword expanded" "$(count dyn.c '^   r_f\.t\.d\[[0-9]+\] /\* n \*/ = nulldesc ?;$')" 1
want "dyn: keyword not called" "$(count dyn.c 'K[0-9a-z]{2}_null\(')" 0
want "dyn: + called" "$(count dyn.c "$(call_of plus)")" 1
$Q -s -p -Werror -r "$R" dyn.qnt >cout.txt 2>&1 || { fail "dyn: build"; head cout.txt; }
want "dyn: output" "$(./dyn)" "2 &null 1"

# ---- The library's entry, declared once --------------------------------------

cat >twice.qnt <<'EOF'
procedure main()
   i := 5
   j := i + 1
   k := j + i
   write(j, " ", k)
end
EOF
compile twice.qnt
[ "$(count twice.c 'O[0-9a-z]{2}x_plus\(')" -ge 2 ] || fail "twice: one entry call only"
want "twice: one prototype" "$(count twice.h '^int O[0-9a-z]{2}x_plus \(dptr a0, dptr a1, dptr rslt\);$')" 1

# ---- Overflow, with and without large integers --------------------------------

cat >over.qnt <<'EOF'
procedure main()
   i := 9223372036854775806
   every 1 to 2 do {
      i := i + 1
      write(i)
   }
end
EOF
compile over.qnt
want "over: expanded" "$(count over.c 'RtAddOvf\([^,]* /\* i \*/\.vword\.integr')" 1
$Q -s -fd -r "$R" over.qnt >cout.txt 2>&1 || { fail "over: build"; head cout.txt; }
./over >out.txt 2>err.txt
want "over: status" $? 1
want "over: output" "$(cat out.txt)" 9223372036854775807
want "over: error" "$(cat err.txt)" "
Run-time error 203
File over.qnt; Line 4
integer overflow
Traceback:
   main()
   {9223372036854775807 + 1} from line 4 in over.qnt"
# Integers that may grow large are the library's to add.
compile -fl over.qnt
want "over -fl: called" "$(count over.c "$(call_of plus)")" 1
$Q -s -fl -r "$R" over.qnt >cout.txt 2>&1 || { fail "over -fl: build"; head cout.txt; }
want "over -fl: output" "$(./over 2>&1)" "9223372036854775807
9223372036854775808"

# At the edges of the machine integers every form either gives the exact
# result or leaves for the library, which says 203 without -fl.
cat >edge.qnt <<'EOF'
procedure main(a)
   local i, m, x, y, z, w, v, u
   i := 9223372036854775807
   m := -i - 1
   case a[1] of {
      "0": {
         x := i - 1; y := m + 1; z := -i; w := (i / 2) * 2; v := m / 1; u := m % -1
         write(x, " ", y, " ", z, " ", w, " ", v, " ", u)
      }
      "1": x := i + 1
      "2": x := m - 1
      "3": x := i * 2
      "4": x := -m
      "5": x := m / -1
      "6": x := m * -1
   }
end
EOF
compile edge.qnt
for f in RtAddOvf RtSubOvf RtMulOvf RtNegOvf; do
    [ "$(count edge.c "$f")" -ge 1 ] || fail "edge: no $f"
done
$Q -s -r "$R" edge.qnt >cout.txt 2>&1 || { fail "edge: build"; head cout.txt; }
want "edge: exact" "$(./edge 0 2>&1)" \
    "9223372036854775806 -9223372036854775807 -9223372036854775807 9223372036854775806 -9223372036854775808 0"
for k in 1 2 3 4 5 6; do
    ./edge $k >out.txt 2>err.txt
    want "edge $k: status" $? 1
    want "edge $k: error" "$(sed -n 2p err.txt)" "Run-time error 203"
done

# ---- A failed operand conversion ----------------------------------------------

# The library raises the error: its number, its offending value, and the
# traceback's offending expression.  Under -fe the failure goes on to the
# failure target.
cat >conv.qnt <<'EOF'
procedure main()
   x := &null
   every 1 to 2 do {
      y := x + 1
      write(y)
      x := 1
   }
end
EOF
compile conv.qnt
want "conv: one test" "$(count conv.c '/\* x \*/\)\.dword == D_Integer\)')" 1
$Q -s -fd -r "$R" conv.qnt >cout.txt 2>&1 || { fail "conv: build"; head cout.txt; }
./conv >out.txt 2>err.txt
want "conv: status" $? 1
want "conv: error" "$(cat err.txt)" "
Run-time error 102
File conv.qnt; Line 4
numeric expected
offending value: &null
Traceback:
   main()
   {&null + 1} from line 4 in conv.qnt"
cat >convfe.qnt <<'EOF'
procedure main()
   &error := -1
   x := &null
   every 1 to 2 do {
      (y := x + 1) | write("failed: ", &errornumber, " ", image(&errorvalue))
      write(\y)
      x := 1
   }
end
EOF
compile -fe convfe.qnt
want "conv -fe: failure transfer" \
    "$(grep -A2 -E 'O[0-9a-z]{2}x_plus\(.*\) != A_Resume\)' convfe.c | sed -n 3p | grep -cE '^   goto L[0-9]+ /\* alt \*/;$')" 1
$Q -s -fe -r "$R" convfe.qnt >cout.txt 2>&1 || { fail "conv -fe: build"; head cout.txt; }
want "conv -fe: output" "$(./convfe 2>&1)" "failed: 102 &null
2"

if [ $fails -gt 0 ]; then
    echo "$fails failures"
    exit 1
fi
echo "all passed"
