# Image files on the null back end; the crafted inputs come from the
# standard-library fixture script, and the written BMPs are read back by it.
"$QENTT" -s "$SRC" || exit 1
python3 imgfixtures.py make . || exit 1
VEQENT_WINSYS=null timeout -k 5 60 "./$NAME"
echo "status $?"
# Refused before anything is allocated for their pixels, the huge files
# leave the peak memory far below the gigabytes they claim.
VEQENT_WINSYS=null timeout -k 5 60 python3 -c '
import resource, subprocess, sys
r = subprocess.run(["./images", "huge"])
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("huge files: status", r.returncode, "peak", "under" if peak < 1 << 20 else "over", "1 GB")'
echo "-- t.bmp: $(stat -c %s t.bmp) bytes"
od -An -tx1 -v t.bmp
echo "-- t.gif: $(stat -c %s t.gif) bytes"
od -An -tx1 -v t.gif
echo "-- canvas: red3 under clear.gif and picture.Gif at 0, t.gif at 20, picture.Gif at 30"
python3 imgfixtures.py pixels canvas.bmp 0 0 4 2
python3 imgfixtures.py pixels canvas.bmp 20 0 3 2
python3 imgfixtures.py pixels canvas.bmp 30 0 3 1
echo "-- out.bmp: $(stat -c %s out.bmp) bytes"
python3 imgfixtures.py pixels out.bmp 0 0 2 2
echo "-- opened.bmp: $(stat -c %s opened.bmp) bytes"
python3 imgfixtures.py pixels opened.bmp 0 0 2 1
for f in none.bmp u.JPG v.Jpg w.png; do
  [ -e $f ] && echo "$f: $(head -c 4 $f | od -An -c | tr -s ' ')" || echo "$f: not written"
done
