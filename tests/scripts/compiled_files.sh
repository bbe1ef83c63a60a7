#!/usr/bin/env bash
# The C files qentc -c writes for the smallest programs: the lines of the
# start-up code and the header that every compiled program rests on, the
# call of a main that takes the argument list, and nothing built or left
# beyond the two files.
#
#   compiled_files.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vqcfiles.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset QPATH LPATH DBLIST
export SOURCE_DATE_EPOCH=86400
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
# has FILE LINE...: each LINE is a whole line of FILE.
has() {
    local f=$1 l
    shift
    for l in "$@"; do
        grep -qxF -- "$l" "$f" || fail "$f lacks the line [$l]"
    done
}

printf 'procedure main()\n   write("hello")\nend\n' >hello.qnt
"$bin/qentc" -s -c hello.qnt || fail "-c: status $?"
[ "$(ls | tr '\n' ' ')" = "hello.c hello.h hello.qnt " ] || fail "-c: directory holds $(ls | tr '\n' ' ')"
has hello.c "   tend = NULL;" "   P000_main();" " * 0 of 1 functions are unreachable."
has hello.h "#define NGlobals 1" "int n_globals = 0;" "/* tzv: sync recnum between qentc and rtl */" \
    "#define DYNREC_START 0"
[ "$(tail -2 hello.h)" = "$(printf '/* tzv: sync recnum between qentc and rtl */\n#define DYNREC_START 0')" ] ||
    fail "hello.h does not end with DYNREC_START: $(tail -2 hello.h)"

# A main with parameters gets the argument list as its first one.
printf 'procedure main(a, b)\n   write(*a, " ", a[2], " ", image(b))\nend\n' >two.qnt
"$bin/qentc" -s -c two.qnt || fail "-c two.qnt: status $?"
has two.c "   P000_main(1, &t.arg_lst, &trashcan, (continuation)NULL);"
"$bin/qentc" -s -p -Werror two.qnt || fail "two.qnt: status $?"
[ "$(./two x 'y z')" = "2 y z &null" ] || fail "two: $(./two x 'y z')"

[ $fails = 0 ] && echo "all cases passed"
exit $((fails > 0))
