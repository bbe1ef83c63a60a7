# imgjpeg: the picture of imgjpeg.qnt made with Pillow, saved as JPEG at quality 95 and
# loaded again 10 times.
import os
import sys
from PIL import Image, ImageDraw

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
im = Image.new("RGB", (1000, 1000))
draw = ImageDraw.Draw(im)
for c in range(216):
    colour = (c % 6 * 51, c // 6 % 6 * 51, c // 36 * 51)
    for yb in range(125):
        xb = (c - 13 * yb) * 31 % 216
        if xb < 125:
            draw.rectangle((xb * 8, yb * 8, xb * 8 + 7, yb * 8 + 7), fill=colour)
f = os.path.join(os.environ.get("BENCH_DIR", "/tmp"), "imgjpeg.jpg")
for i in range(rounds):
    im.save(f, quality=95)
    back = Image.open(f)
    back.load()
os.remove(f)
print("imgjpeg 1000", rounds)
