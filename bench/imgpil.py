# The Pillow side of the image benchmarks imggif, imgpng and imgjpeg: the
# picture of their .qnt programs, a 1000 x 1000 image of 216 colours in
# 8 x 8 blocks, saved in the format and loaded again ROUNDS times.
import os
import sys
from PIL import Image, ImageDraw


def run(name, suffix, show_pixel=True, **save_options):
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    im = Image.new("RGB", (1000, 1000))
    draw = ImageDraw.Draw(im)
    for c in range(216):
        colour = (c % 6 * 51, c // 6 % 6 * 51, c // 36 * 51)
        for yb in range(125):
            xb = (c - 13 * yb) * 31 % 216
            if xb < 125:
                draw.rectangle((xb * 8, yb * 8, xb * 8 + 7, yb * 8 + 7), fill=colour)
    f = os.path.join(os.environ.get("BENCH_DIR", "/tmp"), name + suffix)
    for i in range(rounds):
        im.save(f, **save_options)
        back = Image.open(f)
        back.load()
    os.remove(f)
    if show_pixel:
        p = back.convert("RGB").getpixel((999, 999))
        print(name, 1000, rounds, "%d,%d,%d" % p)
    else:
        print(name, 1000, rounds)
