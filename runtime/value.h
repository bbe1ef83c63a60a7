/*
 * The value model: descriptors, type codes and the layout of every block.
 *
 * This is the keystone of the virtual machine.  The linker writes blocks of
 * these layouts into icode and the loader uses them in place; the allocators
 * fill them, the collector walks them by the sizes and offsets below, and the
 * conversions read them.  Every layout is therefore checked with static_assert:
 * a field moved here silently breaks icode files and the collector.
 *
 * Everything is 64-bit: a word is 64 bits, pointers are 64 bits, a descriptor
 * is 16 bytes.
 */
#ifndef VEQENT_RUNTIME_VALUE_H
#define VEQENT_RUNTIME_VALUE_H

#include <cstddef>
#include <cstdint>

typedef int64_t word;
typedef uint64_t uword;

union block;
struct descrip;
struct b_coexpr;
struct b_proc;

/*
 * `descrip`: for a string (a qualifier) `dword` is the length, bit 63 clear,
 * and `vword.sptr` points at the characters, which need not end in a NUL and
 * may lie anywhere.  Otherwise `dword` holds flag bits and a type code (or, for
 * a plain variable, a word offset) and `vword` the value or a pointer.
 */
struct descrip {
    uword dword;
    union {
        word integr;             /* integer value */
        double realval;          /* real value (reals have no block) */
        char *sptr;              /* string characters */
        union block *bptr;       /* block */
        struct descrip *descptr; /* descriptor (plain variable, offset 0) */
    } vword;
};
typedef struct descrip *dptr;
static_assert(sizeof(descrip) == 16, "a descriptor is two words");

/* Flag bits of dword. */
constexpr uword F_Nqual = uword(1) << 63;    /* not a string */
constexpr uword F_Variable = uword(1) << 62; /* a variable */
constexpr uword F_HasType = uword(1) << 61;  /* low 6 bits hold a type code */
constexpr uword F_Pointer = uword(1) << 60;  /* vword is a pointer */
constexpr uword TypeMask = 63;
constexpr uword OffsetMask = (uword(1) << 60) - 1; /* word offset of a plain variable */

/* Type codes (the low bits of a non-string dword, and the title of blocks),
   from types.def. */
enum {
#define TYPE(name, code, form, blkname, size) T_##name = code,
#include "runtime/types.def"
    MaxType = 31,
};

/* The dword of each value form. */
constexpr uword D_Typed = F_Nqual | F_HasType;             /* 0xA000... */
constexpr uword D_Blocked = F_Nqual | F_HasType | F_Pointer; /* 0xB000... */
/* A plain variable: add the word offset (0: vword points at the descriptor). */
constexpr uword D_Var = F_Nqual | F_Variable | F_Pointer;  /* 0xD000... */
/* A trapped variable of type t: D_Tvar | t. */
constexpr uword D_Tvar = F_Nqual | F_Variable | F_HasType | F_Pointer; /* 0xF000... */
/* D_<name> of every type: its form's flags and its code. */
#define TYPE(name, code, form, blkname, size) constexpr uword D_##name = D_##form | T_##name;
#include "runtime/types.def"
/* An empty tended slot: pointer flag, no type code, vword 0. */
constexpr uword D_Placeholder = F_Nqual | F_Pointer;     /* 0x9000... */

/* Tests on descriptors. */
inline bool Qual(const descrip &d) { return !(d.dword & F_Nqual); }
inline bool Var(const descrip &d) { return (d.dword & (F_Nqual | F_Variable | F_Pointer)) == D_Var; }
/* Any variable: a plain or trapped one (every variable carries F_Pointer). */
inline bool is_variable(const descrip &d) { return !Qual(d) && (d.dword & F_Variable); }
inline bool Tvar(const descrip &d) { return (d.dword & D_Tvar) == D_Tvar; }
inline bool Pointer(const descrip &d) { return (d.dword & F_Pointer) != 0; }
inline int Type(const descrip &d) { return int(d.dword & TypeMask); }
inline word Offset(const descrip &d) { return word(d.dword & OffsetMask); }
inline word StrLen(const descrip &d) { return word(d.dword); }
inline char *StrLoc(const descrip &d) { return d.vword.sptr; }
inline word IntVal(const descrip &d) { return d.vword.integr; }
inline double RealVal(const descrip &d) { return d.vword.realval; }
inline union block *BlkLoc(const descrip &d) { return d.vword.bptr; }
/* A value (not a variable, not a placeholder) of a known form. */
inline bool ValidValue(const descrip &d) { return Qual(d) || (d.dword & D_Typed) == D_Typed; }

/* Building descriptors. */
inline void MakeInt(word i, descrip *d) { d->dword = D_Integer; d->vword.integr = i; }
inline void MakeReal(double r, descrip *d) { d->dword = D_Real; d->vword.realval = r; }
inline void MakeStr(char *s, word len, descrip *d) { d->dword = uword(len); d->vword.sptr = s; }
inline void MakeDesc(uword dw, union block *b, descrip *d) { d->dword = dw; d->vword.bptr = b; }
inline void MakeVarDesc(descrip *target, descrip *d) { d->dword = D_Var; d->vword.descptr = target; }

/*
 * Blocks.  The first word is the title, the type code as a full word; types
 * of variable size carry their size in bytes as the second word.  During a
 * collection the title temporarily holds marking state (see gc.cpp); outside
 * one it is always a plain code 0-31.
 */

/* Large integer: digits are base 2^32, most significant first, packed right
   after the 36-byte header.  Its size is the header plus 4 bytes per digit,
   rounded up to a multiple of 8, never sizeof. */
struct b_bignum {
    word title;
    word blksize;
    word msd;       /* index of the most significant digit */
    word lsd;       /* index of the least significant digit */
    int32_t sign;   /* nonzero when negative */
    uint32_t digits[1];
};
constexpr size_t BignumHeader = 36;
static_assert(offsetof(b_bignum, sign) == 32 && offsetof(b_bignum, digits) == BignumHeader);
constexpr size_t BignumSize(size_t ndigits) { return (BignumHeader + 4 * ndigits + 7) & ~size_t(7); }

struct b_cset {
    word title;
    word size;           /* member count, or -1 when not yet counted */
    uint32_t bits[8];    /* bit (c % 32) of word (c / 32) set when c is a member */
};
static_assert(sizeof(b_cset) == 48);

struct b_file {
    word title;
    union { void *fp; word fd; } fd; /* the C stream or other handle of the file kind */
    word status;         /* status bits of the file kind */
    word mutexid;
    word serial;         /* a socket's serial number; 0 for other kinds */
    descrip fname;
};
static_assert(sizeof(b_file) == 56 && offsetof(b_file, fname) == 40);

/*
 * `b_proc`: procedures, builtins, operators and record constructors.  For a
 * procedure `entry` is an icode address, for a builtin or operator a routine.
 * Builtin and operator blocks are static data, never region blocks.
 */
struct b_proc {
    word title;
    word blksize;        /* 72 plus 16 per local-name descriptor */
    union { int (*ccode)(); char *icode; void *any; } entryp;
    word nparam;         /* negative: variable number */
    word ndynam;         /* local count */
    word nstatic;        /* static count; record constructors: recnum */
    word fstatic;        /* index of the first static; record constructors: serial counter */
    descrip pname;       /* name; record constructors: recname */
    descrip lnames[1];   /* local-name descriptors */
};
static_assert(offsetof(b_proc, pname) == 56 && offsetof(b_proc, lnames) == 72);
constexpr size_t ProcSize(size_t nlocalnames) { return 72 + 16 * nlocalnames; }

struct b_record {
    word title;
    word blksize;        /* 48 + 16 * fields */
    word id;             /* serial */
    word flags;
    word mutexid;
    union block *recdesc; /* the record constructor's procedure block */
    descrip fields[1];
};
static_assert(offsetof(b_record, fields) == 48);

struct b_list {
    word title;
    word size;           /* number of elements */
    word id;             /* serial */
    word flags;
    word mutexid;
    word max;            /* capacity of a message queue */
    word full;           /* number of waiting senders */
    word empty;          /* number of waiting receivers */
    word cvfull;         /* not-full condition variable id */
    word cvempty;        /* not-empty condition variable id */
    union block *listhead; /* first element block */
    union block *listtail; /* last element block */
};
static_assert(sizeof(b_list) == 96);

/* The element blocks of one list and its header form a ring through
   lprev/lnext. */
struct b_lelem {
    word title;
    word blksize;        /* 56 + 16 * slots */
    union block *listprev;
    union block *listnext;
    word nslots;
    word first;          /* index of the first used slot */
    word nused;
    descrip lslots[1];
};
static_assert(offsetof(b_lelem, lslots) == 56);

constexpr int HSegs = 18;   /* segments of a set's or table's hash directory */

struct b_set {
    word title;
    word size;           /* member count */
    word id;
    word flags;
    word mutexid;
    word mask;           /* for the hash */
    union block *hdir[HSegs]; /* hash blocks; 0 when not yet in use */
};
static_assert(sizeof(b_set) == 192);

struct b_selem {
    word title;
    union block *clink;  /* next element of the bucket */
    uword hashnum;
    descrip setmem;
};
static_assert(sizeof(b_selem) == 40);

struct b_table {
    word title;
    word size;
    word id;
    word flags;
    word mutexid;
    word mask;
    union block *hdir[HSegs];
    descrip defvalue;
};
static_assert(sizeof(b_table) == 208 && offsetof(b_table, defvalue) == 192);

struct b_telem {
    word title;
    union block *clink;
    uword hashnum;
    descrip tref;        /* key */
    descrip tval;        /* value */
};
static_assert(sizeof(b_telem) == 56);

/* A table element that may not exist yet: t[k] before assignment.  `clink`
   points at the table header, or at a file block when the table is a dbm file. */
struct b_tvtbl {
    word title;
    union block *clink;
    uword hashnum;
    descrip tref;        /* key */
};
static_assert(sizeof(b_tvtbl) == 40);

struct b_slots {
    word title;
    word blksize;        /* 16 + 8 * slots */
    union block *hslots[1];
};
static_assert(offsetof(b_slots, hslots) == 16);

struct b_tvsubs {
    word title;
    word sslen;          /* length */
    word sspos;          /* 1-based position */
    descrip ssvar;       /* the variable whose string is addressed */
};
static_assert(sizeof(b_tvsubs) == 40);

struct b_refresh {
    word title;
    word blksize;        /* 120 + 16 * (arguments + locals) */
    word nlocals;
    word ep;             /* entry point */
    word pfmkr[11];      /* saved procedure-frame header */
    descrip elems[1];    /* arguments, then locals */
};
static_assert(offsetof(b_refresh, elems) == 120);

struct b_external {
    word title;
    word blksize;
    word exdata[1];
};

struct b_pattern {
    word title;
    word id;             /* serial */
    word stck_size;      /* stack need */
    union block *pe;     /* first element */
};
static_assert(sizeof(b_pattern) == 32);

struct b_pelem {
    word title;
    word pcode;          /* pattern code */
    union block *pthen; /* successor */
    word index;          /* owned by the pattern builders */
    word extra;          /* owned by the pattern builders */
    descrip parameter;
};
static_assert(sizeof(b_pelem) == 56);

struct b_tvmonitored {
    word title;
    struct progstate *tv_prog; /* program that owns the variable */
    descrip tv_var;
};
static_assert(sizeof(b_tvmonitored) == 32);

struct b_intarray {
    word title;
    word blksize;        /* 32 + 8 * max(n, 1) */
    union block *listp;  /* owning list header */
    union block *dims;
    word a[1];
};
static_assert(offsetof(b_intarray, a) == 32);

struct b_realarray {
    word title;
    word blksize;
    union block *listp;
    union block *dims;
    double a[1];
};
static_assert(offsetof(b_realarray, a) == 32);

struct b_cons {
    word title;
    union block *data;
    union block *next;
};
static_assert(sizeof(b_cons) == 24);

/* Any block, by its title. */
union block {
    word title;
    struct b_bignum bignum;
    struct b_cset cset;
    struct b_file file;
    struct b_proc proc;
    struct b_record record;
    struct b_list list;
    struct b_lelem lelem;
    struct b_set set;
    struct b_selem selem;
    struct b_table table;
    struct b_telem telem;
    struct b_tvtbl tvtbl;
    struct b_slots slots;
    struct b_tvsubs tvsubs;
    struct b_refresh refresh;
    struct b_external external;
    struct b_pattern pattern;
    struct b_pelem pelem;
    struct b_tvmonitored tvmonitored;
    struct b_intarray intarray;
    struct b_realarray realarray;
    struct b_cons cons;
};

/*
 * `tend_desc`: descriptors that a routine holds across a possible allocation,
 * linked into the current co-expression's chain so that the collector can find
 * and update them.  Link with the scoped helper `Tended` (alloc.h), which
 * restores the chain on every exit path.
 */
struct tend_desc {
    struct tend_desc *previous;
    int num;
    descrip d[1];
};

/* The block-name table, printed for each type code. */
extern const char *const blkname[MaxType + 1];
/* The fixed block size of each type code, 0 for types of variable size (which
   carry their size in the second word) and for types that have no block. */
extern const word bsizes[MaxType + 1];

/* Constant descriptors shared by everything. */
extern descrip nulldesc, zerodesc, onedesc, emptystr;
extern char allchars[256];   /* every one-character string points in here */

#endif
