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
# -G binds the GUI virtual machine beside the console one; without it, the
# message names the one it looked for last.
printf '#!/bin/sh\n# stand-in GUI virtual machine\nexit 0\n' >inst/bin/wveqentx
"$Q" -s -G link.qnt
echo "-G: status $?"
head -2 link | tail -1
rm -f inst/bin/wveqentx link
PATH=/nonexistent "$Q" -G link.qnt 2>&1 | grep Tried
rm -f link.icode-*
# An installer may patch the location of the virtual machine into the
# translator after the marker "%PatchStringHere->".
mkdir elsewhere
printf '#!/bin/sh\n# patched-in virtual machine\nexit 0\n' >elsewhere/vm
python3 - "$Q" "$PWD/elsewhere/vm" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"%PatchStringHere->") + 18
data[at:at + len(sys.argv[2])] = sys.argv[2].encode()
open(sys.argv[1] + "-patched", "wb").write(data)
PY
chmod +x "$Q-patched"
"$Q-patched" -s link.qnt
echo "patched: status $?"
head -2 link | tail -1
# -f s keeps the globals that nothing refers to.
printf 'procedure main()\nend\nprocedure unused()\n  write("never called")\nend\n' >x1.qnt
"$Q" -s -o x1.icx x1.qnt
"$Q" -s -f s -o x2.icx x1.qnt
[ "$(stat -c %s x2.icx)" -gt "$(stat -c %s x1.icx)" ] && echo "-f s: the unused procedure is kept"
grep -c -a 'never called' x1.icx x2.icx
