# Each case: the command, then what it wrote (standard error joined to
# standard output, in order) and its exit status.
run() { echo "== qentt $*"; "$QENTT" "$@" 2>&1; echo "status $?"; }
run
run -c
run -q options.qnt
run -cq options.qnt
run -o
run -x options.qnt
run -: options.qnt
run -v x options.qnt
run -v 3x options.qnt
run -v "" options.qnt
run -v " 2 " options.qnt
run -v 99999999999 options.qnt
run options.txt
run -c options.qnt.bak
run -c a.u b.U1 c.u2 lib/d.u options.x
# Options end at the first file, at "-" and at "--".
run -- -c
run -c -- -o.u
# Every letter of the option string is accepted (-L and unknown -f letters
# are ignored), grouped or not.
run -c -L -Z -G -K -t -u -f x -B -o x options.qnt
run -cLZGKtuB -fx -ox -v2 options.qnt
