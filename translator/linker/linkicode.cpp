// The icode file's own parts: the prologue in front of the header, the
// tables after the code (records, the packed field table, names, globals,
// statics, file names, line numbers, the string space) and the header.
// The virtual machine reads all of it in place, so every layout here is a
// file format: byte for byte, little-endian, 8-byte aligned where it says.
#include <climits>
#include <cstring>
#include <string>

#include "common/logfile.h"
#include "translator/driver.h"
#include "translator/linker/linker.h"
#include "translator/linker/linksym.h"

namespace lnk
{

// ===========================================================================
// The prologue
// ===========================================================================

// A text in single quotes for the shell: nothing in it is expanded.
static std::string shquote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

/*
 * The text in front of the header.  It makes an icode file a shell script
 * that runs the virtual machine on itself; the virtual machine in turn finds
 * its header after the sentinel line, which must stand on a line of its own
 * ended by CR LF, followed by blanks, LF FF LF and a NUL, the whole text a
 * multiple of 8 bytes long so that the code after the header is aligned.
 */
std::string batch_text()
{
    std::string vm = (qentxloc && *qentxloc) ? qentxloc : "veqentx";
    std::string s = "#!/bin/sh\n";
    s += "exec " + shquote(vm) + " \"$0\" \"$@\"\n";
    s += Sentinel;
    s += "\r\n";
    size_t pad = 8 - (s.size() + 4) % 8;  // 1 to 8 blanks
    s.append(pad, ' ');
    s += "\n\f\n";
    s.push_back('\0');
    return s;
}

// ===========================================================================
// The field table
// ===========================================================================

/*
 * Field references are resolved at run time by (field, record number); the
 * table that answers them is a sparse matrix packed row by row into one
 * array, each row at the first displacement where its used entries land on
 * unused ones.  `hint` skips the dense prefix that no later row can use.
 */
struct FieldTable {
    std::vector<word> rowoff;  // per field
    std::vector<std::vector<unsigned char>> bitmap;
    std::vector<int> packed;  // -1 = unused
};

static FieldTable pack_fields()
{
    FieldTable ft;
    int nrec = nrecords;
    size_t hint = 0, used = 0;
    for (fentry *f = lffirst; f; f = f->f_nextentry) {
        std::vector<int> row(nrec, -1);
        for (const rentry &r : f->f_rlist)
            if (r.r_gp->g_procid >= 1 && r.r_gp->g_procid <= nrec)
                row[r.r_gp->g_procid - 1] = r.r_fnum;
        int first = -1, last = -1;
        for (int i = 0; i < nrec; i++)
            if (row[i] != -1) {
                if (first < 0)
                    first = i;
                last = i;
            }
        std::vector<unsigned char> bits((nrec + 7) / 8, 0);
        if (first < 0) {
            ft.rowoff.push_back(0);
            ft.bitmap.push_back(bits);
            continue;
        }
        size_t d = (hint > (size_t)first ? hint : (size_t)first) - first;
        for (;; d++) {
            bool fits = true;
            for (int i = first; i <= last && fits; i++)
                if (row[i] != -1 && d + i < ft.packed.size() && ft.packed[d + i] != -1)
                    fits = false;
            if (fits)
                break;
        }
        if (ft.packed.size() < d + last + 1)
            ft.packed.resize(d + last + 1, -1);
        for (int i = first; i <= last; i++)
            if (row[i] != -1) {
                ft.packed[d + i] = row[i];
                bits[i / 8] |= (unsigned char)(0x80 >> (i % 8));
            }
        ft.rowoff.push_back((word)d);
        ft.bitmap.push_back(bits);
        if (d + last + 1 > used)
            used = d + last + 1;
        while (hint < used && ft.packed[hint] != -1)
            hint++;
    }
    ft.packed.resize(used);
    return ft;
}

static void putwidth(word v, int width)
{
    if (width == 1)
        charout((int)v);
    else if (width == 2)
        shortout((int)v);
    else
        intout((int32_t)v);
}

static void padword()
{
    while (pc & 7)
        charout(0);
}

// ===========================================================================
// gentables
// ===========================================================================

static void nameout(word off)
{
    wordout((word)strlen(lsp(off)));
    wordout(off);
}

static void put64(unsigned char *h, int at, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        h[at + i] = (unsigned char)(v >> (8 * i));
}

/*
 * Writes everything after the code of the last procedure and then the
 * header over its placeholder.  A link with errors gets no header: the
 * placeholder's zeros are no valid version, so a file left behind can never
 * be taken for a program.
 */
void gentables()
{
    padword();
    word records_off = pc;
    wordout(nrecords);
    int maxfields = 0;
    for (gentry *g = lgfirst; g; g = g->g_next) {
        if (!(g->g_flag & F_Record) || (g->g_flag & (F_Proc | F_Builtin)))
            continue;
        int n = g->g_nargs < 0 ? 0 : g->g_nargs;
        if (n > maxfields)
            maxfields = n;
        std::vector<word> fnames(n, -1);
        bool method = false;
        for (fentry *f = lffirst; f; f = f->f_nextentry)
            for (const rentry &r : f->f_rlist)
                if (r.r_gp == g && r.r_fnum >= 0 && r.r_fnum < n) {
                    fnames[r.r_fnum] = f->f_name;
                    if (strcmp(lsp(f->f_name), "__m") == 0)
                        method = true;
                }
        g->g_pc = pc;
        wordout(T_Proc);
        wordout(72 + 16 * (word)n);
        wordout(0);
        wordout(n);
        wordout(method ? -3 : -2);
        wordout(g->g_procid);
        wordout(1);
        nameout(g->g_name);
        for (word fn : fnames) {
            if (fn >= 0) {
                nameout(fn);
            } else {
                wordout(0);
                wordout(0);
            }
        }
    }

    word rows_off = pc;
    int entry_width = maxfields <= 254 ? 1 : maxfields <= 65535 ? 2 : 4;
    FieldTable ft = pack_fields();
    word maxrow = 0;
    for (word r : ft.rowoff)
        if (r > maxrow)
            maxrow = r;
    int row_width = maxrow <= 253 ? 1 : maxrow < 65535 ? 2 : 4;
    for (word r : ft.rowoff)
        putwidth(r, row_width);
    for (const auto &b : ft.bitmap)
        outblock(b.data(), b.size());
    padword();
    word ftab_off = pc;
    for (int e : ft.packed)
        putwidth(e, entry_width);
    padword();

    word fnames_off = pc;
    for (fentry *f = lffirst; f; f = f->f_nextentry)
        nameout(f->f_name);
    for (size_t i = ufields.size(); i-- > 0;)
        nameout(ufields[i].uf_name);

    word globals_off = pc;
    for (gentry *g = lgfirst; g; g = g->g_next) {
        if (g->g_flag & F_Builtin) {
            wordout((word)D_Proc);
            wordout(-(word)g->g_procid);
        } else if (g->g_flag & (F_Proc | F_Record)) {
            if (g->g_pc < 0) {
                if (ndamaged == 0)
                    lfatal(lsp(g->g_name), "procedure declared but not defined in ucode");
                wordout((word)D_Null);
                wordout(0);
                continue;
            }
            wordout((word)D_Proc);
            wordout(g->g_pc);
        } else {
            wordout((word)D_Null);
            wordout(0);
        }
    }
    word gnames_off = pc;
    for (gentry *g = lgfirst; g; g = g->g_next)
        nameout(g->g_name);
    word statics_off = pc;
    for (int i = 0; i < lstatics; i++) {
        wordout((word)D_Null);
        wordout(0);
    }

    word filenms_off = pc;
    for (const fnmentry &f : fnmtbl) {
        wordout(f.fn_pc);
        wordout(f.fn_sname);
    }
    word linenums_off = pc;
    for (const lnentry &l : lntable) {
        wordout(l.ln_pc);
        intout((int32_t)l.ln_line);
        intout(0);
    }
    word strcons_off = pc;
    outblock(lsspace.data(), (size_t)lsfree);
    flushcode();
    word codesize = pc;

    if (fatals > 0)
        return;

    unsigned char h[HeaderSize] = {};
    put64(h, 0, (uint64_t)codesize);
    put64(h, 8, (uint64_t)(word)trace);
    put64(h, 16, (uint64_t)records_off);
    put64(h, 24, (uint64_t)ftab_off);
    put64(h, 32, (uint64_t)fnames_off);
    put64(h, 40, (uint64_t)globals_off);
    put64(h, 48, (uint64_t)gnames_off);
    put64(h, 56, (uint64_t)statics_off);
    put64(h, 64, (uint64_t)strcons_off);
    put64(h, 72, (uint64_t)filenms_off);
    put64(h, 80, (uint64_t)linenums_off);
    memcpy(h + 88, IVersion, 16);
    h[216] = (unsigned char)entry_width;
    h[218] = (unsigned char)row_width;
    put64(h, 224, (uint64_t)ft.rowoff.size());
    put64(h, 232, (uint64_t)rows_off);
    if (fseek(outfile, (long)hdrsize, SEEK_SET) != 0 || fwrite(h, 1, HeaderSize, outfile) != HeaderSize)
        lquit("cannot write icode file");

    if (verbose > 1) {
        fprintf(stderr, "  bootstrap  %7ld\n", (long)hdrsize);
        fprintf(stderr, "  header     %7ld\n", (long)HeaderSize);
        fprintf(stderr, "  procedures %7ld\n", (long)records_off);
        fprintf(stderr, "  records    %7ld\n", (long)(ftab_off - records_off));
        fprintf(stderr, "  fields     %7ld\n", (long)(globals_off - ftab_off));
        fprintf(stderr, "  globals    %7ld\n", (long)(statics_off - globals_off));
        fprintf(stderr, "  statics    %7ld\n", (long)(filenms_off - statics_off));
        fprintf(stderr, "  linenums   %7ld\n", (long)(strcons_off - filenms_off));
        fprintf(stderr, "  strings    %7ld\n", (long)(codesize - strcons_off));
        fprintf(stderr, "  total      %7ld\n", (long)(hdrsize + HeaderSize + codesize));
    }
}

}  // namespace lnk
