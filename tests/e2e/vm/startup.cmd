# Start-up: the virtual machine's options, the environment, and the
# start-up errors, each followed by the exit status.
"$QENTT" -s -o prog.icx startup.qnt || exit 1
"$QENTT" -s startup.qnt || exit 1
run() { echo "== $*"; "$@"; echo "status $?"; }
run veqentx missing.icx
run veqentx -L
run veqentx -e
run veqentx -Llog -x - prog.icx one two
run veqentx -e - prog.icx to stdout 2>/dev/null
run veqentx -e err.txt -V prog.icx
# Numeric settings: bad signs, bounds and digits end start-up; a sign alone
# is 0; stacks below the minimum are raised to it.
for setting in STRSIZE=-5 IXCUSHION=101 STRSIZE=12k QLSIZE=99999999999 TRACE=-0 BLKSIZE=+ MSTKSIZE=1 COEXPSIZE=0; do
  run env "$setting" veqentx prog.icx "$setting" ok
done
# MTENV words come right after the program name: options of the virtual
# machine, leading arguments of a bound program, or the icode file itself.
MTENV=-V run veqentx prog.icx
MTENV="x y" run ./startup z
MTENV="prog.icx" run veqentx v w
# A pattern the shell left alone is expanded when it matches.
touch only.dat
run veqentx prog.icx '*.dat' '*.none'
# More arguments than the evaluation stack can take are refused.
echo "== 3000 arguments, MSTKSIZE=4096"
MSTKSIZE=4096 veqentx prog.icx $(seq 1 3000); echo "status $?"
echo "== 1000 arguments"
veqentx prog.icx $(seq 1 1000); echo "status $?"
# A main without parameters ignores the command line.
printf 'procedure main()\n   write("no parameters")\nend\n' >noparams.qnt
"$QENTT" -s noparams.qnt || exit 1
run ./noparams a b c
# -L names the log that run-time error reports are appended to.
printf 'procedure main()\n   write([])\nend\n' >bad.qnt
"$QENTT" -s -o bad.icx bad.qnt || exit 1
run veqentx -L err.log bad.icx 2>/dev/null
cat err.log
