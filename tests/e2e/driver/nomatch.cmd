run() { echo "== qentt $*"; "$QENTT" "$@" 2>&1; echo "status $?"; }
run -c 'none*.u'
run -c -s 'x?y.u1' plain.u
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
