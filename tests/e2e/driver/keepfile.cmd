echo precious >keep.me
"$QENTT" -s -o keep.me missing.qnt
echo "status $?"
"$QENTT" -s -o keep.me nosuch.u
echo "status $?"
"$QENTT" -s -o keep.me keepfile.qnt extra.txt
echo "status $?"
cat keep.me
# Two modules that both declare main: a link error.
printf 'procedure main()\nend\n' >second.qnt
"$QENTT" -o keep.me keepfile.qnt second.qnt
echo "status $?"
ls keep.me 2>&1
ls | grep -E "\.(u|u1|u2)$" || echo "no ucode files"
# Only a plain file under the output name is the link's to remove: a link
# to a device and a pipe stay what they were after a link with errors.
ln -s /dev/null devlink
"$QENTT" -s -o devlink keepfile.qnt second.qnt
echo "status $?"
test -L devlink && echo "devlink is still a link"
mkfifo pipe
timeout 20 cat pipe >pipe.read &
"$QENTT" -s -o pipe keepfile.qnt second.qnt
echo "status $?"
wait
test -p pipe && echo "pipe is still a pipe"
# Without errors a link is not bound either (binding would move it aside
# and put a file in its place): the icode goes through it, unbound.
echo old >target
ln -s target proglink
"$QENTT" -s -o proglink keepfile.qnt
echo "status $?"
test -L proglink && echo "proglink is still a link"
head -1 target
ls | grep -E "^proglink\.icode-" || echo "no temporary file"
