// The ucode reader and the linker's symbol tables: the string space, the
// identifier, global and field hashes, and the per-procedure local and
// constant tables.
//
// The reader is word-oriented, as ucode was designed to be read: a word ends
// at a blank, tab, comma or line end, and `nlflag` remembers whether the line
// ended with it, so that `newline` knows whether there is a rest of the line
// to skip.  Every routine treats the file as untrusted: a number where none
// stands, a line that ends early, or a value out of range is reported through
// `ubad`, never read as a default.
#include "translator/linker/linksym.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/builtins.h"
#include "common/opcodes.h"
#include "translator/linker/linker.h"

namespace lnk
{

FILE *infile = nullptr;
std::string inname;
int nlflag = 0;

std::vector<char> lsspace;
word lsfree = 0;

// Table sizes at start; all tables grow on demand.
static constexpr size_t stsize = 200000;
static constexpr int ihsize = 128;
static constexpr int ghsize = 128;
static constexpr int fhsize = 32;

// Label numbers are an index into a table, and no procedure has millions
// of labels: a number beyond this is damage, and the limit keeps a single
// bad number from claiming gigabytes.  (Locals and constants need no limit:
// they are numbered densely, so each must be the next one.)
constexpr int MaxLabel = 1 << 22;

struct ientry {
    ientry *i_blink;
    word i_name;
    int i_length;  // including the NUL
};

static std::deque<ientry> ientries;
static std::vector<ientry *> lihash;
static std::vector<gentry *> lghash;
static std::vector<fentry *> lfhash;
static std::deque<gentry> gentries;
static std::deque<fentry> fentries;

gentry *lgfirst, *lglast;
fentry *lffirst, *lflast;
std::vector<lentry> lltable;
std::vector<centry> lctable;
int nlocal, nconst;
int argoff, dynoff, lstatics, static1;
int nrecords;
int nfields;

// ===========================================================================
// Reading words and numbers
// ===========================================================================

void lsreserve(word n)
{
    if ((size_t)(lsfree + n) > lsspace.size()) {
        size_t sz = lsspace.size() ? lsspace.size() : stsize;
        while (sz < (size_t)(lsfree + n))
            sz *= 2;
        lsspace.resize(sz);
    }
}

// Consumes what follows a line-ending character: carriage returns before a
// line feed are part of the line end.
static void endline(int c)
{
    while (c == '\r')
        c = getc(infile);
    if (c == '\n') {
        nlflag = 1;
    } else {
        nlflag = 0;
        if (c != EOF)
            ungetc(c, infile);
    }
}

/*
 * Reads the next word into the string space at `lsfree` (not counted) and
 * answers its offset, or -1 at the end of the section: a form feed or the
 * end of the file.  The word may be empty, e.g. at a line end after a blank.
 */
word getstr()
{
    int c;
    do
        c = getc(infile);
    while (c == ' ' || c == '\t' || c == '\r');
    if (c == EOF) {
        nlflag = 1;
        return -1;
    }
    if (c == '\f') {
        c = getc(infile);
        if (c == '\r')
            c = getc(infile);
        nlflag = 1;
        return -1;
    }
    word len = 0;
    nlflag = 0;
    for (;;) {
        if (c == EOF) {
            nlflag = 1;
            break;
        }
        if (c == '\n') {
            nlflag = 1;
            break;
        }
        if (c == '\r') {
            endline(c);
            break;
        }
        if (c == ',')
            break;
        if ((c == ' ' || c == '\t') && len > 0)
            break;
        lsreserve(len + 2);
        lsspace[lsfree + len++] = (char)c;
        c = getc(infile);
    }
    lsreserve(len + 1);
    lsspace[lsfree + len] = '\0';
    return lsfree;
}

/*
 * The number of the next ucode word, with the table's spelling in *name (or
 * the word itself when it is not in the table, answering 0); -1 at the end
 * of the section.  Empty words at line ends are skipped, so blank lines and
 * trailing blanks do not matter.
 */
int getopc(const char **name)
{
    word off;
    for (;;) {
        off = getstr();
        if (off < 0)
            return -1;
        if (lsspace[off] != '\0' || !nlflag)
            break;
    }
    const OpEntry *op = oplookup(lsp(off));
    if (op == nullptr) {
        *name = lsp(off);
        return 0;
    }
    *name = op->name;
    return op->number;
}

word getid()
{
    word off = getstr();
    if (off < 0)
        return -1;
    return putident((int)strlen(lsp(off)) + 1, 1);
}

/*
 * The rest of the line without its trailing blanks, installed.  Used for
 * file names, which may hold blanks.
 */
word getrest() { return putident(readrest() + 1, 1); }

/*
 * Places the rest of the line, without its trailing blanks, at `lsfree`
 * (not counted) and answers its length.
 */
int readrest()
{
    int c;
    do
        c = getc(infile);
    while (c == ' ' || c == '\t');
    word len = 0;
    while (c != EOF && c != '\n' && c != '\r') {
        lsreserve(len + 2);
        lsspace[lsfree + len++] = (char)c;
        c = getc(infile);
    }
    if (c == EOF)
        nlflag = 1;
    else
        endline(c);
    while (len > 0 && (lsspace[lsfree + len - 1] == ' ' || lsspace[lsfree + len - 1] == '\t'))
        len--;
    lsreserve(len + 1);
    lsspace[lsfree + len] = '\0';
    if (len >= INT_MAX - 1)
        ubad("ucode line too long");
    return (int)len;
}

// Consumes the character that ended a number: a separator, or the line end.
static void endnumber(int c)
{
    if (c == '\n' || c == '\r' || c == EOF)
        endline(c);
    else if (c != ',' && c != ' ' && c != '\t')
        ungetc(c, infile);
}

/*
 * A decimal number (with an optional sign) or an octal one (flags).  A field
 * that holds no digits, or a line that has already ended, is damage: a
 * truncated line would otherwise read as 0.  The value stops growing at
 * INT_MAX, like the translator's own numbers.
 */
static int getnumber(int base, const char *expected)
{
    if (nlflag)
        ubad("truncated line in ucode");
    int c;
    do
        c = getc(infile);
    while (c == ' ' || c == '\t');
    int sign = 1;
    if (base == 10 && c == '-') {
        sign = -1;
        c = getc(infile);
    }
    int n = 0, digits = 0;
    while (c >= '0' && c < '0' + base) {
        int d = c - '0';
        n = n > (INT_MAX - d) / base ? INT_MAX : n * base + d;
        digits++;
        c = getc(infile);
    }
    if (digits == 0) {
        if (c == '\n' || c == '\r' || c == EOF)
            ubad("truncated line in ucode");
        ubad("%s", expected);
    }
    endnumber(c);
    return sign * n;
}

int getdec() { return getnumber(10, "number expected in ucode"); }
int getoct() { return getnumber(8, "octal number expected in ucode"); }

/*
 * An integer literal of `length` characters: decimal digits, or a radix, r
 * and digits of that radix.  A value beyond 64 bits answers -1 with the text
 * installed in *text, to be converted at run time; the digits of a radix are
 * not checked against it, as the translator has done that already.
 */
word getint(int length, word *text)
{
    if (length <= 0)
        ubad("bad integer literal length in ucode");
    if (nlflag)
        ubad("truncated line in ucode");
    word off = getstr();
    if (off < 0)
        ubad("truncated line in ucode");
    const char *s = lsp(off);
    if ((int)strlen(s) != length)
        ubad("bad integer literal in ucode");
    uint64_t v = 0, radix = 10;
    bool big = false;
    int i = 0;
    if (s[0] < '0' || s[0] > '9')
        ubad("bad integer literal in ucode");
    for (; s[i] >= '0' && s[i] <= '9'; i++) {
        if (v > (UINT64_MAX - 9) / 10)
            big = true;
        v = v * 10 + (s[i] - '0');
    }
    if (s[i] == 'r' || s[i] == 'R') {
        if (big || v < 2 || v > 36)
            ubad("bad integer literal in ucode");
        radix = v;
        v = 0;
        if (s[++i] == '\0')
            ubad("bad integer literal in ucode");
        for (; s[i]; i++) {
            int c = s[i], d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'z')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'Z')
                d = c - 'A' + 10;
            else
                ubad("bad integer literal in ucode");
            if (v > (UINT64_MAX - (uint64_t)d) / radix)
                big = true;
            v = v * radix + (uint64_t)d;
        }
    } else if (s[i] != '\0') {
        ubad("bad integer literal in ucode");
    }
    if (big || v > (uint64_t)INT64_MAX) {
        *text = putident(length + 1, 1);
        return -1;
    }
    return (word)v;
}

/*
 * A real literal as the translator wrote it.  The text is converted with
 * strtod, correctly rounded, so that a literal and the same text converted
 * at run time are the same number; a literal too large becomes infinity.
 */
double getreal()
{
    if (nlflag)
        ubad("truncated line in ucode");
    word off = getstr();
    if (off < 0)
        ubad("truncated line in ucode");
    const char *s = lsp(off);
    // Only the literal forms of the language: digits, a fraction, an
    // exponent.  strtod alone would also take "inf", "nan" and hex floats.
    const char *p = s;
    int mant = 0;
    while (*p >= '0' && *p <= '9')
        p++, mant++;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9')
            p++, mant++;
    }
    if (mant == 0)
        ubad("bad real literal in ucode");
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        if (*p < '0' || *p > '9')
            ubad("bad real literal in ucode");
        while (*p >= '0' && *p <= '9')
            p++;
    }
    if (*p != '\0')
        ubad("bad real literal in ucode");
    errno = 0;
    return strtod(s, nullptr);
}

/*
 * A label operand "L%d", after the tab or blank that separates it.
 */
int getlab()
{
    if (nlflag)
        ubad("truncated line in ucode");
    int c;
    do
        c = getc(infile);
    while (c == ' ' || c == '\t');
    if (c != 'L') {
        if (c == '\n' || c == '\r' || c == EOF)
            ubad("truncated line in ucode");
        ubad("bad label in ucode");
    }
    int n = getdec();
    if (n < 0 || n >= MaxLabel)
        ubad("bad label in ucode");
    return n;
}

/*
 * A string or cset literal of n bytes, each written as an octal number.  The
 * bytes are read one by one and only then stored, so a length that the line
 * does not hold is found as a truncated line instead of claiming memory.
 */
word getstrlit(int n)
{
    if (n < 0)
        ubad("bad string literal length in ucode");
    std::string buf;
    for (int i = 0; i < n; i++) {
        int v = getoct();
        if (v > 255)
            ubad("bad string literal in ucode");
        buf.push_back((char)v);
    }
    lsreserve((word)n + 1);
    memcpy(lsp(lsfree), buf.data(), n);
    lsspace[lsfree + n] = '\0';
    return putident(n + 1, 1);
}

void newline()
{
    if (!nlflag) {
        int c;
        do
            c = getc(infile);
        while (c != '\n' && c != EOF);
    }
    nlflag = 0;
}

// The next character that is not blank space, left unread: EOF or '\f'
// where a section ends.
int peekline()
{
    int c;
    do
        c = getc(infile);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (c != EOF)
        ungetc(c, infile);
    return c;
}

// ===========================================================================
// The string space and the identifier hash
// ===========================================================================

// Every literal of the program passes through this table, so it grows with
// them and hashes every byte: a sum of the bytes would send the many short
// texts of a large program to a few chains.
static size_t ihashval(const char *s, int len)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < len; i++)
        h = (h ^ (unsigned char)s[i]) * 16777619u;
    return h & (lihash.size() - 1);
}

static void igrow()
{
    std::vector<ientry *> old(lihash.size() * 2, nullptr);
    old.swap(lihash);
    for (ientry *head : old)
        for (ientry *ip = head, *next; ip; ip = next) {
            next = ip->i_blink;
            size_t h = ihashval(lsp(ip->i_name), ip->i_length);
            ip->i_blink = lihash[h];
            lihash[h] = ip;
        }
}

/*
 * Finds the text of `len` bytes (NUL included) that stands at `lsfree`;
 * installs it when it is new and `install` is set.  Equal literals and
 * identifiers thus share one copy, and a name is known by its offset alone.
 */
word putident(int len, int install)
{
    const char *s = lsp(lsfree);
    size_t h = ihashval(s, len);
    for (ientry *ip = lihash[h]; ip; ip = ip->i_blink)
        if (ip->i_length == len && memcmp(lsp(ip->i_name), s, len) == 0)
            return ip->i_name;
    if (!install)
        return -1;
    if (ientries.size() >= 2 * lihash.size()) {
        igrow();
        h = ihashval(s, len);
    }
    ientries.push_back({lihash[h], lsfree, len});
    lihash[h] = &ientries.back();
    word off = lsfree;
    lsfree += len;
    return off;
}

word instid(const char *s, size_t len)
{
    if (len >= (size_t)INT_MAX)
        lquit("identifier too long");
    lsreserve((word)len + 1);
    memcpy(lsp(lsfree), s, len);
    lsspace[lsfree + len] = '\0';
    return putident((int)len + 1, 1);
}

word instid(const char *s) { return instid(s, strlen(s)); }

// ===========================================================================
// Globals and fields
// ===========================================================================

gentry *glocate(word name)
{
    for (gentry *p = lghash[name & (lghash.size() - 1)]; p; p = p->g_blink)
        if (p->g_name == name)
            return p;
    return nullptr;
}

// Doubles a hash of entries keyed by their name offset, so that chains stay
// short however many globals and fields a program has.
template <class E> static void grow(std::vector<E *> &heads, E *E::*link, word E::*name)
{
    std::vector<E *> old(heads.size() * 2, nullptr);
    old.swap(heads);
    for (E *head : old)
        for (E *e = head, *next; e; e = next) {
            next = e->*link;
            size_t h = (size_t)(e->*name) & (heads.size() - 1);
            e->*link = heads[h];
            heads[h] = e;
        }
}

gentry *putglobal(word name, int flag, int nargs, int procid)
{
    gentry *p = glocate(name);
    if (p) {
        p->g_flag |= flag | F_Global;
        p->g_nargs = nargs;
        p->g_procid = procid;
        return p;
    }
    if (gentries.size() >= 2 * lghash.size())
        grow(lghash, &gentry::g_blink, &gentry::g_name);
    gentries.emplace_back();
    p = &gentries.back();
    size_t h = name & (lghash.size() - 1);
    p->g_blink = lghash[h];
    lghash[h] = p;
    p->g_name = name;
    p->g_flag = flag | F_Global;
    p->g_nargs = nargs;
    p->g_procid = procid;
    p->g_index = lglast ? lglast->g_index + 1 : 0;
    if (lglast)
        lglast->g_next = p;
    else
        lgfirst = p;
    lglast = p;
    return p;
}

fentry *flocate(word name)
{
    for (fentry *p = lfhash[name & (lfhash.size() - 1)]; p; p = p->f_blink)
        if (p->f_name == name)
            return p;
    return nullptr;
}

/*
 * Enters field `fname` as position `fnum` of record `gp`.  The record list
 * of a field stays ordered by record number, which the field table's rows
 * are built from.
 */
void putfield(word fname, gentry *gp, int fnum)
{
    fentry *fp = flocate(fname);
    if (fp == nullptr) {
        if (fentries.size() >= 2 * lfhash.size())
            grow(lfhash, &fentry::f_blink, &fentry::f_name);
        fentries.emplace_back();
        fp = &fentries.back();
        size_t h = fname & (lfhash.size() - 1);
        fp->f_blink = lfhash[h];
        lfhash[h] = fp;
        fp->f_name = fname;
        fp->f_fid = ++nfields;
        fp->f_rlist.push_back({gp, fnum});
        if (lflast)
            lflast->f_nextentry = fp;
        else
            lffirst = fp;
        lflast = fp;
        return;
    }
    auto &rl = fp->f_rlist;
    size_t i = 0;
    while (i < rl.size() && rl[i].r_gp->g_procid < gp->g_procid)
        i++;
    rl.insert(rl.begin() + i, {gp, fnum});
}

// Enters every kept global and field again under the offset its name has in
// a rebuilt string space; the identifier hash is rebuilt by instid.
void rehash_tables()
{
    std::fill(lghash.begin(), lghash.end(), nullptr);
    std::fill(lfhash.begin(), lfhash.end(), nullptr);
    std::fill(lihash.begin(), lihash.end(), nullptr);
    ientries.clear();
    std::vector<char> old;
    old.swap(lsspace);
    lsfree = 0;
    lsspace.assign(old.size() ? old.size() : stsize, '\0');
    for (gentry *g = lgfirst; g; g = g->g_next) {
        g->g_name = instid(&old[g->g_name]);
        size_t h = g->g_name & (lghash.size() - 1);
        g->g_blink = lghash[h];
        lghash[h] = g;
    }
    for (fentry *f = lffirst; f; f = f->f_nextentry) {
        f->f_name = instid(&old[f->f_name]);
        size_t h = f->f_name & (lfhash.size() - 1);
        f->f_blink = lfhash[h];
        lfhash[h] = f;
    }
}

// ===========================================================================
// Locals and constants of the procedure being read
// ===========================================================================

void locinit()
{
    nlocal = -1;
    nconst = -1;
    argoff = 0;
    dynoff = 0;
    static1 = lstatics;
}

/*
 * Enters local n.  Locals are numbered densely from 0 in the order they are
 * declared, each once: the procedure block's name list and its counts are
 * both taken from these entries, so a gap or a repeated number (damaged
 * ucode) would make them disagree.
 * An undeclared identifier (flags 0) becomes the global of that name, a
 * builtin function, or a dynamic local, in that order of preference.
 */
void putlocal(int n, word name, int flags, int report, word procname)
{
    if (n != nlocal + 1)
        ubad("bad local index in ucode");
    if ((size_t)n >= lltable.size())
        lltable.resize(n + 1);
    if (n > nlocal)
        nlocal = n;
    lentry &lp = lltable[n];
    lp = lentry();
    lp.l_name = name;
    lp.l_flag = flags;
    if (flags == 0) {
        if (gentry *gp = glocate(name)) {
            lp.l_flag = F_Global;
            lp.l_global = gp;
            return;
        }
        if (int bi = builtin_index(lsp(name))) {
            lp.l_flag = F_Global | F_Builtin;
            lp.l_global = putglobal(name, F_Builtin | F_Proc, -1, bi);
            return;
        }
        if (report)
            lwarn(lsp(name), "undeclared identifier, procedure ", lsp(procname));
        lp.l_flag = F_Dynamic;
        lp.l_offset = ++dynoff;
    } else if (flags & F_Global) {
        if (flags & ~F_Global)
            ubad("putlocal: unknown flags");
        lp.l_global = glocate(name);
        if (lp.l_global == nullptr)
            ubad("putlocal: global not in global table");
    } else if (flags == F_Argument) {
        lp.l_offset = ++argoff;
    } else if (flags == F_Dynamic) {
        lp.l_offset = ++dynoff;
    } else if (flags == F_Static) {
        lp.l_offset = ++lstatics;
    } else {
        ubad("putlocal: unknown flags");
    }
}

void putconst(int n, int flags, int len, word cpc, word val)
{
    if (n != nconst + 1)
        ubad("bad constant index in ucode");
    if ((size_t)n >= lctable.size())
        lctable.resize(n + 1);
    if (n > nconst)
        nconst = n;
    centry &cp = lctable[n];
    cp = centry();
    cp.c_flag = flags;
    cp.c_pc = cpc;
    if (flags & F_IntLit) {
        cp.c_val = val;
    } else if (flags & (F_StrLit | F_CsetLit)) {
        cp.c_val = val;
        cp.c_length = len;
    } else if (flags & F_RealLit) {
        cp.c_val = val;
    } else {
        ubad("putconst: bad flags: %06o", flags);
    }
}

// ===========================================================================
// Start and end of a link
// ===========================================================================

void linit()
{
    lsspace.assign(stsize, '\0');
    lsfree = 0;
    ientries.clear();
    lihash.assign(ihsize, nullptr);
    lghash.assign(ghsize, nullptr);
    lfhash.assign(fhsize, nullptr);
    gentries.clear();
    fentries.clear();
    lgfirst = lglast = nullptr;
    lffirst = lflast = nullptr;
    lltable.assign(100, lentry());
    lctable.assign(100, centry());
    nlocal = nconst = -1;
    argoff = dynoff = lstatics = static1 = 0;
    nrecords = 0;
    nfields = 0;
    llfiles.clear();
    linvk.clear();
    codeb.clear();
    labels.assign(500, 0);
    lntable.clear();
    fnmtbl.clear();
    ufields.clear();
    pc = 0;
    lineno = colmno = 0;
    // main is always global number 0: the virtual machine starts there.
    putglobal(instid("main"), F_Global, 0, 0);
}

void lmfree()
{
    std::vector<char>().swap(lsspace);
    lsfree = 0;
    ientries.clear();
    lihash.clear();
    lghash.clear();
    lfhash.clear();
    gentries.clear();
    fentries.clear();
    lgfirst = lglast = nullptr;
    lffirst = lflast = nullptr;
    std::vector<lentry>().swap(lltable);
    std::vector<centry>().swap(lctable);
    std::vector<unsigned char>().swap(codeb);
    std::vector<word>().swap(labels);
    std::vector<lnentry>().swap(lntable);
    std::vector<fnmentry>().swap(fnmtbl);
    std::vector<ufentry>().swap(ufields);
    llfiles.clear();
    linvk.clear();
}

}  // namespace lnk
