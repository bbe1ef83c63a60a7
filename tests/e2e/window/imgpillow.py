"""The second implementation's side of the image cross-checks: makes files
with Pillow for our readers, and checks the files our writers made.

    imgpillow.py make          files written by Pillow
    imgpillow.py check         compare what the program wrote
"""
import sys
from PIL import Image


def gradient(w, h, colours):
    """w x h pixels cycling through `colours` distinct colours."""
    im = Image.new("RGB", (w, h))
    im.putdata([((k * 37) % 256, (k * 11) % 256, k % 251) for k in (i % colours for i in range(w * h))])
    return im


def cube(p):
    r, g, b = p
    r, g, b = (r * 5 + 127) // 255, (g * 6 + 127) // 255, (b * 5 + 127) // 255
    return (r * 13107 >> 8, g * 85 // 2, b * 13107 >> 8)


def make():
    # 300 colours for our GIF writer, given to it through a PNG.
    gradient(30, 10, 300).save("c300.png")
    six = Image.new("RGB", (30, 10))
    six.putdata([(k % 256, k // 256, 0) for k in range(300)])
    six.save("cells6.png")
    # A GIF with a transparent index, interlaced; the window shows through.
    pal = Image.new("P", (4, 9))
    pal.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255] + [0] * 759)
    pal.putdata([(x + y) % 3 for y in range(9) for x in range(4)])
    pal.save("pil.gif", transparency=2, interlace=True)
    Image.new("RGB", (5, 3), (10, 200, 30)).convert("P").save("pil8.bmp")
    rgba = Image.new("RGBA", (3, 2), (40, 80, 120, 255))
    rgba.putpixel((0, 0), (200, 100, 50, 0))
    rgba.save("alpha.png")
    gradient(16, 16, 40).save("pil.jpg", quality=95)
    smooth = Image.new("RGB", (32, 32))
    smooth.putdata([(x * 8, y * 8, 128) for y in range(32) for x in range(32)])
    smooth.save("smooth.png")


def lzw_codes(path):
    """The codes of the first image of a GIF without local table or
    extensions, as (code, next free code before it) pairs."""
    data = open(path, "rb").read()
    packed = data[10]
    at = 13 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)
    assert data[at:at + 1] == b",", data[at:at + 1]
    at += 10
    size = data[at]
    at += 1
    stream = bytearray()
    while data[at]:
        stream += data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
    clear, end = 1 << size, (1 << size) + 1
    acc = bits = 0
    width, nxt, first = size + 1, clear + 2, True
    out = []
    for byte in stream:
        acc |= byte << bits
        bits += 8
        while bits >= width:
            code = acc & ((1 << width) - 1)
            acc >>= width
            bits -= width
            out.append((code, nxt))
            if code == end:
                return out
            if code == clear:
                width, nxt, first = size + 1, clear + 2, True
                continue
            if not first and nxt < 4096:
                nxt += 1
                if nxt == 1 << width and width < 12:
                    width += 1
            first = False
    return out


def close(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def check():
    bad = []
    src = Image.open("c300.png").convert("RGB")
    got = Image.open("c300.gif").convert("RGB")
    if list(got.getdata()) != [cube(p) for p in src.getdata()]:
        bad.append("300 colours are not the cube")
    if Image.open("c300.gif").getpalette() is None or len(Image.open("c300.gif").getpalette()) != 768:
        bad.append("300 colours: not a table of 256")
    six = Image.open("cells6.gif")
    if len(six.getpalette()) != 24 or list(six.convert("RGB").getdata()) != [
            cube(p) for p in Image.open("cells6.png").getdata()]:
        bad.append("300 colours in six cells: not a table of 8 (%d entries)" % (len(six.getpalette()) // 3))
    run = Image.open("run.gif")
    if run.size != (3000, 3000) or set(run.convert("RGB").getdata()) != {(255, 255, 255)}:
        bad.append("the long run does not read back white")
    if set(Image.open("runback.png").convert("RGB").getdata()) != {(255, 255, 255)}:
        bad.append("our reader of the long run does not give white")
    # The encoder clears once its next free code reaches 4096, never
    # assigning that code itself.  A reader learns each code one step
    # after the writer assigned it, so it meets the clear with 4095 next.
    codes = lzw_codes("run.gif")
    clears = [n for c, n in codes if c == 4]
    if len(clears) < 2 or clears[1:] != [4095] * (len(clears) - 1) or max(n for c, n in codes) > 4095:
        bad.append("the long run does not clear at 4096 codes: %s" % clears[:5])
    if list(Image.open("c300back.png").getdata()) != list(got.getdata()):
        bad.append("our reader of our GIF differs from Pillow's")
    ours = Image.open("ours.png").convert("RGB")
    if list(ours.getdata()) != list(src.getdata()):
        bad.append("our PNG does not read back exactly")
    j = Image.open("ours.jpg").convert("RGB")
    if j.size != (32, 32) or not all(close(a, b, 8) for a, b in zip(j.getdata(), Image.open("smooth.png").getdata())):
        bad.append("our JPEG is not close")
    # The files Pillow made, as our reader put them on a white window.
    pil = Image.open("pilgif.png").convert("RGB")
    colours = [(255, 0, 0), (0, 255, 0), (255, 255, 255)]
    if list(pil.getdata()) != [colours[(x + y) % 3] for y in range(9) for x in range(4)]:
        bad.append("Pillow's interlaced transparent GIF")
    if list(Image.open("pil8back.png").getdata()) != list(Image.open("pil8.bmp").convert("RGB").getdata()):
        bad.append("Pillow's 8-bit BMP")
    a = list(Image.open("alphaback.png").convert("RGB").getdata())
    if a[1:] != [(40, 80, 120)] * 5:
        bad.append("Pillow's PNG with alpha")
    jb = Image.open("pilback.png").convert("RGB")
    if not all(close(x, y, 3) for x, y in zip(jb.getdata(), Image.open("pil.jpg").convert("RGB").getdata())):
        bad.append("Pillow's JPEG")
    print("\n".join(bad) if bad else "all agree")


if __name__ == "__main__":
    make() if sys.argv[1] == "make" else check()
