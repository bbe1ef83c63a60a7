#!/usr/bin/env bash
# End-to-end tests of the compiler's type inference: its progress lines at
# -v 2 and -v 3, the programs it leaves alone (spawn, -nt), the procedures
# it finds unreachable, and the run-time tests the generated C drops because
# of what it found.  The same programs are compiled with -nt too, where
# every test stays, so a check that could not fail shows up here.
#
#   qentc_types.sh BINDIR SRCDIR
set -u
bindir=$(cd "$1" && pwd)
Q=$bindir/qentc
R=$(cd "$bindir/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vqctypes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=86400
unset DBLIST LPATH
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# check NAME EXPECTED-STDERR CMD...: status 0 and exactly that standard error.
check() {
    local name=$1 want=$2
    shift 2
    "$@" >out.txt 2>err.txt
    local st=$?
    if [ "$st" != 0 ] || [ "$(cat err.txt)" != "$want" ]; then
        fail "$name: status $st"
        diff <(echo "$want") err.txt | head -20
    fi
}

# main calls p; q calls r but nobody calls q; v is only ever a value.
cat >reach.qnt <<'EOF'
procedure main()
   p()
   x := v
end
procedure p()
end
procedure q()
   r()
end
procedure r()
end
procedure v()
end
EOF

# ---- Progress lines ---------------------------------------------------------

check v2-dots 'Translating to C:
reach.qnt:
type inferencing: ...
No errors; no warnings' $Q -v 2 -c -r "$R" reach.qnt
check v3-counts 'Translating to C:
reach.qnt:
type inferencing: 8, 2, 0
No errors; no warnings' $Q -v 3 -c -r "$R" reach.qnt
check v1-quiet 'Translating to C:
reach.qnt:
No errors; no warnings' $Q -c -r "$R" reach.qnt
check nt-no-line 'Translating to C:
reach.qnt:
No errors; no warnings' $Q -v 2 -nt -c -r "$R" reach.qnt

cat >spawn.qnt <<'EOF'
procedure main()
   p()
end
procedure p()
   spawn
end
procedure q()
end
EOF
check spawn-off 'Translating to C:
spawn.qnt:
spawn() or trap() is used: type inference is off
No errors; no warnings' $Q -v 2 -c -r "$R" spawn.qnt
grep -q '^ \* 0 of 3 functions are unreachable\.$' spawn.c || fail "spawn: procedures found unreachable"

# ---- Unreachable procedures ---------------------------------------------------

unreach() { sed -n '/^ \* unreachable functions:$/,/^ \*\/$/p' "$1"; }
$Q -s -c -r "$R" reach.qnt || fail "reach: compile"
want=' * unreachable functions:
 *
 *    v
 *    r
 *    q
 *
 * 3 of 5 functions are unreachable.
 */'
[ "$(unreach reach.c)" = "$want" ] || { fail "reach: comment"; unreach reach.c; }
# A procedure used as a value keeps its block, and calling it stops the
# program; one that is not a value has no function at all.
grep -q 'syserr("procedure v was called, but qentc found no call of it")' reach.c || fail "reach: no stub for v"
grep -q 'procedure q was called' reach.c && fail "reach: stub for q"
# The C of a program with procedures left out builds without a warning.
cat >statics.qnt <<'EOF'
procedure main()
   p()
end
procedure p()
   static s
   initial s := 1
   write(s)
end
procedure q(a)
   static t
   r(a)
end
procedure r(x)
   write(x)
end
EOF
$Q -s -p -Werror -r "$R" statics.qnt >cout.txt 2>&1 || { fail "statics: build"; head cout.txt; }
[ "$(./statics 2>&1)" = 1 ] || fail "statics: output"
$Q -s -nt -c -r "$R" reach.qnt || fail "reach -nt: compile"
grep -q '^ \* 0 of 5 functions are unreachable\.$' reach.c || fail "reach -nt: procedures found unreachable"
grep -q 'qentc found no call' reach.c && fail "reach -nt: a stub"

# ---- What the generated C leaves out -----------------------------------------

cat >facts.qnt <<'EOF'
procedure main()
   s := "text"
   s ? write(move(2))
   every write(|1 \ 3)
   write(twice(2))
end
procedure twice(n)
   return n * 2
end
EOF
$Q -s -c -r "$R" facts.qnt || fail "facts: compile"
for t in '&subject is string' 'limit is int' 'retderef'; do
    grep -qF "$t" facts.c && fail "facts: the C still has \"$t\""
done
$Q -s -nt -c -r "$R" facts.qnt || fail "facts -nt: compile"
for t in '&subject is string' 'limit is int' 'retderef'; do
    grep -qF "$t" facts.c || fail "facts -nt: the C lacks \"$t\""
done
# And the program still does what it says, both ways.
for o in "" -nt; do
    $Q -s $o -r "$R" facts.qnt >cout.txt 2>&1 || { fail "facts $o: build"; head cout.txt; continue; }
    [ "$(./facts)" = "$(printf 'te\n1\n1\n1\n4')" ] || fail "facts $o: output"
done

# A subject that is a string only since the assignment before the scan
# needs no test; one that the loop's next turn finds an integer keeps it.
cat >flow.qnt <<'EOF'
procedure main()
   s := 1
   write(s)
   s := "text"
   s ? write(move(2))
end
EOF
cat >turns.qnt <<'EOF'
procedure main()
   t := "text"
   every 1 to 2 do {
      t ? write(move(1))
      t := 57
   }
end
EOF
$Q -s -c -r "$R" flow.qnt || fail "flow: compile"
grep -qF '&subject is string' flow.c && fail "flow: the C still tests the subject"
$Q -s -c -r "$R" turns.qnt || fail "turns: compile"
grep -qF '&subject is string' turns.c || fail "turns: the C does not test the subject"
for o in "" -nt; do
    $Q -s $o -r "$R" flow.qnt >cout.txt 2>&1 || { fail "flow $o: build"; head cout.txt; continue; }
    [ "$(./flow)" = "$(printf '1\nte')" ] || fail "flow $o: output"
    $Q -s $o -r "$R" turns.qnt >cout.txt 2>&1 || { fail "turns $o: build"; head cout.txt; continue; }
    [ "$(./turns)" = "$(printf 't\n5')" ] || fail "turns $o: output"
done

# A field of a value that is always something else than a record is the
# run-time error, not a look into a record that is not there.
cat >notrec.qnt <<'EOF'
record R(f)
procedure main()
   x := create 1
   write(x.f)
end
EOF
for o in "" -nt; do
    $Q -s $o -r "$R" notrec.qnt >cout.txt 2>&1 || { fail "notrec $o: build"; head cout.txt; continue; }
    ./notrec >out.txt 2>err.txt
    st=$?
    { [ $st = 1 ] && grep -qx 'record expected' err.txt; } || { fail "notrec $o: status $st"; head -3 err.txt; }
done

# A field that only ever holds strings is a subject that needs no test.
cat >fields.qnt <<'EOF'
record R(a, b)
procedure main()
   r := R("text", 1)
   r.a ? write(move(2))
   r.b +:= 1
   write(r.b)
end
EOF
$Q -s -c -r "$R" fields.qnt || fail "fields: compile"
grep -qF '&subject is string' fields.c && fail "fields: the C still tests the subject"
for o in "" -nt; do
    $Q -s $o -r "$R" fields.qnt >cout.txt 2>&1 || { fail "fields $o: build"; head cout.txt; continue; }
    [ "$(./fields)" = "$(printf 'te\n2')" ] || fail "fields $o: output"
done

# A parameter given a value that a default always supplies, a global main
# sets before it calls anything, and the elements of a list made of
# integers are integers: every "+" is in line, without a conversion.
cat >sites.qnt <<'EOF'
global N
procedure main(args)
   N := integer(args[1]) | 10
   n := integer(args[2]) | 3
   L := list(3, 2)
   C := list(2)
   C[1] := "x"
   write(add(n), " ", sum(L), " ", *C)
end
procedure add(n)
   return n + N
end
procedure sum(L)
   s := 0
   every s := s + !L
   return s
end
EOF
$Q -s -c -r "$R" sites.qnt || fail "sites: compile"
grep -qE '_plus\(2,|converted: plus' sites.c && fail "sites: the C still calls or converts for \"+\""
$Q -s -nt -c -r "$R" sites.qnt || fail "sites -nt: compile"
grep -qE '_plus\(2,|converted: plus' sites.c || fail "sites -nt: the C has no general \"+\""
for o in "" -nt; do
    $Q -s $o -r "$R" sites.qnt >cout.txt 2>&1 || { fail "sites $o: build"; head cout.txt; continue; }
    [ "$(./sites; ./sites 1 2)" = "$(printf '13 6 2\n3 6 2')" ] || fail "sites $o: output"
done

# Arithmetic and list() always give a value or raise an error, so globals
# main fills with lists made from them, ahead of any call, are only lists
# where a procedure subscripts them: no type test of theirs is left.  Under
# error conversion an error fails the assignment instead, so the tests
# stay, and the errors of those operations (and of the other operations
# described so: size, concatenation, cset and set operations) fail the
# expression.
cat >glists.qnt <<'EOF'
global N, cols, up
procedure main(args)
   N := integer(args[1]) | 4
   cols := list(N)
   up := list(2 * N - 1, 0)
   write(place(1), " ", *cols, " ", *up)
end
procedure place(c)
   cols[c] := 1
   up[c + 1] +:= 2
   return cols[c] + up[2]
end
EOF
$Q -s -c -r "$R" glists.qnt || fail "glists: compile"
grep -qF 'dword == D_List' glists.c && fail "glists: the C still tests for a list"
$Q -s -c -fe -r "$R" glists.qnt || fail "glists -fe: compile"
grep -qF 'dword == D_List' glists.c || fail "glists -fe: the C takes the lists for granted"
for o in "" -fe -nt; do
    $Q -s $o -r "$R" glists.qnt >cout.txt 2>&1 || { fail "glists $o: build"; head cout.txt; continue; }
    [ "$(./glists)" = "3 4 7" ] || fail "glists $o: output"
done
cat >gerrs.qnt <<'EOF'
procedure main()
   &error := -1
   write(image(list(-1)) | ("list(-1) failed with " || &errornumber))
   write(image(1 / 0) | ("1 / 0 failed with " || &errornumber))
   write(image(-"x") | ("-\"x\" failed with " || &errornumber))
   write(image(*&null) | ("*&null failed with " || &errornumber))
   write(image("a" || []) | ("\"a\" || [] failed with " || &errornumber))
   write(image(~[]) | ("~[] failed with " || &errornumber))
   write(image(set() ++ 1) | ("set() ++ 1 failed with " || &errornumber))
end
EOF
$Q -s -fe -r "$R" gerrs.qnt >cout.txt 2>&1 || { fail "gerrs: build"; head cout.txt; }
[ "$(./gerrs)" = "$(printf '%s\n' 'list(-1) failed with 205' '1 / 0 failed with 201' '-"x" failed with 102' \
    '*&null failed with 112' '"a" || [] failed with 103' '~[] failed with 104' 'set() ++ 1 failed with 120')" ] ||
    fail "gerrs: output"

if [ $fails -gt 0 ]; then
    echo "$fails failures"
    exit 1
fi
echo "all passed"
