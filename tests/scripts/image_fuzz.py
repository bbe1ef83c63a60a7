"""Mutants of small image files of each format, made with a fixed seed:
byte changes anywhere, header fields set to extreme values, truncations.

    image_fuzz.py SEEDDIR OUTDIR COUNT
"""
import os
import random
import sys

EXTREMES = [b"\x00", b"\xff", b"\x7f", b"\x80"]


def mutate(rng, data):
    data = bytearray(data)
    kind = rng.randrange(4)
    if kind == 0 and len(data) > 8:
        del data[rng.randrange(8, len(data)):]
    elif kind == 1:
        # The headers decide sizes and offsets: hit the first 64 bytes.
        for _ in range(rng.randint(1, 4)):
            at = rng.randrange(min(64, len(data)))
            data[at:at + 1] = rng.choice(EXTREMES) * rng.choice((1, 2, 4))
    else:
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    return bytes(data)


def main(seeddir, outdir, count):
    rng = random.Random(20261227)
    names = []
    for seed in sorted(os.listdir(seeddir)):
        body = open(os.path.join(seeddir, seed), "rb").read()
        ext = os.path.splitext(seed)[1]
        for i in range(count):
            # Some mutants carry another format's ending, so that every
            # reader order meets every format.
            name = "%s_%03d%s" % (os.path.splitext(seed)[0], i, ext if i % 4 else ".img")
            with open(os.path.join(outdir, name), "wb") as f:
                f.write(mutate(rng, body))
            names.append(name)
    with open(os.path.join(outdir, "list"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
