# The scene on the null back end and on a virtual X server: the server's
# screenshot must equal the image made from Pixel's values.
. "$TESTS/lib/xserver.sh"
"$QENTT" -s "$SRC" || exit 1
topng() {   # scene.txt (64 x 48 lines "r,g,b") to a PNG
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
vals = [tuple(int(c) // 257 for c in l.split(",")) for l in open(sys.argv[1])]
w, h = 64, 48
assert len(vals) == w * h, len(vals)
raw = b"".join(b"\0" + bytes(c for p in vals[y * w:(y + 1) * w] for c in p) for y in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[2], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
}
echo "-- null"
VEQENT_WINSYS=null limited "./$NAME" || exit 1
mv scene.txt null.txt
echo "-- x11"
start_xserver
limited "./$NAME" wait >x11.out &
prog=$!
"$BIN/xwintool" wait scene || exit 1
while [ ! -e waiting ]; do sleep 0.02; done
"$BIN/xwintool" shot scene shot.png || exit 1
rm -f waiting
wait $prog
echo "status $?"
cat x11.out
cmp -s null.txt scene.txt && echo "both back ends hold the same pixels"
topng scene.txt expect.png
"$BIN/xwintool" cmp shot.png expect.png && echo "screenshot matches Pixel"
