#!/usr/bin/env bash
# The compiler's C build and run, driven through a stand-in C compiler (-C)
# that records the words it was given, one per line, and links a small fixed
# program: so the command's words, the files a build makes and removes, the
# failure paths and -x are checked apart from what the generated C holds.
#
#   qentc_build.sh BINDIR SRCDIR
set -u
bindir=$(cd "$1" && pwd)
Q=$bindir/qentc
R=$(cd "$bindir/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vqcbuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=86400 TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/run"
cd "$work/run"
unset DBLIST LPATH
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# The stand-in compiler: its words go to $work/cc.args, the C file's
# directory listing to $work/cc.dir; the program it links prints "hello"
# and then its arguments, one per line.
cat >"$work/fakecc" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$CC_LOG/cc.args"
out= cfile= prev=
for a in "$@"; do
    [ "$prev" = -o ] && out=$a
    case $a in *.c) cfile=$a ;; esac
    prev=$a
done
ls "$(dirname "$cfile")" >"$CC_LOG/cc.dir"
printf '#include <stdio.h>\nint main(int c, char **v) { puts("hello"); for (int i = 1; i < c; i++) puts(v[i]); return 0; }\n' |
    gcc -x c -o "$out" -
EOF
chmod +x "$work/fakecc"
export CC_LOG=$work
CC=$work/fakecc

printf 'procedure main()\n   write("hello")\nend\n' >hello.qnt

# listing: the current directory's files, sorted, on one line.
listing() { ls -A | sort | tr '\n' ' '; }
no_temp_left() { [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: left in TMPDIR: $(ls -A "$TMPDIR")"; }

# ---- An ordinary build ----------------------------------------------------

$Q -s -C "$CC" hello.qnt >out.txt 2>err.txt
st=$?
rm -f out.txt err.txt
[ $st = 0 ] || fail "ordinary build: status $st"
[ "$(listing)" = "hello hello.qnt " ] || fail "ordinary build: directory holds $(listing)"
[ "$(./hello)" = hello ] || fail "ordinary build: the program does not run"
no_temp_left "ordinary build"
# The C file and its header were written together into a directory of
# their own, and the executable was stripped.
[ "$(cat "$work/cc.dir")" = "$(printf 'hello.c\nhello.h')" ] || fail "C files' directory: $(cat "$work/cc.dir")"
grep -qx "$TMPDIR/qentc\.[A-Za-z0-9]\{6\}/hello\.c" "$work/cc.args" || fail "C file not in a temporary directory"
file hello | grep -q 'not stripped' && fail "ordinary build: not stripped"
rm hello

# The words: the fixed flags, the run time's include directory, -o, the C
# file, then rt.a and the libraries after it.
$Q -s -C "$CC -O3" -nO -p "-DA='x y'" -p -DB hello.qnt >out.txt 2>err.txt
[ "$(cat out.txt)" = "opt-hc-opts: 0" ] || fail "-nO: stdout $(cat out.txt)"
[ "$(cat err.txt)" = 'warning: option "-nO" unsupported on this platform.' ] || fail "-nO: stderr $(cat err.txt)"
sed -n '1,14p' "$work/cc.args" | tr '\n' ' ' >words.txt
[ "$(cat words.txt)" = "-std=c11 -m64 -fno-omit-frame-pointer -fno-strict-aliasing -Wall -Wextra -Wno-unused-value -Wno-return-type -Wno-unused-variable -Wno-unused-but-set-variable -Wno-unused-parameter -Wno-unused-but-set-parameter -Wno-unused-function -Wno-missing-field-initializers " ] ||
    fail "flags: $(cat words.txt)"
sed -n '15,20p' "$work/cc.args" | sed "s|^$TMPDIR/qentc\.......|TMP|" | tr '\n' ' ' >words.txt
[ "$(cat words.txt)" = "-DA=x y -DB -I$R/rt/include -o hello TMP/hello.c " ] || fail "words: $(cat words.txt)"
grep -qx "$R/rt/lib/rt.a" "$work/cc.args" || fail "rt.a not linked"
rm -f hello out.txt err.txt words.txt

# -g and a -p word -g both keep the symbols.
for opt in -g "-p -g"; do
    $Q -s -C "$CC" $opt hello.qnt 2>err.txt || fail "$opt: $(cat err.txt)"
    file hello | grep -q 'not stripped' || fail "$opt: stripped"
    grep -qx -- -g "$work/cc.args" || fail "$opt: no -g for the compiler"
    rm -f hello err.txt
done

# -v 3 prints the command as one line that reads back as the same words.
$Q -v 3 -C "$CC" -p "-DQ=\"it's\"" -o "a b" hello.qnt >out.txt 2>/dev/null
[ "$(wc -l <out.txt)" = 1 ] || fail "-v 3: $(cat out.txt)"
grep -q -- "-o 'a b' " out.txt && grep -q -- ' "-DQ=it'"'"'s" ' out.txt || fail "-v 3 quoting: $(cat out.txt)"
rm -f "a b" out.txt

# A source whose name holds a quote, a blank and a semicolon is one word
# throughout: nothing runs but the compiler, and the program is built.
printf 'procedure main()\n   write("hello")\nend\n' >"it's a;test.qnt"
$Q -s -C "$CC" "it's a;test.qnt" -x 2>err.txt >out.txt
[ "$(cat out.txt)" = hello ] || fail "odd name: stdout $(cat out.txt) $(cat err.txt)"
grep -qx "it's a;test" "$work/cc.args" || fail "odd name: -o word"
rm -f out.txt err.txt
[ "$(listing)" = "hello.qnt it's a;test it's a;test.qnt " ] || fail "odd name: directory holds $(listing)"
rm -f "it's a;test" "it's a;test.qnt"
no_temp_left "odd name"

# ---- -x ------------------------------------------------------------------

# The progress lines, then the program's output with its arguments; the
# program is the one just built even when PATH holds another of its name.
mkdir decoy
printf '#!/bin/sh\necho decoy\n' >decoy/hello
chmod +x decoy/hello
PATH=$PWD/decoy:$PATH $Q -C "$CC" hello.qnt -x a 'b c' >out.txt 2>err.txt
st=$?
[ "$(cat err.txt)" = "$(printf 'Translating to C:\nhello.qnt:\nNo errors; no warnings\nCompiling and linking C code:\nSucceeded\nExecuting:')" ] ||
    fail "-x: stderr $(cat err.txt)"
[ "$(cat out.txt)" = "$(printf 'hello\na\nb c')" ] || fail "-x: stdout $(cat out.txt)"
[ $st = 0 ] || fail "-x: status $st"
rm -rf decoy hello out.txt err.txt

# -e names the file that receives the progress lines of the run.
$Q -C "$CC" -e log.txt hello.qnt -x >out.txt 2>err.txt
[ "$(cat log.txt 2>/dev/null)" = "" ] && [ "$(tail -1 err.txt)" = "Executing:" ] && [ "$(cat out.txt)" = hello ] ||
    fail "-e: $(cat err.txt)"
$Q -C "$CC" -e /nonexistent/dir/log hello.qnt -x >out.txt 2>err.txt
[ "$(tail -1 err.txt)" = "Unable to redirect &errout" ] && [ "$(cat out.txt)" = hello ] || fail "-e failing: $(cat err.txt)"
rm -f hello log.txt out.txt err.txt

# A program that cannot start.
printf '#!/usr/bin/env bash\nfor a; do [ "$p" = -o ] && touch "$a"; p=$a; done\n' >"$work/touchcc"
chmod +x "$work/touchcc"
$Q -s -g -C "$work/touchcc" hello.qnt -x >out.txt 2>err.txt
st=$?
[ $st = 1 ] && [ "$(cat err.txt)" = "qentc: could not run hello" ] || fail "could not run: $st $(cat err.txt)"
rm -f hello out.txt err.txt

# ---- Failures ----------------------------------------------------------------

# A failing C compiler fails the build and leaves no executable and no C
# files; a user's files of the names a build does not make stay untouched.
echo mine >hello.o
$Q -C false hello.qnt >out.txt 2>err.txt
st=$?
[ $st = 1 ] || fail "-C false: status $st"
[ "$(cat err.txt)" = "$(printf 'Translating to C:\nhello.qnt:\nNo errors; no warnings\nCompiling and linking C code:\n*** C compile and link failed ***')" ] ||
    fail "-C false: stderr $(cat err.txt)"
rm -f out.txt err.txt
[ "$(listing)" = "hello.o hello.qnt " ] || fail "-C false: directory holds $(listing)"
no_temp_left "-C false"
# ... and a compiler that fails before it writes the executable leaves a
# file of that name alone; one that wrote it and then failed has it removed.
echo mine >hello
$Q -s -C false hello.qnt 2>/dev/null
[ "$(cat hello)" = mine ] || fail "-C false removed the user's file"
printf '#!/usr/bin/env bash\nfor a; do [ "$p" = -o ] && echo half >"$a"; p=$a; done\nexit 1\n' >"$work/halfcc"
chmod +x "$work/halfcc"
$Q -s -C "$work/halfcc" hello.qnt 2>/dev/null && fail "halfcc: status 0"
[ -e hello ] && fail "a half-written executable stays"
# A strip that fails (the stand-in writes no object file) fails the build.
$Q -s -C "$work/touchcc" hello.qnt 2>err.txt && fail "failed strip: status 0"
[ -e hello ] && fail "failed strip: executable stays"
grep -qx '\*\*\* C compile and link failed \*\*\*' err.txt || fail "failed strip: $(cat err.txt)"
rm -f err.txt hello.o
# A C compiler that cannot be found.
$Q -s -C /nonexistent/cc hello.qnt 2>err.txt && fail "missing compiler: status 0"
grep -q 'qentc: cannot run /nonexistent/cc' err.txt || fail "missing compiler: $(cat err.txt)"
rm -f err.txt

# Translation errors leave no files behind, in the current directory or in
# the temporary one, with or without -c.
printf 'procedure main()\n   x := \nend\n' >bad.qnt
for opts in "" "-c" "-K"; do
    $Q -s -C "$CC" $opts bad.qnt >/dev/null 2>&1 && fail "translation error $opts: status 0"
    [ "$(listing)" = "bad.qnt hello.qnt " ] || fail "translation error $opts: directory holds $(listing)"
    no_temp_left "translation error $opts"
done
rm bad.qnt

# ---- -c and -K ---------------------------------------------------------------

: >"$work/cc.args"
$Q -s -C "$CC" -c hello.qnt || fail "-c: status $?"
[ -s "$work/cc.args" ] && fail "-c ran the C compiler"
[ "$(listing)" = "hello.c hello.h hello.qnt " ] || fail "-c: directory holds $(listing)"
rm hello.c hello.h
$Q -s -C "$CC" -K hello.qnt || fail "-K: status $?"
[ "$(listing)" = "hello hello.c hello.h hello.qnt " ] || fail "-K: directory holds $(listing)"
grep -qx "hello.c" "$work/cc.args" || fail "-K: C file not in the current directory"
rm hello hello.c
echo 'int x;' >hello.c
$Q -s -C "$CC" -K hello.qnt 2>err.txt && fail "-K foreign C file: status 0"
[ "$(cat err.txt)" = "qentc: hello.c not in qentc format; rename or delete, and rerun" ] || fail "-K marker: $(cat err.txt)"
[ "$(cat hello.c)" = 'int x;' ] || fail "-K marker: the foreign file was changed"
# An ordinary build neither refuses nor touches it.
$Q -s -C "$CC" hello.qnt 2>err.txt || fail "ordinary build beside a foreign C file: $(cat err.txt)"
[ "$(cat hello.c)" = 'int x;' ] || fail "ordinary build changed hello.c"

# ---- With the system C compiler -----------------------------------------

cd "$work" && rm -rf run && mkdir run && cd run
printf 'procedure main()\n   write("hello")\nend\n' >hello.qnt
$Q -p -Werror hello.qnt -x >out.txt 2>err.txt
st=$?
[ "$(cat err.txt)" = "$(printf 'Translating to C:\nhello.qnt:\nNo errors; no warnings\nCompiling and linking C code:\nSucceeded\nExecuting:')" ] ||
    fail "gcc -x: stderr $(cat err.txt)"
[ "$(cat out.txt)" = hello ] && [ $st = 0 ] || fail "gcc -x: status $st, stdout $(cat out.txt)"
rm -f hello out.txt err.txt
$Q -s hello.qnt && [ "$(./hello)" = hello ] || fail "gcc: qentc hello.qnt && ./hello"
[ "$(listing)" = "hello hello.qnt " ] || fail "gcc: directory holds $(listing)"
no_temp_left "gcc"
rm hello

printf 'procedure main()\n   write("odd")\nend\n' >"it's a;test.qnt"
$Q -s "it's a;test.qnt" && [ "$(./"it's a;test")" = odd ] || fail "gcc: odd name"
rm -f "it's a;test" "it's a;test.qnt"
[ "$(listing)" = "hello.qnt " ] || fail "gcc odd name: directory holds $(listing)"

printf 'procedure other()\n   write("x")\nend\n' >nomain.qnt
$Q -s nomain.qnt >out.txt 2>err.txt && fail "no main: status 0"
grep -q 'main procedure missing' err.txt || fail "no main: $(cat err.txt)"
rm -f out.txt err.txt nomain.qnt
[ "$(listing)" = "hello.qnt " ] || fail "no main: directory holds $(listing)"
no_temp_left "no main"

[ $fails = 0 ] && echo "all cases passed"
exit $((fails > 0))
