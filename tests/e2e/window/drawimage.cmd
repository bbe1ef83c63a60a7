# Image strings and image placement on the null back end, with the
# fixture script's files.
"$QENTT" -s "$SRC" || exit 1
python3 imgfixtures.py make . || exit 1
VEQENT_WINSYS=null timeout -k 5 60 "./$NAME"
echo "status $?"
