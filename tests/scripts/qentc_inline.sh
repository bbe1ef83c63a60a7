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

# A string subscripted by an integer: the character, or a substring
# variable of the variable that holds it, by the library's routine.
cat >ssubsc.qnt <<'EOF'
procedure main()
   local s, i
   s := "abc"
   i := 2
   x := s[i]
   s[i + 1] := "C"
   write(x, " ", s, " ", s[4] | "none")
end
EOF
compile ssubsc.qnt
want "ssubsc: character by the routine" "$(count ssubsc.c 'vqrt_string_subscript\(')" 3
$Q -s -r "$R" ssubsc.qnt >cout.txt 2>&1 || { fail "ssubsc: build"; head cout.txt; }
want "ssubsc: output" "$(./ssubsc)" "b abC none"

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
want "conv -fe: operation recorded, then the error, then the failure" \
    "$(grep -B1 -A1 -F 'err_msg(102, &(r_f.t.d[0] /* x */));' convfe.c | sed -E 's/^   O[0-9a-z]{2}e_/   Oe_/; s/[0-9]+/N/g')" \
"   Oe_plus(&r_f.t.d[N] /* x */, &((struct descrip){D_Integer, {.integr = NL}}));
   err_msg(N, &(r_f.t.d[N] /* x */));
   goto LN /* alt */;"
$Q -s -fe -r "$R" convfe.qnt >cout.txt 2>&1 || { fail "conv -fe: build"; head cout.txt; }
want "conv -fe: output" "$(./convfe 2>&1)" "failed: 102 &null
2"

# ---- An error the body raises itself -------------------------------------------

# A zero step: the body names the operation for the traceback and raises
# 211 with the step as the offending value, as the library does.  Under
# -fe the failure target follows; without, nothing does.
cat >step.qnt <<'EOF'
procedure main()
   k := 0
   if *&date > 0 then &error := -1
   if i := 1 to 3 by k then write(i) else write("failed ", &errornumber, " ", image(&errorvalue))
   every write(1 to 3 by k)
end
EOF
compile step.qnt
want "step: called" "$(count step.c "$(call_of toby)")" 0
want "step: error, then no code" \
    "$(grep -A1 -F 'err_msg(211, ' step.c | sed -E 's/^   O[0-9a-z]{2}e_/   Oe_/; s/[0-9]+/N/g')" \
"   err_msg(N, &(r_f.t.d[N]));
LN: ; /* bound */
--
   err_msg(N, &(r_f.t.d[N]));
LN: ; /* bound */"
compile -fe step.qnt
want "step -fe: error, then the failure" \
    "$(grep -B1 -A1 -F 'err_msg(211, ' step.c | sed -E 's/^   O[0-9a-z]{2}e_/   Oe_/; s/[0-9]+/N/g')" \
"   Oe_toby(&((struct descrip){D_Integer, {.integr = NL}}), &((struct descrip){D_Integer, {.integr = NL}}), &r_f.t.d[N] /* k */);
   err_msg(N, &(r_f.t.d[N]));
   goto LN /* else */;
--
   Oe_toby(&((struct descrip){D_Integer, {.integr = NL}}), &((struct descrip){D_Integer, {.integr = NL}}), &r_f.t.d[N] /* k */);
   err_msg(N, &(r_f.t.d[N]));
LN: ; /* bound */"
$Q -s -fd -r "$R" step.qnt >cout.txt 2>&1 || { fail "step: build"; head cout.txt; }
./step >out.txt 2>err.txt
want "step: status" $? 1
want "step: error" "$(cat out.txt err.txt)" "
Run-time error 211
File step.qnt; Line 4
by value equal to zero
offending value: 0
Traceback:
   main()
   {1 to 3 by 0} from line 4 in step.qnt"
$Q -s -fe -r "$R" step.qnt >cout.txt 2>&1 || { fail "step -fe: build"; head cout.txt; }
want "step -fe: output" "$(./step 2>&1)" "failed 211 0"

# ---- A defaulted argument ----------------------------------------------------------

# exit() can only have the null value: its default is the status, assigned
# with no test.  A status that may be a string is converted at run time,
# and one that fails is the library's error.
cat >status.qnt <<'EOF'
procedure main(a)
   write("before")
   if *a = 0 then exit()
   if a[1] == "3" then exit(3)
   exit(a[1])
end
EOF
compile status.qnt
want "status: called" "$(count status.c 'F[0-9a-z]{2}_exit\(')" 0
want "status: the default's assignment, then the routine" \
    "$(grep -B1 -F 'vqrt_exit(' status.c | sed -E 's/[0-9]+/N/g')" \
"   (r_f.iN = N , N);
   vqrt_exit(r_f.iN); 
--
   Poll();
   vqrt_exit(((word)NL)); 
--
LN: ; /* then: exit */
   vqrt_exit(r_f.iN); "
$Q -s -fd -r "$R" status.qnt >cout.txt 2>&1 || { fail "status: build"; head cout.txt; }
for case in ":0" "3:3" "4:4" "04:4"; do
    a=${case%:*}
    ./status $a >out.txt 2>&1
    want "status $a" "$? $(cat out.txt)" "${case#*:} before"
done
./status x >out.txt 2>err.txt
want "status x" "$? $(cat out.txt err.txt)" "1 before

Run-time error 101
File status.qnt; Line 5
integer expected or out of range
offending value: \"x\"
Traceback:
   main(list_1 = [\"x\"])
   exit(\"x\") from line 5 in status.qnt"

# ---- Defaulted integers, and an error without an offending value -------------------

# seq() has only null arguments: each is its default, assigned with no
# test.  The step that leaves the machine integers is 203, which names no
# value; under -fe the failure target follows it.
cat >seq.qnt <<'EOF'
procedure main()
   if *&date > 0 then &error := -1
   i := 9223372036854775806
   if (x := seq(i)) & x < 0 then write(x) else write("failed ", &errornumber)
   every writes(seq() \ 2, " ")
   write()
end
EOF
compile seq.qnt
want "seq: called" "$(count seq.c 'F[0-9a-z]{2}_seq\(')" 0
want "seq: the defaults" "$(grep -A2 -E '^   F[0-9a-z]{2}e_seq\(&r_f\.t\.d\[[0-9]+\], ' seq.c | sed -n 2,3p | sed -E 's/[0-9]+/N/g')" \
"   (r_f.iN = N , N);
   (r_f.iN = N , N);"
want "seq: overflow, then no code" "$(grep -A1 -F 'err_msg(203, NULL);' seq.c | sed -E 's/[0-9]+/N/g')" \
"   err_msg(N, NULL);
LN: ; /* bound */
--
   err_msg(N, NULL);
LN: ; /* limit */"
compile -fe seq.qnt
want "seq -fe: overflow, then the failure" \
    "$(grep -B1 -A1 -F 'err_msg(203, NULL);' seq.c | sed -E 's/^   F[0-9a-z]{2}e_/   Fe_/; s/[0-9]+/N/g')" \
"   Fe_seq(&r_f.t.d[N] /* i */, &r_f.t.d[N]);
   err_msg(N, NULL);
   goto LN /* else */;
--
   Fe_seq(&r_f.t.d[N], &r_f.t.d[N]);
   err_msg(N, NULL);
   goto LN /* bound */;"
$Q -s -fe -r "$R" seq.qnt >cout.txt 2>&1 || { fail "seq -fe: build"; head cout.txt; }
want "seq -fe: output" "$(./seq 2>&1)" "failed 203
1 2 "
# Without -fe each error ends the program with the library's report.
cat >seqerr.qnt <<'EOF'
procedure main(a)
   k := 0
   if a[1] == "z" then every write(seq(1, k))
   if a[1] == "o" then every write(seq(9223372036854775807))
   if a[1] == "s" then every write(seq(, "x"))
end
EOF
$Q -s -fd -r "$R" seqerr.qnt >cout.txt 2>&1 || { fail "seqerr: build"; head cout.txt; }
for case in "z:211:0:seq(1,0) from line 3" "o:203::seq(9223372036854775807,&null) from line 4" \
            's:101:"x":seq(&null,"x") from line 5'; do
    IFS=: read -r a n v tb <<<"$case"
    ./seqerr $a >out.txt 2>err.txt
    want "seqerr $a: status" $? 1
    want "seqerr $a: number" "$(sed -n 2p err.txt)" "Run-time error $n"
    want "seqerr $a: value" "$(grep '^offending value' err.txt)" "${v:+offending value: $v}"
    want "seqerr $a: traceback" "$(tail -1 err.txt)" "   $tb in seqerr.qnt"
done

# ---- Literal operands, conjunction, stores into packed lists -------------------

# An integer literal that an expanded body only reads is the C constant;
# only the library's path gets a descriptor of it, made on the spot.
cat >lit.qnt <<'EOF'
procedure main()
   local i, n, d, c
   n := 0
   every i := 1 to 10 do
      if i % 3 = 0 then n := n + 2
   d := n - 9223372036854775807
   c := (n < 7) | "no"
   write(n, " ", d, " ", c)
end
EOF
compile lit.qnt
want "lit: constants" "$(grep -oE '\(\(word\)[0-9]+L\)' lit.c | LC_ALL=C sort -u | tr '\n' ' ')" \
    "((word)0L) ((word)10L) ((word)1L) ((word)2L) ((word)3L) ((word)7L) ((word)9223372036854775807L) "
want "lit: no descriptor made for them" "$(count lit.c 'vword\.integr = [0-9]+;$')" 1
want "lit: the library's operand" "$(count lit.c 'O[0-9a-z]{2}x_plus\(&r_f\.t\.d\[[0-9]+\] /\* n \*/, &\(\(struct descrip\)\{D_Integer, \{\.integr = 2L\}\}\)')" 1
$Q -s -r "$R" lit.qnt >cout.txt 2>&1 || { fail "lit: build"; head cout.txt; }
want "lit: output" "$(./lit)" "6 -9223372036854775801 7"

# x & y is y itself, a variable when y is one, with no call; x still runs
# first and may fail.
cat >conj.qnt <<'EOF'
procedure main()
   local L, y, a, b, c, d
   L := [1, &null, 3]
   y := 5
   a := (1 & 2)
   b := (L[1] & y)
   c := (\L[2] & 3) | "failed"
   d := (/L[2] & L[3]) + 1
   (L[1] & y) := 6
   write(a, " ", b, " ", c, " ", d, " ", y)
end
EOF
compile conj.qnt
want "conj: calls" "$(count conj.c 'O[0-9a-z]{2}_conj\(')" 0
compile -ne conj.qnt
want "conj -ne: calls" "$(count conj.c 'O[0-9a-z]{2}_conj\(')" 5
for o in "" -ne; do
    $Q -s $o -r "$R" conj.qnt >cout.txt 2>&1 || { fail "conj $o: build"; head cout.txt; }
    want "conj $o: output" "$(./conj 2>&1)" "2 5 failed 4 6"
done

# An integer stored into a list of integers kept packed is written into
# the array in line while the list still owns it unchanged; a list changed
# between the subscript and the store, and any other value, are the
# library's.  A body's own temporaries are as many as it declares.
cat >packed.qnt <<'EOF'
procedure main()
   local A, B, C, D, i
   A := list(3, 0)
   every i := 1 to 3 do A[i] := i * 10
   A[1] := (pop(A), 5)
   every writes(image(!A), " "); write(*A)
   B := list(3, 0)
   B[3] := (put(B, 1), 6)
   every writes(image(!B), " "); write(*B)
   C := list(3, 0)
   C[2] := (C[1] := "s", 4)
   every writes(image(!C), " "); write(*C)
   D := list(2, 0)
   D[2] := (push(D, 8), 7)
   D[1] := 2.5
   every writes(image(!D), " "); write(*D)
end
EOF
compile packed.qnt
want "packed: stores in line" "$(count packed.c 'RtPlainStore\(')" 7
want "packed: no string temporaries" "$(count packed.c '= emptystr;')" 0
$Q -s -r "$R" packed.qnt >cout.txt 2>&1 || { fail "packed: build"; head cout.txt; }
want "packed: output" "$(./packed)" "$(printf '%s\n' '5 30 2' '0 0 6 1 4' '"s" 4 0 3' '2.5 7 0 3')"

# ---- Keywords ------------------------------------------------------------------------

cat >kw.qnt <<'EOF'
procedure main()
   c := &digits ++ &lcase ++ &ucase ++ &letters ++ &cset ++ &ascii
   "abc" ? { move(1); p := &pos; s := &subject }
   r := &pi
   write(*c, " ", p, " ", s, " ", r)
end
EOF
compile kw.qnt
want "kw: called" "$(count kw.c 'K[0-9a-z]{2}_')" 0
want "kw: the machine's csets" "$(grep -oE 'vqrt_k_[a-z]+' kw.c | tr '\n' ' ')" \
    "vqrt_k_digits vqrt_k_lcase vqrt_k_ucase vqrt_k_letters vqrt_k_cset vqrt_k_ascii "
want "kw: the variables" "$(grep -cE '\.vword\.descptr = \(dptr\)&k_(pos|subject) ;$' kw.c)" 2
want "kw: a real" "$(grep -cF '.vword.realval = (double)(3.141592653589793 );' kw.c)" 1
$Q -s -r "$R" kw.qnt >cout.txt 2>&1 || { fail "kw: build"; head cout.txt; }
want "kw: output" "$(./kw)" "256 2 abc 3.141592653589793"

# ---- Subscripts selected by the value's type ------------------------------------

# The value's possible types pick the arms: a value that can only be a
# list gets the list arm with no test of its type; one that is a list or
# a string tests once and has both arms; one that may be anything else
# too (a table here) is the library's call.  The index is checked in each
# arm, since an integer in the type facts may be a variable's value.
cat >tsub.qnt <<'EOF'
procedure main()
   local L, S, T, i
   L := [10, 20, 30]
   i := 2
   write(L[i])
   S := if i > 1 then [7, 8] else "ab"
   write(S[i])
   S := "xyz"
   write(S[i])
   T := if i > 1 then table(5) else if i > 0 then [1] else "s"
   write(T[i])
end
EOF
compile tsub.qnt
# The list-or-string test of the first S[i]; the second knows a string.
# S is a local, never a trapped variable: its value is read by the plain form.
list_test='\(DerefPlain\(&\(r_f\.t\.d\[[0-9]+\]( /\* S \*/)?\), &\(r_f\.t\.d\[[0-9]+\]\)\), \(\(r_f\.t\.d\[[0-9]+\]\)\.dword == D_List\)\)'
want "tsub: one test" "$(count tsub.c "$list_test")" 1
want "tsub: no other type test" "$(count tsub.c 'Qual\(|== D_Table')" 0
want "tsub: list arms" "$(count tsub.c 'RtListSubsc\(')" 2
want "tsub: string arms" "$(count tsub.c 'vqrt_string_subscript\(')" 2
want "tsub: table call" "$(count tsub.c "$(call_of subsc)")" 1
$Q -s -r "$R" tsub.qnt >cout.txt 2>&1 || { fail "tsub: build"; head cout.txt; }
want "tsub: output" "$(./tsub | tr '\n' ' ')" "20 8 y 5 "

# A tree of lists whose leaves are null: an element of a list is only what
# its lists hold, never a string, so the node is a list or null and each
# subscript tests for a list once; the null arm is the library's, with its
# error.
cat >tnull.qnt <<'EOF'
procedure depth(t)
   if /t[1] then return 1
   return 1 + depth(t[1])
end
procedure main()
   write(depth([[[&null]]]))
   write(depth(&null))
end
EOF
compile tnull.qnt
want "tnull: one test each" "$(count tnull.c '\.dword == D_List\)\)\)$')" 2
want "tnull: list arms" "$(count tnull.c 'RtListSubsc\(')" 2
want "tnull: no string arm" "$(count tnull.c 'vqrt_string_subscript\(')" 0
want "tnull: no general call" "$(count tnull.c "$(call_of subsc)")" 0
$Q -s -r "$R" tnull.qnt >cout.txt 2>&1 || { fail "tnull: build"; head cout.txt; }
./tnull >tnull.out 2>tnull.err
want "tnull: status" "$?" 1
want "tnull: output" "$(cat tnull.out)" 3
want "tnull: error" "$(grep -E '^(Run-time error|invalid|offending)' tnull.err | tr '\n' '|')" \
    "Run-time error 114|invalid type to subscript operation|offending value: &null|"

# An alternative after an assignment that cannot fail is never reached:
# its operand holds no value, so no test of the body has an answer, and
# the operation is the library's call, with its operand.
cat >unreached.qnt <<'EOF'
procedure main()
   local a, b, c, t
   b := 12; c := 19; t := "a"
   a := ((c + b) | *t)
   write(a)
end
EOF
compile unreached.qnt
want "unreached: size called" "$(count unreached.c "$(call_of size)")" 1
$Q -s -r "$R" unreached.qnt >cout.txt 2>&1 || { fail "unreached: build"; head cout.txt; }
want "unreached: output" "$(./unreached)" 31

# A body that reads its argument's value itself takes the form the
# argument's kinds allow: the general one for a table element (a trapped
# variable that the table's default answers), the plain one for a local.
cat >tderef.qnt <<'EOF'
procedure main()
   local T, s
   T := table(0)
   s := "ab"
   write(if /T["k"] then "null" else "T[k] = " || T["k"])
   write(if \s then "s set" else "null")
end
EOF
compile tderef.qnt
want "tderef: table element by the general form" "$(count tderef.c 'DerefAny\(&r_f\.t\.d\[[0-9]+\], &r_v\)')" 1
want "tderef: local by the plain form" "$(count tderef.c 'DerefPlain\(&r_f\.t\.d\[[0-9]+\]( /\* s \*/)?, &r_v\)')" 1
$Q -s -r "$R" tderef.qnt >cout.txt 2>&1 || { fail "tderef: build"; head cout.txt; }
want "tderef: output" "$(./tderef | tr '\n' ' ')" "T[k] = 0 s set "

# A list known to be one, by an integer: the list arm alone.
cat >tsub1.qnt <<'EOF'
procedure main()
   local L
   L := [1, 2, 3]
   write(L[2])
end
EOF
compile tsub1.qnt
want "tsub1: list arm" "$(count tsub1.c 'RtListSubsc\(')" 1
want "tsub1: no type test" "$(count tsub1.c 'D_List|Qual\(|vqrt_string_subscript')" 0
compile -ne tsub1.qnt
want "tsub1 -ne: call" "$(count tsub1.c "$(call_of subsc)")" 1

if [ $fails -gt 0 ]; then
    echo "$fails failures"
    exit 1
fi
echo "all passed"
