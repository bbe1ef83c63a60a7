"""Writes the crafted image files of the image tests with the standard
library alone, so that what the readers are given does not come from the
writers under test.  Also reads back BMP files the program wrote, for the
pixel checks.

    imgfixtures.py make DIR        write every fixture into DIR
    imgfixtures.py exif6 SRC DST   SRC (a JPEG) with EXIF orientation 6
    imgfixtures.py size FILE       the width and height of a BMP
    imgfixtures.py seeds DIR       the seeds of the fuzz smoke test
    imgfixtures.py pixels FILE X Y W H    print rows of rrggbb of a BMP
"""
import struct
import sys
import zlib


def bmp24(w, h, pixels):
    """A bottom-up 24-bit BMP of rows of (r, g, b), top row first."""
    row = (w * 3 + 3) // 4 * 4
    data = b""
    for y in range(h - 1, -1, -1):
        line = b"".join(bytes((b, g, r)) for r, g, b in pixels[y])
        data += line + b"\0" * (row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 3938, 3938, 0, 0)
    return head + info + data


def bmp_header(w, h, bits, compression, colours=0, extra=b""):
    off = 54 + len(extra)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, 0, 0, 0, colours, 0)
    return struct.pack("<2sIHHI", b"BM", off, 0, 0, off) + info + extra


def png(w, h, pixels):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def lzw(codes):
    """(code, width) pairs packed least significant bit first, in sub-blocks."""
    acc = n = 0
    out = bytearray()
    for code, width in codes:
        acc |= code << n
        n += width
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc)
    blocks = b"".join(bytes((len(out[i:i + 255]),)) + out[i:i + 255] for i in range(0, len(out), 255))
    return blocks + b"\0"


def gif(w, h, table, codes, size=2, flags=0, extensions=b""):
    bits = max(1, (len(table) - 1).bit_length()) - 1
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | bits, 0, 0)
    colours = b"".join(bytes(c) for c in table)
    desc = b"," + struct.pack("<HHHHB", 0, 0, w, h, flags) + bytes((size,))
    return head + colours + extensions + desc + lzw(codes) + b";"


def make(d):
    red, white, blue = (255, 0, 0), (255, 255, 255), (0, 0, 255)
    files = {
        # The first pixel red, the others white.
        "red3.bmp": bmp24(3, 1, [[red, white, white]]),
        # A PNG under a GIF name.
        "picture.Gif": png(2, 1, [[blue, red]]),
        # 2 x 2 with colour 1 (blue) transparent over its right column.
        "clear.gif": gif(2, 2, [red, blue, white, white],
                         [(4, 3), (0, 3), (1, 3), (6, 3), (5, 4)],
                         extensions=b"!\xf9\x04\x01\x00\x00\x01\x00"),
        "huge.gif": gif(65535, 65535, [red, blue], [(4, 3), (5, 3)]),
        "huge.bmp": bmp_header(65536, 32768, 24, 0),
        "neg.bmp": bmp_header(2, -2, 4, 2, 2, b"\0" * 8) + b"\x02\x11\x00\x01",
        "junk.png": b"\x89PNG\r\n\x1a\n" + b"\0" * 40,
        # 16 bits without masks: red, green; half blue, 0 (bottom row first).
        "rgb555.bmp": bmp_header(2, 2, 16, 0) + struct.pack("<4H", 0x0010, 0, 0x7C00, 0x03E0),
        # 2 x 3 whose data stop after the first row, with no end code.
        "short.gif": gif(2, 3, [red, blue, white, white], [(4, 3), (1, 3), (1, 3)])[:-2] + b";",
        # 1 x 3 interlaced: the pixels 0, 1, 2 go to rows 0, 2, 1.
        "inter3.gif": gif(1, 3, [red, blue, white, white], [(4, 3), (0, 3), (1, 3), (2, 3), (5, 4)], flags=0x40),
    }
    for name, body in files.items():
        with open(f"{d}/{name}", "wb") as f:
            f.write(body)


def seeds(d):
    grad = [[(x * 20, y * 28, 100 + x) for x in range(12)] for y in range(9)]
    files = {
        "grad.png": png(12, 9, grad),
        "clear.gif": gif(2, 2, [(255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)],
                         [(4, 3), (0, 3), (1, 3), (6, 3), (5, 4)], flags=0x40,
                         extensions=b"!\xf9\x04\x01\x00\x00\x01\x00"),
        # RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
        "rle8.bmp": bmp_header(6, 3, 8, 1, 2, b"\0\0\0\0\xff\xff\xff\0") +
                    b"\x03\x01\x00\x03\x00\x01\x01\x00\x00\x00\x00\x02\x01\x01\x02\x01\x00\x01",
        "rle4.bmp": bmp_header(6, 2, 4, 2, 2, b"\0\0\0\0\xff\xff\xff\0") +
                    b"\x04\x10\x00\x03\x01\x10\x00\x00\x00\x01",
        "rgb16.bmp": bmp_header(3, 2, 16, 0) + bytes(range(16)),
    }
    for name, body in files.items():
        with open(f"{d}/{name}", "wb") as f:
            f.write(body)


def exif6(src, dst):
    """src with an EXIF segment of orientation 6 after the start marker."""
    data = open(src, "rb").read()
    tiff = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
    body = b"Exif\0\0" + tiff
    with open(dst, "wb") as f:
        f.write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + data[2:])


def size(path):
    print("%d x %d" % struct.unpack_from("<ii", open(path, "rb").read(), 18))


def pixels(path, x, y, w, h):
    data = open(path, "rb").read()
    off, = struct.unpack_from("<I", data, 10)
    bw, bh = struct.unpack_from("<ii", data, 18)
    row = (bw * 3 + 3) // 4 * 4
    for yy in range(y, y + h):
        at = off + (bh - 1 - yy) * row
        print(" ".join("%02x%02x%02x" % tuple(reversed(data[at + 3 * xx:at + 3 * xx + 3]))
                       for xx in range(x, x + w)))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "exif6":
        exif6(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "size":
        size(sys.argv[2])
    elif sys.argv[1] == "seeds":
        seeds(sys.argv[2])
    else:
        pixels(sys.argv[2], *map(int, sys.argv[3:7]))
