# Cross-checks with Pillow, a second implementation of the formats, on
# the null back end.  Without Pillow the test is skipped.
if ! /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  echo "skipped: no Pillow" >&2
  exit 77
fi
"$QENTT" -s "$SRC" || exit 1
/usr/bin/python3 imgpillow.py make || exit 1
VEQENT_WINSYS=null timeout -k 5 60 "./$NAME"
echo "status $?"
/usr/bin/python3 imgpillow.py check
