mkdir -p inst/bin
cp "$QENTT" inst/bin/qentt
cat >inst/bin/veqentx <<'VM'
#!/bin/sh
for a; do echo "[$a]"; done
echo "to standard error" >&2
exit 3
VM
chmod +x inst/bin/veqentx
Q=$PWD/inst/bin/qentt

echo "== bound"
"$Q" -s run.qnt -x one 'two words' 2>/dev/null
echo "status $?"
echo "== unbound, run by the virtual machine"
"$Q" -s -o run.icx run.qnt -x a 2>/dev/null
echo "status $?"
echo "== -e -"
"$Q" -s -e - run.qnt -x 2>/dev/null
echo "status $?"
echo "== -e err.txt"
"$Q" -s -e err.txt run.qnt -x b
echo "status $?"
cat err.txt
echo "== -e into a missing directory"
"$Q" -s -e x/err.txt run.qnt -x b
echo "status $?"
test -x run && echo "run is still there"
