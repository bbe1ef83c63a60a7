/*
 * The translator's symbol tables and its checked allocation.
 *
 * While one source file is parsed three tables are kept: the file's globals
 * (global variables, procedures, records), the locals of the declaration
 * being parsed (parameters, locals, statics, record fields and every name a
 * procedure body uses) and that declaration's literal constants.  Entries
 * are numbered in order of entry; the ucode writer writes them out in that
 * order and the code generator refers to them by number.
 *
 * Every name and literal text arrives interned in the lexer's string table,
 * so equal texts are the same pointer: the tables hash and compare
 * addresses, never characters.  Anything that hands these routines a string
 * that was not interned breaks that invariant silently.
 */
#ifndef VEQENT_TRANSLATOR_SYMTAB_H
#define VEQENT_TRANSLATOR_SYMTAB_H

#include <cstddef>

/* Flags, as written into ucode and read back by the linker. */
enum {
    F_Global = 01,
    F_Proc = 04,
    F_Record = 010,
    F_Dynamic = 020,     /* local */
    F_Static = 040,
    F_Argument = 01000,  /* parameter, also a record field */
    F_IntLit = 02000,
    F_RealLit = 04000,
    F_StrLit = 010000,
    F_CsetLit = 020000,
};

/* A global of the file: variable, procedure or record. */
struct gentry {
    struct gentry *g_blink;    /* hash chain */
    const char *g_name;
    int g_flag;
    int g_nargs;               /* parameters (negative: last takes a list) or fields */
    int g_index;               /* number within the file, from 0 */
    struct gentry *g_next;     /* order of entry */
};

/* A local of the current declaration. */
struct lentry {
    struct lentry *l_blink;
    const char *l_name;
    int l_flag;                /* 0: used but not declared here */
    int l_index;
    struct lentry *l_next;
};

/* A literal constant of the current declaration. */
struct centry {
    struct centry *c_blink;
    const char *c_name;        /* the literal's text (interned) */
    int c_length;              /* byte count for strings and csets, else 0 */
    int c_flag;
    int c_index;
    struct centry *c_next;
};

/* Hash sizes (rounded to powers of two by initglob) and their masks.  The
   translator uses the local, global and constant sizes; ihsize and fhsize
   size the linker's tables. */
extern int lhsize, ihsize, ghsize, fhsize, lchsize;
extern unsigned lmask, imask, gmask, fmask, cmask;

/* The tables: first and last entries in order of entry. */
extern struct gentry *gfirst, *glast;
extern struct lentry *lfirst, *llast;
extern struct centry *cfirst, *clast;

/* Lifetime: initglob once per run, tmalloc before the first source, tminit
   before each source, loc_init after each record or procedure, tmfree after
   the last source. */
void initglob();
void tmalloc();
void tminit();
void tmfree();
void loc_init();

struct gentry *putglob(const char *name, int flags, int nargs);
int putloc(const char *name, int flags);
int putlit(const char *text, int flags, int length);
struct gentry *glocate(const char *name);
struct lentry *llocate(const char *name);

/* Declares a name with the flags of its declaration (1 global, 5 procedure,
   9 record, 16 local, 32 static, 512 parameter or field); redeclarations are
   counted errors. */
void install(const char *name, int flags, int nargs);

/* Keyword number of a name (without '&'), 0 when it is not a keyword. */
int klookup(const char *name);

/* Checked allocation: failure ends the translator ("out of memory"). */
void *tcalloc(size_t count, size_t size);

/* Grows a table by half (at least `min_units` units): copies the old
   `*size` units, zeroes the rest, keeps the old block alive on a list of
   discarded blocks (pointers into it may remain), moves `*tblfree` (the
   address of any pointer variable into the table, or null) to the same
   offset, stores the new count in `*size` and answers the new block. */
void *trealloc(void *table, void *tblfree, int *size, int unitsize, int min_units, const char *tbl_name);

/* The smallest power of two not below n (1 for 0 and 1). */
long round2(long n);

#endif
