# Edge files of the fixture script on the null back end; the JPEG with an
# EXIF orientation is our own JPEG with the segment spliced in.
"$QENTT" -s "$SRC" || exit 1
python3 imgfixtures.py make . || exit 1
export VEQENT_WINSYS=null
timeout -k 5 60 "./$NAME" write || exit 1
python3 imgfixtures.py exif6 plain.jpg rot.jpg || exit 1
cp plain.jpg photo.jpeg
timeout -k 5 60 "./$NAME"
echo "status $?"
echo "turned: $(python3 imgfixtures.py size turned.bmp)"
python3 imgfixtures.py pixels turned.bmp 0 0 2 4 | sed 's/[0-3][0-9a-f]/0/g; s/[c-f][0-9a-f]/f/g'
