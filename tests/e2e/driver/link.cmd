mkdir -p inst/bin
cp "$QENTT" inst/bin/qentt
printf '#!/bin/sh\n# stand-in virtual machine\nexit 0\n' >inst/bin/veqentx
chmod +x inst/bin/veqentx
Q=$PWD/inst/bin/qentt
files() { ls | grep -E '^(link|prog|x)' | grep -v -E '\.(qnt|cmd)$' | tr '\n' ' '; echo; }

"$Q" link.qnt
echo "status $?"
files
test -x link && echo "link is executable"
head -2 link
# The bound program is the virtual machine followed by the unbound icode,
# which is a shell script that starts the virtual machine on itself.
"$Q" -s -o link.icx link.qnt
echo "status $?"
cat inst/bin/veqentx link.icx | cmp - link && echo "link = veqentx + link.icx"
head -2 link.icx | sed -e "s|$PWD|DIR|"
files
rm -f link link.icx

"$Q" -s -K -o prog.EXE link.qnt
echo "-K, -o prog.EXE: status $?"
head -2 prog.EXE | tail -1
files
rm -f prog.EXE link.u
"$Q" -s -B -o prog.icx link.qnt
echo "-B: status $?"
head -2 prog.icx | tail -1
"$Q" -s -o x/prog link.qnt
echo "-o into a missing directory: status $?"
files
