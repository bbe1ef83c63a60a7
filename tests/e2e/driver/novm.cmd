mkdir -p lonely/bin inst/bin
cp "$QENTT" lonely/bin/qentt
printf '#!/bin/sh\n# stand-in virtual machine\nexit 0\n' >inst/bin/veqentx
chmod +x inst/bin/veqentx

PATH=/nonexistent lonely/bin/qentt novm.qnt 2>&1 | sed -e 's/icode-....../icode-XXXXXX/'
echo "status ${PIPESTATUS[0]}"
ls | grep -E '^novm' | grep -v -E '\.(qnt|cmd)$' | sed -e 's/icode-....../icode-XXXXXX/'
head -1 novm.icode-*
rm -f novm.icode-*
# A virtual machine on PATH serves when there is none beside the translator.
PATH=$PWD/inst/bin:/nonexistent lonely/bin/qentt -s novm.qnt
echo "status $?"
head -2 novm | tail -1
