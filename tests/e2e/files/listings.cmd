mkdir -p dir/sub tmp && touch dir/a.txt dir/bb.txt dir/c.dat dir/.hid.txt
export TMPDIR=$PWD/tmp
"$QENTT" -s "$SRC" && "./$NAME" || exit 1
echo "temporary files left: $(ls tmp | wc -l)"
python3 -c 'import gzip,sys; sys.stdout.write(repr(gzip.open("out.gz").read().decode()) + "\n")'
