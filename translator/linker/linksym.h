// The linker's process-wide tables and the routines the linker's files share:
// the ucode reader, the string space, the global, field, local and constant
// tables, the link list, the code buffer and the tables of the icode file.
// Nothing outside translator/link*.cpp includes this header; the driver sees
// only translator/linker.h.
#ifndef VEQENT_TRANSLATOR_LINKSYM_H
#define VEQENT_TRANSLATOR_LINKSYM_H

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// The linker's internals live in their own namespace: the translator has
// tables of the same names (gentry, lentry, glocate, ...) for its own
// symbol tables, and both are linked into one program.
namespace lnk
{

using word = int64_t;

// ---------------------------------------------------------------------------
// Flags of globals, locals and constants.  The low ones are the ones the
// translator writes into ucode; 2 is the linker's own "not yet known to be
// referenced" mark and 256 the "undeclared identifiers are errors" mode.
// ---------------------------------------------------------------------------
constexpr int F_Global = 01;
constexpr int F_Unref = 02;
constexpr int F_Proc = 04;
constexpr int F_Record = 010;
constexpr int F_Dynamic = 020;
constexpr int F_Static = 040;
constexpr int F_Builtin = 0100;
constexpr int F_ImpError = 0400;
constexpr int F_Argument = 01000;
constexpr int F_IntLit = 02000;
constexpr int F_RealLit = 04000;
constexpr int F_StrLit = 010000;
constexpr int F_CsetLit = 020000;

// Descriptor words of the globals the icode file holds.
constexpr uint64_t D_Null = 0xA000000000000000ULL;
constexpr uint64_t D_Proc = 0xB000000000000006ULL;

// Block title words of the blocks the linker lays down in the code.
constexpr word T_Real = 3;
constexpr word T_Cset = 4;
constexpr word T_Proc = 6;

constexpr const char *UVersion = "U12.1.00";
constexpr const char *IVersion = "I12.V.31FT/32/64";
constexpr int HeaderSize = 248;
constexpr const char *Sentinel = "rem [executable Qent binary follows]";

// ---------------------------------------------------------------------------
// Damaged ucode.  Ucode is outside input: a file may be truncated, edited by
// hand or written by another program.  Every malformation is reported as a
// counted link error naming the file, and the rest of that file is left
// out of the link; the link goes on with the other files so that all their
// errors are reported too, and the output is removed at the end.
// ---------------------------------------------------------------------------
struct UcodeDamage {
};
[[noreturn]] void ubad(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ufault(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// A fatal end of the translator, for what no later step can repair (a file
// that cannot be opened, a write that failed): the message goes to standard
// error after the program's name, the icode file is removed when this link
// created it, and the process ends with status 1.
[[noreturn]] void lquit(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void cannotopen(const char *msg, const char *name);

// ---------------------------------------------------------------------------
// Reader (linkread.cpp).
// ---------------------------------------------------------------------------
extern FILE *infile;
extern std::string inname;
extern int nlflag;

word getstr();
int getopc(const char **name);
word getid();
word getrest();
int readrest();
int getdec();
int getoct();
word getint(int length, word *text);
double getreal();
int getlab();
word getstrlit(int n);
void newline();
int peekline();

// ---------------------------------------------------------------------------
// String space: every name and literal once, each followed by a NUL, named
// by its offset.  A word being read sits at lsfree without being counted.
// ---------------------------------------------------------------------------
extern std::vector<char> lsspace;
extern word lsfree;
inline char *lsp(word off) { return &lsspace[off]; }
void lsreserve(word n);
word putident(int len, int install);
word instid(const char *s);
word instid(const char *s, size_t len);

// ---------------------------------------------------------------------------
// Globals, fields, locals and constants.
// ---------------------------------------------------------------------------
struct gentry {
    gentry *g_blink = nullptr;  // hash chain
    word g_name = 0;
    int g_flag = 0;
    int g_nargs = 0;
    int g_procid = 0;  // record number, or builtin position from 1
    word g_pc = -1;    // procedure or constructor block, -1 until written
    int g_index = 0;
    int g_file = -1;  // link-list entry whose code defines the procedure
    std::vector<gentry *> g_refs;
    gentry *g_next = nullptr;  // global list in order of entry
};

struct rentry {
    gentry *r_gp;  // the record
    int r_fnum;    // position of the field within it, from 0
};

struct fentry {
    fentry *f_blink = nullptr;
    word f_name = 0;
    int f_fid = 0;                // from 1 in order of first declaration
    std::vector<rentry> f_rlist;  // ascending record number
    fentry *f_nextentry = nullptr;
};

struct lentry {
    word l_name = 0;
    int l_flag = 0;
    gentry *l_global = nullptr;  // for a global
    int l_offset = 0;            // for arguments, dynamic locals, statics: from 1
};

struct centry {
    int c_flag = 0;
    bool c_bigint = false;  // an integer literal kept as its text
    word c_val = 0;         // integer, bits of the real, or text offset
    int c_length = 0;
    word c_pc = 0;
};

extern gentry *lgfirst, *lglast;
extern fentry *lffirst, *lflast;
extern std::vector<lentry> lltable;
extern std::vector<centry> lctable;
extern int nlocal, nconst;
extern int argoff, dynoff, lstatics, static1;
extern int nrecords;
extern int nfields;

gentry *putglobal(word name, int flag, int nargs, int procid);
gentry *glocate(word name);
fentry *flocate(word name);
void putfield(word fname, gentry *gp, int fnum);
void locinit();
void putlocal(int n, word name, int flags, int report, word procname);
void putconst(int n, int flags, int len, word pc, word val);
void linit();
void lmfree();
void rehash_tables();

// ---------------------------------------------------------------------------
// Link list and global resolution (linkresolve.cpp).
// ---------------------------------------------------------------------------
struct lfile {
    std::string lf_name;  // path as found, empty once cleared
    std::string lf_uid;
    bool lf_hasuid = false;
    bool lf_damaged = false;  // a malformation was reported: skip it
};
extern std::deque<lfile> llfiles;
extern int curlfile;  // index in llfiles of the file being read
extern std::vector<std::string> linvk;

int alsolink(const char *name);
int readglob(lfile &lf);
void scanrefs();
std::string replace_ext(const std::string &name, const char *ext);
// Runs `pass` over the code section of every file still in the link, with
// `infile` open on it; a file found damaged is marked, `undo` (when given)
// drops what the pass had made of it, and later passes leave it out.
void each_code_section(void (*pass)(), void (*undo)());

// ---------------------------------------------------------------------------
// Code generation (linkcode.cpp) and the icode file (linkicode.cpp).
// ---------------------------------------------------------------------------
struct lnentry {
    word ln_pc;
    uint32_t ln_line;  // column << 21 | syntax << 16 | line
};
struct fnmentry {
    word fn_pc;
    word fn_sname;
};
struct ufentry {
    word uf_name;
    int uf_num;  // -1, -2, ... in order of first use
};

extern FILE *outfile;
extern word hdrsize;
extern word pc;
extern std::vector<unsigned char> codeb;
extern std::vector<word> labels;
extern std::vector<lnentry> lntable;
extern std::vector<fnmentry> fnmtbl;
extern std::vector<ufentry> ufields;
extern int lineno, colmno;
extern std::string qntname;

void intout(int32_t v);
void wordout(word v);
void shortout(int v);
void charout(int v);
void outblock(const void *p, size_t n);
void flushcode();
void discardcode();
void gencode();
void gentables();

// Link errors counted so far (lfatal, ufault, ubad), and how many files
// were left out of the link as damaged: what they declared but could not
// define is no further error.
extern int fatals;
extern int ndamaged;
std::string source_name(const std::string &path);
std::string batch_text();

}  // namespace lnk

#endif
