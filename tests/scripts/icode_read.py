#!/usr/bin/env python3
"""Reads an icode file on its own terms and checks it.

    icode_read.py FILE [--code] [--lines] [--loose]

Written from the file format, not from the linker: it walks the prologue,
the header, the code area (inflating it when the header says 'Z'), the
procedure blocks and their instructions, the record constructors, the
packed field table, the field names, globals, statics, the file-name and
line tables and the string space, and checks that every offset, count,
name and operand agrees with the others.  On success it prints a summary
that tests compare with an expected one (positions of code are left out
unless --code is given, so that the summary survives unrelated changes of
code size); on the first inconsistency it prints "icode_read: ..." and
exits with status 1.  --loose drops the one check that holds for translated
code only (every procedure ends in pfail), for the fuzz test's mutants.
"""
import struct
import sys
import zlib

SENTINEL = b"rem [executable Qent binary follows]"
VERSION = b"I12.V.31FT/32/64"
HDR = 248
D_NULL = 0xA000000000000000
D_PROC = 0xB000000000000006

SYNTAX = ["any", "case", "endcase", "if", "endif", "ifelse", "endifelse",
          "while", "endwhile", "every", "endevery", "until", "enduntil",
          "repeat", "endrepeat", "suspend", "endsuspend"]

# Operand forms of the instructions a linker writes: L label, D distance to
# a constant block, N a number, S string (length, offset), V variable index.
NOOPND = set(range(1, 50)) | {52, 53, 54, 55, 56, 63, 66, 68, 69, 70, 71, 72,
                              73, 74, 76, 78, 85, 89, 117, 118, 120}
ONE = {50: "L", 51: "D", 57: "F", 58: "L", 59: "L", 60: "N", 61: "N",
       62: "K", 65: "N", 67: "L", 75: "D", 81: "A", 82: "S", 83: "V",
       84: "G", 88: "N", 116: "L", 119: "L"}
NAMES = {78: "unmark", 85: "mark0", 50: "create", 51: "cset", 57: "field", 58: "goto", 59: "init",
         60: "int", 61: "invoke", 62: "keywd", 65: "llist", 67: "mark",
         75: "real", 77: "str", 81: "arg", 82: "static", 83: "local",
         84: "global", 88: "tally", 116: "einit", 119: "chfail", 68: "pfail",
         69: "pnull", 53: "efail", 23: "number", 89: "apply"}


class Bad(Exception):
    pass


def need(cond, msg):
    if not cond:
        raise Bad(msg)


def word(b, off):
    need(off >= 0 and off + 8 <= len(b), "word at %d outside the code" % off)
    return struct.unpack_from("<q", b, off)[0]


def uword(b, off):
    return word(b, off) & 0xFFFFFFFFFFFFFFFF


class Icode:
    def __init__(self, data, loose=False):
        self.data = data
        self.loose = loose
        self.prologue()
        self.header()
        self.strings()

    # -- prologue -----------------------------------------------------------
    def prologue(self):
        d = self.data
        need(d.startswith(b"#!/bin/sh\n"), "prologue does not start with #!/bin/sh")
        line2_end = d.index(b"\n", 10)
        line2 = d[10:line2_end]
        need(line2.startswith(b"exec '") and line2.endswith(b"' \"$0\" \"$@\""),
             "second line is not the exec line: %r" % line2)
        self.vm = line2[6:-len("' \"$0\" \"$@\"")].replace(b"'\\''", b"'").decode()
        s = line2_end + 1
        need(d[s:s + len(SENTINEL) + 2] == SENTINEL + b"\r\n", "sentinel line missing")
        p = s + len(SENTINEL) + 2
        blanks = 0
        while d[p:p + 1] == b" ":
            p += 1
            blanks += 1
        need(1 <= blanks <= 8, "%d blanks after the sentinel" % blanks)
        need(d[p:p + 4] == b"\n\f\n\0", "LF FF LF NUL missing after the padding")
        self.hdrsize = p + 4
        need(self.hdrsize % 8 == 0, "prologue length %d is not a multiple of 8" % self.hdrsize)
        # The virtual machine finds the sentinel as LF, text, CR: only once.
        need(d.count(b"\n" + SENTINEL + b"\r") >= 1, "sentinel not findable")

    # -- header -------------------------------------------------------------
    def header(self):
        h = self.data[self.hdrsize:self.hdrsize + HDR]
        need(len(h) == HDR, "short header")
        w = struct.unpack_from("<11q", h, 0)
        (self.codesize, self.trace, self.records, self.ftab, self.fnames,
         self.globals, self.gnames, self.statics, self.strcons, self.filenms,
         self.linenums) = w
        need(h[88:104] == VERSION, "version text %r" % h[88:104])
        need(h[104] in (0, ord("Z")), "byte 104 is %d" % h[104])
        self.compressed = h[104] == ord("Z")
        need(all(x == 0 for x in h[105:216]), "header bytes 105..215 not zero")
        self.entry_width, self.row_width = struct.unpack_from("<HH", h, 216)
        need(all(x == 0 for x in h[220:224]), "header bytes 220..223 not zero")
        self.field_count, self.rows_off = struct.unpack_from("<qq", h, 224)
        need(all(x == 0 for x in h[240:248]), "header bytes 240..247 not zero")
        need(self.entry_width in (1, 2, 4), "entry width %d" % self.entry_width)
        need(self.row_width in (1, 2, 4), "row width %d" % self.row_width)
        need(self.trace in (0, -1), "initial trace %d" % self.trace)
        order = [0, self.records, self.rows_off, self.ftab, self.fnames, self.globals,
                 self.gnames, self.statics, self.filenms, self.linenums, self.strcons,
                 self.codesize]
        need(order == sorted(order), "header offsets out of order: %r" % order)
        for name in ("records", "ftab", "fnames", "globals", "gnames", "statics",
                     "filenms", "linenums", "strcons"):
            need(getattr(self, name) % 8 == 0, "%s offset not a multiple of 8" % name)
        rest = self.data[self.hdrsize + HDR:]
        if self.compressed:
            z = zlib.decompressobj(16 + zlib.MAX_WBITS)
            self.code = z.decompress(rest) + z.flush()
            need(z.eof and not z.unused_data, "compressed code is not exactly one gzip stream")
        else:
            self.code = rest
        need(len(self.code) == self.codesize,
             "code area holds %d bytes, header says %d" % (len(self.code), self.codesize))

    # -- names --------------------------------------------------------------
    def strings(self):
        self.sp = self.code[self.strcons:]
        need(not self.sp or self.sp.endswith(b"\0"), "string space does not end in NUL")

    def text(self, off):
        need(0 <= off < len(self.sp), "string offset %d outside the string space" % off)
        end = self.sp.index(b"\0", off)
        return self.sp[off:end]

    def name(self, at):
        n, off = word(self.code, at), word(self.code, at + 8)
        need(n >= 0 and 0 <= off and off + n < len(self.sp) + (1 if n == 0 else 0),
             "name (%d, %d) outside the string space" % (n, off))
        if n or off < len(self.sp):
            need(self.sp[off + n:off + n + 1] == b"\0", "name at %d not NUL-terminated" % off)
        return self.sp[off:off + n].decode("latin-1")

    # -- the tables -----------------------------------------------------------
    def read(self):
        c = self.code
        self.nglobals = (self.gnames - self.globals) // 16
        need((self.gnames - self.globals) % 16 == 0, "globals area not whole descriptors")
        need((self.statics - self.gnames) == 16 * self.nglobals, "global names do not match the globals")
        self.gl = []
        for i in range(self.nglobals):
            dw, vw = uword(c, self.globals + 16 * i), word(c, self.globals + 16 * i + 8)
            nm = self.name(self.gnames + 16 * i)
            need(dw in (D_NULL, D_PROC), "global %s has descriptor word %x" % (nm, dw))
            self.gl.append((nm, dw, vw))
        need(self.nglobals == 0 or self.gl[0][0] == "main", "global 0 is not main")
        need((self.filenms - self.statics) % 16 == 0, "statics area not whole descriptors")
        self.nstatics = (self.filenms - self.statics) // 16
        for i in range(self.nstatics):
            need(uword(c, self.statics + 16 * i) == D_NULL and word(c, self.statics + 16 * i + 8) == 0,
                 "static %d is not &null" % i)
        self.read_records()
        self.read_fields()
        self.read_procs()
        self.read_lines()

    def read_records(self):
        c = self.code
        self.nrec = word(c, self.records)
        need(self.nrec >= 0, "negative record count")
        at = self.records + 8
        self.recs = {}
        self.recat = {}
        for _ in range(self.nrec):
            n = word(c, at + 24)
            need(word(c, at) == 6, "record constructor title %d" % word(c, at))
            need(word(c, at + 8) == 72 + 16 * n, "record constructor size")
            need(word(c, at + 16) == 0, "record constructor entry not 0")
            need(word(c, at + 32) in (-2, -3), "record constructor local count %d" % word(c, at + 32))
            num = word(c, at + 40)
            need(word(c, at + 48) == 1, "record serial counter not 1")
            nm = self.name(at + 56)
            fields = [self.name(at + 72 + 16 * k) for k in range(n)]
            need((word(c, at + 32) == -3) == ("__m" in fields), "-3 mark disagrees with a field __m")
            need(1 <= num <= self.nrec and num not in self.recs, "record number %d" % num)
            self.recs[num] = (nm, fields)
            self.recat[at] = num
            at += 72 + 16 * n
        need(at == self.rows_off, "records area ends at %d, rows begin at %d" % (at, self.rows_off))

    def read_fields(self):
        c = self.code
        nf = self.field_count
        self.fieldnames = [self.name(self.fnames + 16 * k) for k in range((self.globals - self.fnames) // 16)]
        need(len(self.fieldnames) >= nf, "fewer field names than fields")
        rows = []
        p = self.rows_off
        fmt = {1: "<B", 2: "<H", 4: "<I"}
        for _ in range(nf):
            rows.append(struct.unpack_from(fmt[self.row_width], c, p)[0])
            p += self.row_width
        bw = (self.nrec + 7) // 8
        bitmaps = []
        for _ in range(nf):
            bitmaps.append(c[p:p + bw])
            p += bw
        while p % 8:
            need(c[p] == 0, "padding after the bitmap not zero")
            p += 1
        need(p == self.ftab, "packed entries at %d, header says %d" % (p, self.ftab))
        unused = (1 << (8 * self.entry_width)) - 1
        self.fieldrows = []
        for f in range(nf):
            row = {}
            for r in range(1, self.nrec + 1):
                has = bool(bitmaps[f][(r - 1) // 8] & (0x80 >> ((r - 1) % 8)))
                ent = self.ftab + (rows[f] + r - 1) * self.entry_width
                if has:
                    need(ent + self.entry_width <= self.fnames, "packed entry beyond the table")
                    pos = struct.unpack_from(fmt[self.entry_width], c, ent)[0]
                    need(pos != unused, "field %s of record %d has no position" % (self.fieldnames[f], r))
                    rn, rf = self.recs[r]
                    need(pos < len(rf) and rf[pos] == self.fieldnames[f],
                         "field table says %s is field %d of %s" % (self.fieldnames[f], pos, rn))
                    row[rn] = pos
            for r, (rn, rf) in self.recs.items():
                need((self.fieldnames[f] in rf) == (rn in row),
                     "bitmap of %s disagrees with record %s" % (self.fieldnames[f], rn))
            need(row, "field %s belongs to no record" % self.fieldnames[f])
            self.fieldrows.append((self.fieldnames[f], rows[f], row))
        self.bitmap_bytes = [bytes(b) for b in bitmaps]

    def read_procs(self):
        c = self.code
        self.procs = []
        for gi, (nm, dw, vw) in enumerate(self.gl):
            if dw != D_PROC or vw < 0:
                continue
            if vw >= self.records:
                need(vw in self.recat, "global %s points into the records area off a constructor" % nm)
                need(self.recs[self.recat[vw]][0] == nm, "constructor of %s has another name" % nm)
                continue
            need(word(c, vw) == 6, "procedure block of %s has title %d" % (nm, word(c, vw)))
            size, entry, np, nl, ns, fs = (word(c, vw + 8 * k) for k in range(1, 7))
            need(self.name(vw + 56) == nm, "procedure block of %s names %s" % (nm, self.name(vw + 56)))
            need(size == 72 + 16 * (abs(np) + nl + ns), "procedure %s: size %d" % (nm, size))
            need(entry == vw + size, "procedure %s: entry %d" % (nm, entry))
            need(nl >= 0 and ns >= 0 and 0 <= fs and fs + ns <= self.nstatics,
                 "procedure %s: locals %d statics %d from %d" % (nm, nl, ns, fs))
            names = [self.name(vw + 72 + 16 * k) for k in range(abs(np) + nl + ns)]
            self.procs.append([vw, nm, np, nl, ns, fs, names, entry])
        self.procs.sort()
        starts = [p[0] for p in self.procs] + [self.records]
        for i, p in enumerate(self.procs):
            p.append(self.instructions(p, starts[i + 1]))

    def instructions(self, p, limit):
        """Decodes a procedure's code from its entry up to the zero padding
        or constant blocks that begin the next procedure."""
        c = self.code
        vw, nm, np, nl, ns = p[0], p[1], p[2], p[3], p[4]
        ipc, out, starts, targets = p[7], [], set(), []
        while ipc < limit:
            op = struct.unpack_from("<i", c, ipc)[0]
            # No instruction has the number 0, and none follows 3 or 4 by a
            # 0: that is padding, or the title word of the next procedure's
            # first constant block.
            if op == 0 or (op in (3, 4) and ipc % 8 == 0 and struct.unpack_from("<i", c, ipc + 4)[0] == 0):
                break
            starts.add(ipc)
            ipc += 4
            if op in NOOPND:
                out.append(NAMES.get(op, str(op)))
                continue
            need(op in ONE or op == 77, "%s: opcode %d at %d" % (nm, op, ipc - 4))
            if ipc % 8:
                need(struct.unpack_from("<i", c, ipc)[0] == 98, "%s: operand not padded by noop" % nm)
                ipc += 4
            a = word(c, ipc)
            ipc += 8
            if op == 77:
                off = word(c, ipc)
                ipc += 8
                need(a >= 0 and off + a <= len(self.sp), "%s: string (%d, %d) outside" % (nm, a, off))
                out.append("str %r" % self.sp[off:off + a].decode("latin-1"))
                continue
            kind = ONE[op]
            if kind == "L":
                targets.append((ipc + a, op))
                out.append("%s" % NAMES[op])
            elif kind == "D":
                blk = ipc + a
                title = word(c, blk)
                need(title == (4 if op == 51 else 3) and blk < vw, "%s: constant block at %d" % (nm, blk))
                if op == 75:
                    out.append("real %r" % struct.unpack_from("<d", c, blk + 8)[0])
                else:
                    bits = c[blk + 16:blk + 48]
                    members = "".join(chr(ch) for ch in range(256) if bits[ch // 8] & (1 << (ch % 8)))
                    need(word(c, blk + 8) == len(members), "%s: cset member count" % nm)
                    out.append("cset %r" % members)
            elif kind == "F":
                need(-len(self.fieldnames) + self.field_count <= a < self.field_count, "%s: field %d" % (nm, a))
                fname = self.fieldnames[a] if a >= 0 else self.fieldnames[len(self.fieldnames) + a]
                out.append("field %s" % fname)
            elif kind == "G":
                need(0 <= a < self.nglobals, "%s: global %d" % (nm, a))
                out.append("global %s" % self.gl[a][0])
            elif kind == "A":
                need(0 <= a < abs(np), "%s: argument %d" % (nm, a))
                out.append("arg %s" % p[6][a])
            elif kind == "V":
                need(0 <= a < nl, "%s: local %d" % (nm, a))
                out.append("local %s" % p[6][abs(np) + a])
            elif kind == "S":
                need(p[5] <= a < p[5] + ns, "%s: static %d" % (nm, a))
                out.append("static %s" % p[6][abs(np) + nl + a - p[5]])
            elif kind == "K":
                need(1 <= a <= 67, "%s: keyword %d" % (nm, a))
                out.append("keywd %d" % a)
            else:
                out.append("%s %d" % (NAMES[op], a))
        for t, op in targets:
            need(t in starts or t == ipc, "%s: %s to %d, not an instruction" % (nm, NAMES[op], t))
        while ipc % 8 and ipc < limit:
            need(c[ipc] == 0, "%s: padding after the code not zero" % nm)
            ipc += 1
        while ipc < limit:
            title = word(c, ipc)
            need(title in (3, 4), "%s: stray bytes after the code at %d" % (nm, ipc))
            ipc += 16 if title == 3 else 48
        need(ipc == limit, "%s: constant blocks overrun the next procedure" % nm)
        need(self.loose or (out and out[-1] == "pfail"), "%s: code does not end in pfail" % nm)
        return out

    def read_lines(self):
        c = self.code
        need((self.linenums - self.filenms) % 16 == 0, "file-name table not whole entries")
        need((self.strcons - self.linenums) % 16 == 0, "line table not whole entries")
        self.files = []
        last = 0
        for k in range((self.linenums - self.filenms) // 16):
            at = self.filenms + 16 * k
            pos = word(c, at)
            need(pos >= last and pos <= self.records, "file-name entries out of order")
            last = pos
            self.files.append((pos, self.text(word(c, at + 8)).decode("latin-1")))
        self.lines = []
        last = 0
        for k in range((self.strcons - self.linenums) // 16):
            at = self.linenums + 16 * k
            pos = word(c, at)
            packed, zero = struct.unpack_from("<II", c, at + 8)
            need(zero == 0, "line entry's last 4 bytes not zero")
            need(pos >= last and pos <= self.records, "line entries out of order")
            last = pos
            syn = (packed >> 16) & 0x1F
            need(syn < len(SYNTAX), "syntax code %d" % syn)
            self.lines.append((pos, packed & 0xFFFF, packed >> 21, SYNTAX[syn]))


def summary(ic, code):
    out = []
    out.append("prologue runs %s" % ic.vm)
    out.append("header %s%s, trace %d, %d globals, %d statics, %d records, %d fields "
               "(entry width %d, row width %d)" % (
                   VERSION.decode(), " Z" if ic.compressed else "", ic.trace, ic.nglobals,
                   ic.nstatics, ic.nrec, ic.field_count, ic.entry_width, ic.row_width))
    for i, (nm, dw, vw) in enumerate(ic.gl):
        if dw == D_NULL:
            kind = "variable"
        elif vw < 0:
            kind = "builtin %d" % -vw
        elif vw >= ic.records:
            kind = "record %d" % ic.recat[vw]
        else:
            kind = "procedure"
        out.append("global %d %s: %s" % (i, nm, kind))
    for num in sorted(ic.recs):
        nm, fields = ic.recs[num]
        out.append("record %d %s(%s)" % (num, nm, ", ".join(fields)))
    for nm, off, row in ic.fieldrows:
        out.append("field %s: row %d, %s" % (nm, off, ", ".join("%s.%d" % kv for kv in row.items())))
    for extra in ic.fieldnames[ic.field_count:]:
        out.append("field name %s (no record)" % extra)
    for p in ic.procs:
        vw, nm, np, nl, ns, fs, names, entry, instrs = p
        out.append("procedure %s: %d params, %d locals, %d statics from %d (%s)" % (
            nm, np, nl, ns, fs, ", ".join(names)))
        if code:
            out.append("  " + "; ".join(instrs))
    for pos, f in ic.files:
        out.append("file %s" % f)
    out.append("%d line entries%s" % (len(ic.lines), "" if not ic.lines else ", first %d:%d %s" % ic.lines[0][1:]))
    return "\n".join(out)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print("usage: icode_read.py FILE [--code] [--lines] [--loose]", file=sys.stderr)
        return 2
    try:
        with open(args[0], "rb") as f:
            ic = Icode(f.read(), "--loose" in sys.argv)
        ic.read()
    except (Bad, ValueError, struct.error, zlib.error, KeyError, IndexError) as e:
        print("icode_read: %s: %s" % (args[0], e))
        return 1
    print(summary(ic, "--code" in sys.argv))
    if "--lines" in sys.argv:
        for pos, line, col, syn in ic.lines:
            print("line %d:%d %s" % (line, col, syn))
    return 0


if __name__ == "__main__":
    sys.exit(main())
