#!/usr/bin/env python3
"""Runs the virtual machine on damaged icode files.

    vm_icode_fuzz.py VEQENTX GOOD.icx [--seconds N]

First a table of hand-made faults, each with the start-up error it must end
in: a missing or damaged sentinel line, the bytes after it, a short header,
wrong versions, a truncated code area, header offsets out of order or
outside the file, globals and names pointing outside the code, an unknown
opcode, compressed code that is short.  Then random mutants of the
prologue, the header and the tables (not of the instructions, which the
loader cannot check ahead of running them) for the given time.  Every run
must end with status 0, 1 or 255 and a report of the virtual machine's
own; a signal, a hang or a sanitizer report is a failure.
"""
import os
import random
import struct
import subprocess
import sys
import time
import zlib

SENTINEL = b"\nrem [executable Qent binary follows]\r"
HDR = 248
# Header words 2 to 10 in file order, by their offsets in the header.
FIELDS = {"Records": 16, "Ftab": 24, "Fnames": 32, "Globals": 40, "Gnames": 48,
          "Statics": 56, "Strcons": 64, "Filenms": 72, "linenums": 80}

failures = 0


def run(vm, data, name="case.icx", args=()):
    with open(name, "wb") as f:
        f.write(data)
    try:
        p = subprocess.run([vm, *args, name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=10)
    except subprocess.TimeoutExpired:
        return None, b"", b"timeout"
    return p.returncode, p.stdout, p.stderr


def sane(status, err):
    """The outcome is one of the virtual machine's own endings."""
    if status is None or status < 0 or status not in (0, 1, 255):
        return False
    if b"Sanitizer" in err or b"runtime error:" in err:
        return False
    if status == 1:
        # A file-name table with no entry for an address is a damaged file
        # too, found only when a position is first asked for.
        return any(k in err for k in (b"error in startup code", b"Run-time error", b"System error",
                                      b"bad ipc/file name table"))
    return True


def check(label, vm, data, status, text, args=()):
    global failures
    st, out, err = run(vm, data, args=args)
    if st != status or text.encode() not in err or not sane(st, err):
        failures += 1
        print("--- %s: status %s, expected %s with %r" % (label, st, status, text))
        print(err.decode(errors="replace")[:600])


def main():
    vm, good_name = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[sys.argv.index("--seconds") + 1]) if "--seconds" in sys.argv else 20
    good = open(good_name, "rb").read()
    start = good.index(SENTINEL) + 1
    hdr = good.index(b"\n\f\n\0", start) + 4
    code = hdr + HDR
    words = struct.unpack_from("<11q", good, hdr)
    hsize = words[0]
    fields = {k: struct.unpack_from("<q", good, hdr + off)[0] for k, off in FIELDS.items()}

    def with_word(off, value, data=good):
        b = bytearray(data)
        struct.pack_into("<q", b, hdr + off, value)
        return bytes(b)

    def patched(pos, raw, data=good):
        b = bytearray(data)
        b[pos:pos + len(raw)] = raw
        return bytes(b)

    st, out, err = run(vm, good)
    if st != 0 or not sane(st, err):
        print("--- the good file does not run: status %s\n%s" % (st, err.decode(errors="replace")))
        return 1

    header = "can't read interpreter file header"
    damaged = "bad icode file: damaged header"
    bad = "bad icode file"
    check("no sentinel", vm, good.replace(SENTINEL, b"\nrem [executable Qent binary follow]\r"), 1, header)
    check("sentinel without CR", vm, patched(start + 36, b" "), 1, header)
    check("a tab after the sentinel", vm, patched(start + 38, b"\t"), 1, "(unexpected chars)")
    check("no newline after the form feed", vm, patched(hdr - 2, b" "), 1, "(missing newline)")
    check("no NUL after the newline", vm, patched(hdr - 1, b"x"), 1, "(missing NUL)")
    check("end of file after the sentinel", vm, good[:start + 40], 1, "(unexpected chars)")
    check("short header", vm, good[:hdr + 100], 1, header)
    check("older version runs", vm, patched(hdr + 88, b"I12.V.30FT/32/64"), 0, "")
    check("version with a letter not Z", vm, patched(hdr + 104, b"Y"), 1, "cannot run")
    check("another version", vm, patched(hdr + 88, b"I11.V.31FT/32/64"), 1, "icode version mismatch")
    check("another version, -V", vm, patched(hdr + 88, b"I11.V.31FT/32/64"), 255, "expected version: I12",
          args=("-V",))
    check("good version, -V", vm, good, 0, "", args=("-V",))
    check("short code", vm, good[:code + hsize - 1], 1, damaged)
    check("code size 0", vm, with_word(0, 0), 1, damaged)
    check("code size past the file", vm, with_word(0, hsize + 4096), 1, damaged)
    check("negative records offset", vm, with_word(16, -8), 1, damaged)
    for name, off in FIELDS.items():
        check("%s past the code" % name, vm, with_word(off, hsize + 16), 1, damaged)
        check("%s misaligned" % name, vm, with_word(off, fields[name] + 4), 1, damaged)
    check("globals after global names", vm, with_word(40, fields["Gnames"] + 16), 1, damaged)
    check("field-table width 3", vm, patched(hdr + 216, struct.pack("<h", 3)), 1, damaged)
    check("field count past the table", vm, with_word(224, 1 << 40), 1, damaged)
    # The tables themselves.
    g0 = code + fields["Globals"]
    check("main's block outside the code", vm, patched(g0 + 8, struct.pack("<q", hsize * 4)), 1, bad)
    check("main's block misaligned", vm, patched(g0 + 8, struct.pack("<q", 4)), 1, bad)
    check("global 0 is not main", vm, patched(g0, struct.pack("<Qq", 0xA000000000000000, 0)), 1,
          "missing main procedure")
    check("a global of no known form", vm, patched(g0, struct.pack("<Q", 0xD000000000000000)), 1, bad)
    gn0 = code + fields["Gnames"]
    check("a global name outside the strings", vm, patched(gn0 + 8, struct.pack("<q", 1 << 40)), 1, bad)
    check("a negative name length", vm, patched(gn0, struct.pack("<q", -3)), 1, bad)
    st0 = code + fields["Statics"]
    if fields["Filenms"] > fields["Statics"]:
        check("a static that is not &null", vm, patched(st0, struct.pack("<Q", 0xB000000000000004)), 1, bad)
    check("a file name outside the strings", vm,
          patched(code + fields["Filenms"] + 8, struct.pack("<q", hsize)), 1, bad)
    # Procedure main: its block, then its instructions.
    mainblk = code + struct.unpack_from("<q", good, g0 + 8)[0]
    entry = struct.unpack_from("<q", good, mainblk + 16)[0]
    check("main's entry outside the code", vm, patched(mainblk + 16, struct.pack("<q", hsize)), 1, bad)
    check("main's names past its block", vm, patched(mainblk + 32, struct.pack("<q", 1000)), 1, bad)
    check("an unknown opcode", vm, patched(code + entry, struct.pack("<i", 79)), 1,
          "unimplemented opcode: 79 (0x0000004f)")
    # Compressed code: whole, and cut short.
    packed = zlib.compressobj(9, zlib.DEFLATED, 31)
    gz = packed.compress(good[code:code + hsize]) + packed.flush()
    comp = patched(hdr + 104, b"Z")[:code] + gz
    check("compressed code runs", vm, comp, 0, "")
    check("compressed code cut short", vm, comp[:len(comp) - 40], 1, "Tried to read")

    # Random mutants of everything the loader reads before the code runs.
    rng = random.Random(int(os.environ.get("VM_FUZZ_SEED", "1")))
    regions = [(0, code), (code + fields["Records"], len(good))]
    deadline = time.time() + seconds
    runs = 0
    while time.time() < deadline:
        data = bytearray(good)
        kind = rng.randrange(4)
        if kind == 0:
            data = data[:rng.randrange(len(data))]
        else:
            for _ in range(rng.randint(1, 8)):
                lo, hi = rng.choice(regions)
                pos = rng.randrange(lo, hi)
                if kind == 1:
                    data[pos] = rng.randrange(256)
                elif kind == 2:
                    data[pos] ^= 1 << rng.randrange(8)
                else:
                    w = min(8, len(data) - pos)
                    data[pos:pos + w] = struct.pack("<q", rng.choice(
                        [0, -1, 8, hsize, hsize - 8, 1 << 31, -(1 << 62)]))[:w]
        st, out, err = run(vm, bytes(data), name="mutant.icx")
        runs += 1
        if not sane(st, err):
            failures_note = "mutant-%d.icx" % runs
            os.rename("mutant.icx", failures_note)
            print("--- mutant %d (kind %d): status %s\n%s" % (runs, kind, st, err.decode(errors="replace")[:600]))
            globals()["failures"] += 1
            if failures > 5:
                break
    print("%d mutants" % runs)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
