/*
 * The header of the run-time library of compiled programs.
 *
 * Every C file the compiler writes includes this one (after defining
 * COMPILER), so it declares every type, code, signal, macro, variable and
 * routine that generated code names.  The library under it is the virtual
 * machine's own run time: the layouts below are the virtual machine's, and
 * rt_layout_check.cpp compiles this header beside the value model and
 * checks every shared size, offset and constant, so that the two can never
 * drift apart unnoticed.
 *
 * Generated code keeps short names (init, invoke, tend, globals, ...) that a
 * C library or a user's C code may well define too.  The routines and
 * variables of the library therefore carry the prefix "vqrt_" at link time
 * and the short names are macros for them.
 *
 * The header is plain C11 and needs nothing but the C library and pthreads.
 */
#ifndef VEQENT_RT_H
#define VEQENT_RT_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <pthread.h>

#ifdef __cplusplus
#define RT_TLS thread_local
#define RT_NORETURN [[noreturn]]
extern "C" {
#else
/* Generated C is always linked into an executable with the library, so
   its thread-locals lie in the executable's own block, at an offset from
   the thread pointer fixed at link time: reached in one instruction
   instead of through a table entry loaded first, in every frame. */
#define RT_TLS _Thread_local __attribute__((tls_model("local-exec")))
#define RT_NORETURN _Noreturn
#endif

/* ------------------------------------------------------------- configuration */

#define UNIX 1
#define CoExpr 1
#define PatternType 1
#define LargeInts 1
#define MaxCvtLen 257

/* ------------------------------------------------------------------ values */

typedef int64_t word;
typedef uint64_t uword;

union block;

/* A descriptor: for a string `dword` is the length; otherwise flag bits and
   a type code (or, for a plain variable, a word offset). */
struct descrip {
    uword dword;
    union {
        word integr;
        double realval;
        char *sptr;
        union block *bptr;
        struct descrip *descptr;
    } vword;
};
typedef struct descrip *dptr;

/* A string descriptor as static data writes it: {length, "text"}. */
struct sdescrip {
    word length;
    char *string;
};

#define F_Nqual    ((uword)1 << 63)
#define F_Variable ((uword)1 << 62)
#define F_Typecode ((uword)1 << 61)
#define F_Ptr      ((uword)1 << 60)
#define TypeMask   ((uword)63)
#define OffsetMask (((uword)1 << 60) - 1)

#define T_Null 0
#define T_Integer 1
#define T_Lrgint 2
#define T_Real 3
#define T_Cset 4
#define T_File 5
#define T_Proc 6
#define T_Record 7
#define T_List 8
#define T_Lelem 9
#define T_Set 10
#define T_Selem 11
#define T_Table 12
#define T_Telem 13
#define T_Tvtbl 14
#define T_Slots 15
#define T_Tvsubs 16
#define T_Refresh 17
#define T_Coexpr 18
#define T_External 19
#define T_Kywdint 20
#define T_Kywdpos 21
#define T_Kywdsubj 22
#define T_Kywdwin 23
#define T_Kywdstr 24
#define T_Kywdevent 25
#define T_Pattern 26
#define T_Pelem 27
#define T_Tvmonitored 28
#define T_Intarray 29
#define T_Realarray 30
#define T_Cons 31
#define MaxType 31

#define D_Typed   (F_Nqual | F_Typecode)
#define D_Blocked (F_Nqual | F_Typecode | F_Ptr)
#define D_Null    (D_Typed | T_Null)
#define D_Integer (D_Typed | T_Integer)
#define D_Real    (D_Typed | T_Real)
#define D_Lrgint  (D_Blocked | T_Lrgint)
#define D_Cset    (D_Blocked | T_Cset)
#define D_File    (D_Blocked | T_File)
#define D_Proc    (D_Blocked | T_Proc)
#define D_Record  (D_Blocked | T_Record)
#define D_List    (D_Blocked | T_List)
#define D_Lelem   (D_Blocked | T_Lelem)
#define D_Set     (D_Blocked | T_Set)
#define D_Selem   (D_Blocked | T_Selem)
#define D_Table   (D_Blocked | T_Table)
#define D_Telem   (D_Blocked | T_Telem)
#define D_Slots   (D_Blocked | T_Slots)
#define D_Refresh (D_Blocked | T_Refresh)
#define D_Coexpr  (D_Blocked | T_Coexpr)
#define D_External (D_Blocked | T_External)
#define D_Pattern (D_Blocked | T_Pattern)
#define D_Pelem   (D_Blocked | T_Pelem)
#define D_Intarray (D_Blocked | T_Intarray)
#define D_Realarray (D_Blocked | T_Realarray)
#define D_Cons    (D_Blocked | T_Cons)
#define D_Var     (F_Nqual | F_Variable | F_Ptr)
#define D_Tvar    (F_Nqual | F_Variable | F_Typecode | F_Ptr)
#define D_Tvtbl   (D_Tvar | T_Tvtbl)
#define D_Tvsubs  (D_Tvar | T_Tvsubs)
#define D_Tvmonitored (D_Tvar | T_Tvmonitored)
#define D_Kywdint (D_Tvar | T_Kywdint)
#define D_Kywdpos (D_Tvar | T_Kywdpos)
#define D_Kywdsubj (D_Tvar | T_Kywdsubj)
#define D_Kywdwin (D_Tvar | T_Kywdwin)
#define D_Kywdstr (D_Tvar | T_Kywdstr)
#define D_Kywdevent (D_Tvar | T_Kywdevent)

/* The value macros, inline: generated code uses them as lvalues too. */
#define Qual(d)     (!((d).dword & F_Nqual))
#define Var(d)      (((d).dword & (F_Nqual | F_Variable | F_Ptr)) == D_Var)
#define Tvar(d)     (((d).dword & D_Tvar) == D_Tvar)
#define Pointer(d)  (((d).dword & F_Ptr) != 0)
#define Type(d)     ((int)((d).dword & TypeMask))
#define Offset(d)   ((word)((d).dword & OffsetMask))
#define StrLen(d)   ((d).dword)
#define StrLoc(d)   ((d).vword.sptr)
#define IntVal(d)   ((d).vword.integr)
#define BlkLoc(d)   ((d).vword.bptr)
#define VarLoc(d)   ((d).vword.descptr)
#define GetReal(dp, r) ((r) = (dp)->vword.realval)
#define AsgnCStr(d, s) (StrLoc(d) = (char *)(s), StrLen(d) = strlen(s))
#define MakeInt(i, dp) ((dp)->dword = D_Integer, (dp)->vword.integr = (i))
#define MakeStr(s, n, dp) ((dp)->dword = (uword)(n), (dp)->vword.sptr = (s))

/* ------------------------------------------------------------------ blocks */

/* Shared by the procedure blocks of procedures, builtins and record
   constructors; `blksize` is written in words by generated code and
   turned into bytes at start-up. */
#define B_IProc(n)                  \
    struct {                        \
        word title;                 \
        word blksize;               \
        int (*ccode)();             \
        word nparam;                \
        word ndynam;                \
        word nstatic;               \
        word fstatic;               \
        struct sdescrip quals[n];   \
    }

struct b_proc {
    word title;
    word blksize;
    union { int (*ccode)(); char *icode; void *any; } entryp;
    word nparam;
    word ndynam;
    word nstatic;                  /* record constructors: record number */
    word fstatic;
    struct descrip pname;          /* record constructors: record name */
    struct descrip lnames[1];
};
#define recnum nstatic
#define recname pname

struct b_cset {
    word title;
    word size;
    uint32_t bits[8];
};

struct b_record {
    word title;
    word blksize;
    word id;
    word flags;
    word mutexid;
    union block *recdesc;
    struct descrip fields[1];
};

struct b_list {
    word title;
    word size;
    word id;
    word flags;
    word mutexid;
    word max, full, empty, cvfull, cvempty;
    union block *listhead;
    union block *listtail;
};

/* An element block of a list: the ring of blocks holds the elements in
   order, each block its nused slots from first on, wrapping at nslots. */
struct b_lelem {
    word title;
    word blksize;
    union block *listprev;
    union block *listnext;
    word nslots;
    word first;
    word nused;
    struct descrip lslots[1];
};

/* The packed array of numbers that backs a list made of numbers only:
   listp is the list that owns it, a[] its elements. */
struct b_intarray {
    word title;
    word blksize;
    union block *listp;
    union block *dims;
    word a[1];
};

struct b_table;

/* A co-expression block: generated code reads only its result count. */
struct b_coexpr {
    word title;
    word size;
};

union block {
    word title;
    struct b_proc Proc;
    struct b_cset Cset;
    struct b_record Record;
    struct b_list List;
    struct b_lelem Lelem;
    struct b_intarray Intarray;
    struct b_coexpr Coexpr;
};

/* Descriptors that native code keeps across allocations; the collector
   finds them through the current co-expression's chain. */
struct tend_desc {
    struct tend_desc *previous;
    int num;
    struct descrip d[1];
};

/* The thread state: only its first member is generated code's business. */
struct threadstate {
    struct b_coexpr *c;
};
struct progstate;

/* Offsets into the virtual machine's records (checked beside its headers). */
#define RT_ARRAY_ELEM0 4          /* word offset of a packed array's first number */
#define RT_CE_TEND 136
#define RT_TS_GLBL_ARGP 1696
#define RT_TS_K_POS 1704
#define RT_TS_K_SUBJECT 1720
#define RT_TS_K_LEVEL 1788
#define RT_TS_K_CURRENT 1768
#define RT_PS_K_TRACE 1160

/* ------------------------------------------------------------------ frames */

typedef int (*continuation)(void);

/* The part every compiled frame begins with. */
struct p_frame {
    struct p_frame *old_pfp;
    dptr old_argp;
    dptr rslt;
    continuation succ_cont;
#ifdef PatternType
    struct b_table *pattern_cache;
#endif
    struct tend_desc t;
};

/* Under -fd and line numbers: what a frame keeps for tracebacks. */
struct debug {
    struct b_proc *proc;
    const char *old_fname;
    int old_line;
};

struct init_clause {
    word done;
};

/* ----------------------------------------------------------------- signals */

/* Label numbers count from 1, so the library's own signals are negative. */
#define A_Resume   (-1)
#define A_Continue (-2)
#define A_FallThru (-3)

/* How a co-expression is entered (co_chng's switch type): the run time's
   own codes, never returned as signals. */
#define A_Coact 8
#define A_Coret 9
#define A_Cofail 10

/* ------------------------------------------------------- library variables */

#define globals vqrt_globals
#define eglobals vqrt_eglobals
#define gnames vqrt_gnames
#define egnames vqrt_egnames
#define statics vqrt_statics
#define estatics vqrt_estatics
#define n_globals vqrt_n_globals
#define n_dispglobals vqrt_n_dispglobals
#define n_statics vqrt_n_statics
#define builtins vqrt_builtins
#define op_tbl vqrt_op_tbl
#define debug_info vqrt_debug_info
#define line_info vqrt_line_info
#define file_name vqrt_file_name
#define line_num vqrt_line_num
#define err_conv vqrt_err_conv
#define largeints vqrt_largeints
#define typinfer vqrt_typinfer
#define trashcan vqrt_trashcan
#define pfp vqrt_pfp
#define cstack_limit vqrt_cstack_limit
#define strfree vqrt_strfree

extern dptr globals, eglobals, gnames, egnames, estatics;
extern struct b_proc *op_tbl;
extern int debug_info, line_info, err_conv, largeints, typinfer;
/* The position of the running code, kept by each thread for its own. */
extern RT_TLS const char *file_name;
extern RT_TLS int line_num;
/* Where discarded results go: one per thread, since threads discard at
   the same time. */
extern RT_TLS struct descrip trashcan;
#ifndef __cplusplus
/* Generated code names the discard place through an address the C
   compiler cannot follow back to the thread-local.  Seen as the constant
   &trashcan (passed by every caller of a procedure, then propagated into
   it), the null check of -fsanitize=null is made on the flags of the add
   that forms the address, and the linker rewrites that add into a lea,
   which sets none: the check then fires on a stale comparison. */
static inline dptr vqrt_trash_place(void)
{
    dptr p = &vqrt_trashcan;
    __asm__("" : "+r"(p));
    return p;
}
#undef trashcan
#define trashcan (*vqrt_trash_place())
#endif
extern RT_TLS struct p_frame *pfp;
extern RT_TLS char *cstack_limit;
/* The string pointer of the empty strings that generated code makes. */
extern char *strfree;

/* The virtual machine's own (their names are the run time's link names). */
extern struct descrip nulldesc, emptystr;
extern pthread_key_t tstate_key;
extern struct threadstate roottstate;
extern struct threadstate *global_curtstate;
extern struct progstate *curpstate;

/* The current thread's state and co-expression, in locals of that name. */
/* Generated code declares them whether or not it uses them. */
#define RT_MAYBE_UNUSED __attribute__((unused))
/* One load and one test while the program is single-threaded, as the
   library's own look-up; the call only once threads run. */
struct threadstate *vqrt_curtstate(void);
static inline struct threadstate *vqrt_curtstate_now(void)
{
    struct threadstate *ts = global_curtstate;
    return ts ? ts : vqrt_curtstate();
}
#define CURTSTATE() struct threadstate *curtstate RT_MAYBE_UNUSED = vqrt_curtstate_now()
#define CURTSTATE_AND_CE() \
    CURTSTATE();           \
    struct b_coexpr *curtstate_ce RT_MAYBE_UNUSED = curtstate->c

#define RtField(base, off, type) (*(type *)((char *)(base) + (off)))
#define tend RtField(curtstate_ce, RT_CE_TEND, struct tend_desc *)
#define glbl_argp RtField(curtstate, RT_TS_GLBL_ARGP, dptr)
#define k_pos RtField(curtstate, RT_TS_K_POS, struct descrip)
#define k_subject RtField(curtstate, RT_TS_K_SUBJECT, struct descrip)
#define k_level RtField(curtstate, RT_TS_K_LEVEL, int32_t)
#define k_current RtField(curtstate, RT_TS_K_CURRENT, struct descrip)
#define k_trace IntVal(RtField(curpstate, RT_PS_K_TRACE, struct descrip))

/* ------------------------------------------------------- library routines */

#define init vqrt_init
#define init_threads vqrt_init_threads
#define dynrec_start_set vqrt_dynrec_start_set
#define fpath_add vqrt_fpath_add
#define cmd_line vqrt_cmd_line
#define c_exit vqrt_c_exit
#define err_msg vqrt_err_msg
#define fatalerr vqrt_fatalerr
#define syserr vqrt_syserr
#define ctrace vqrt_ctrace
#define varargs vqrt_varargs
#define deref vqrt_deref
#define alcrecd vqrt_alcrecd
#define invoke vqrt_invoke
#define apply vqrt_apply
#define apply_self vqrt_apply_self
#define apply_method vqrt_apply_method
#define sig_rsm vqrt_sig_rsm
#define create vqrt_create
#define activate vqrt_activate
#define co_chng vqrt_co_chng
#define popact vqrt_popact
#define cnv_cset vqrt_cnv_cset
#define cnv_int vqrt_cnv_int
#define cnv_real vqrt_cnv_real
#define cnv_str vqrt_cnv_str
#define cnv_tcset vqrt_cnv_tcset
#define cnv_tstr vqrt_cnv_tstr
#define cnv_c_str vqrt_cnv_c_str
#define cnv_c_int vqrt_cnv_c_int
#define cnv_c_dbl vqrt_cnv_c_dbl
#define cnv_ec_int vqrt_cnv_ec_int
#define cnv_eint vqrt_cnv_eint
#define def_cset vqrt_def_cset
#define def_int vqrt_def_int
#define def_real vqrt_def_real
#define def_str vqrt_def_str
#define def_tcset vqrt_def_tcset
#define def_tstr vqrt_def_tstr
#define def_c_str vqrt_def_c_str
#define def_c_int vqrt_def_c_int
#define def_c_dbl vqrt_def_c_dbl
#define def_ec_int vqrt_def_ec_int
#define def_eint vqrt_def_eint
#define equiv vqrt_equiv
#define retderef vqrt_retderef
#define SubStr vqrt_substr
#define atrace vqrt_atrace
#define failtrace vqrt_failtrace
#define rtrace vqrt_rtrace
#define strace vqrt_strace
#define view_fldlookup vqrt_view_fldlookup
#define fldlookup vqrt_fldlookup
#define view_self vqrt_view_self
#define method_of vqrt_method_of
#define field_error vqrt_field_error
#define poll_event vqrt_poll_event
#define stack_overflow vqrt_stack_overflow

struct threadstate *vqrt_curtstate(void);
void init(char *name, int *argcp, char **argv, int trace);
void init_threads(void);
void dynrec_start_set(word n);
void fpath_add(const char *dir);
void cmd_line(int argc, char **argv, dptr result);
RT_NORETURN void c_exit(int status);
void err_msg(int n, dptr v);
RT_NORETURN void fatalerr(int n, dptr v);
RT_NORETURN void syserr(const char *msg);
void ctrace(void);
void varargs(dptr argp, int nargs, dptr result);
void deref(dptr s, dptr d);
struct b_record *alcrecd(word nfields, union block *recptr);
int invoke(int nargs, dptr args, dptr rslt, continuation succ_cont);
int apply(dptr proc, dptr list, dptr rslt, continuation succ_cont);
int apply_self(dptr proc, dptr list, dptr rslt, dptr self, continuation succ_cont);
/* o.f ! L: the method with the self first when is_method, else the field
   (held in self) applied as it is. */
int apply_method(dptr method, dptr list, dptr rslt, dptr self, word is_method, continuation succ_cont);
int sig_rsm(void);
union block *create(continuation body, struct b_proc *proc, int ntend, int frame_bytes);
int activate(dptr val, struct b_coexpr *ce, dptr result);
struct b_coexpr *popact(struct b_coexpr *ce);
void co_chng(struct b_coexpr *ncp, dptr valloc, dptr rsltloc, int swtch_typ, int first);
int cnv_cset(dptr s, dptr d);
int cnv_int(dptr s, dptr d);
int cnv_real(dptr s, dptr d);
int cnv_str(dptr s, dptr d);
int cnv_tcset(struct b_cset *cbuf, dptr s, dptr d);
int cnv_tstr(char *sbuf, dptr s, dptr d);
int cnv_c_str(dptr s, dptr d);
int cnv_c_int(dptr s, word *d);
int cnv_c_dbl(dptr s, double *d);
int cnv_ec_int(dptr s, word *d);
int cnv_eint(dptr s, dptr d);
int def_cset(dptr s, struct b_cset *df, dptr d);
int def_int(dptr s, word df, dptr d);
int def_real(dptr s, double df, dptr d);
int def_str(dptr s, dptr df, dptr d);
int def_tcset(struct b_cset *cbuf, dptr s, struct b_cset *df, dptr d);
int def_tstr(char *sbuf, dptr s, dptr df, dptr d);
int def_c_str(dptr s, char *df, dptr d);
int def_c_int(dptr s, word df, word *d);
int def_c_dbl(dptr s, double df, double *d);
int def_ec_int(dptr s, word df, word *d);
int def_eint(dptr s, word df, dptr d);
int equiv(dptr a, dptr b);
void retderef(dptr r, word *low, word *high);
void SubStr(dptr result, dptr var, word len, word pos);
void atrace(void);
void failtrace(void);
void rtrace(void);
void strace(void);
int view_fldlookup(struct b_record **rp, const char *name);
int fldlookup(struct b_record *rp, const char *name);
int view_self(dptr dp);
int method_of(dptr obj, const char *name, dptr method);
void field_error(int n, dptr rec, const char *name);
void poll_event(void);
RT_NORETURN void stack_overflow(void);

/* Conversions to C values, in the macro forms generated code writes. */
#define CnvCInt(s, d) cnv_c_int((s), (d))
#define CnvCDbl(s, d) cnv_c_dbl((s), (d))
#define CnvEInt(s, d) cnv_eint((s), (d))
#define CnvECInt(s, d) cnv_ec_int((s), (d))
#define DefCInt(s, df, d) def_c_int((s), (df), (d))
#define DefCDbl(s, df, d) def_c_dbl((s), (df), (d))

/* A cset block's bits as the compiler writes them: sixteen 16-bit words,
   lowest first, packed into the block's 32-bit words. */
#define cset_display(w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15) \
    {(uint32_t)(w0) | ((uint32_t)(w1) << 16), (uint32_t)(w2) | ((uint32_t)(w3) << 16),       \
     (uint32_t)(w4) | ((uint32_t)(w5) << 16), (uint32_t)(w6) | ((uint32_t)(w7) << 16),       \
     (uint32_t)(w8) | ((uint32_t)(w9) << 16), (uint32_t)(w10) | ((uint32_t)(w11) << 16),     \
     (uint32_t)(w12) | ((uint32_t)(w13) << 16), (uint32_t)(w14) | ((uint32_t)(w15) << 16)}

/* Dereferencing: a variable naming a descriptor (offset 0) by one load,
   and an element or field (a slot at its word offset in the block) by
   another; the rest by the library.  Var holds for trapped variables too,
   whose low bits are a type code, and an element of a packed array is a
   bare number in a block that may since have become an ordinary list. */
static inline void vqrt_deref_any(dptr s, dptr d)
{
    if (!Var(*s))
        *d = *s;
    else if (Tvar(*s))
        deref(s, d);
    else if (Offset(*s) == 0)
        *d = *VarLoc(*s);
    else if (BlkLoc(*s)->title != T_Intarray && BlkLoc(*s)->title != T_Realarray)
        *d = *(dptr)((word *)BlkLoc(*s) + Offset(*s));
    else
        deref(s, d);
}
#define DerefAny(s, d) vqrt_deref_any((s), (d))

/* The other dereferencing forms generated code writes, where type
   inference has ruled out trapped variables (substrings, table elements,
   keywords): a value, a named variable or a structure's element, packed
   or not; and a value, a named variable or a record field, which is
   always a descriptor at the variable's offset. */
static inline void vqrt_deref_elem(dptr s, dptr d)
{
    if (!Var(*s))
        *d = *s;
    else if (Offset(*s) == 0)
        *d = *VarLoc(*s);
    else if (BlkLoc(*s)->title != T_Intarray && BlkLoc(*s)->title != T_Realarray)
        *d = *(dptr)((word *)BlkLoc(*s) + Offset(*s));
    else
        deref(s, d);
}
static inline void vqrt_deref_plain(dptr s, dptr d)
{
    if (!Var(*s))
        *d = *s;
    else
        *d = *(dptr)((word *)VarLoc(*s) + Offset(*s));
}
#define DerefElem(s, d) vqrt_deref_elem((s), (d))
#define DerefPlain(s, d) vqrt_deref_plain((s), (d))

/* An initial clause runs once: InitBegin is true the first time only. */
#define InitBegin(ic) ((ic).done ? 0 : ((ic).done = 1))
#define InitEnd(ic) ((void)((ic).done = 1))
#define InitLeave(ic) ((void)0)

/* The checks of the bodies the compiler expands in line: true when the
   machine operation does not give the exact result, which the library
   then computes (a large integer, or error 203).  They are the tests of
   the virtual machine's own checked operations (runtime/arith.cpp); the
   edge cases of tests/scripts/qentc_inline.sh hold the two together.  A
   real result that is infinite is the library's error 204. */
#define RtAddOvf(a, b, r) __builtin_add_overflow((word)(a), (word)(b), (r))
#define RtSubOvf(a, b, r) __builtin_sub_overflow((word)(a), (word)(b), (r))
#define RtMulOvf(a, b, r) __builtin_mul_overflow((word)(a), (word)(b), (r))
#define RtNegOvf(a, r) __builtin_sub_overflow((word)0, (word)(a), (r))
#define RtRealBad(d) __builtin_isinf(d)

/* x[i] of a list and an integer: the element variable in *result, or 0
   when i lies outside (rt_inline.cpp). */
int vqrt_list_subscript(dptr x, word i, dptr result);

/* s[i] of a string, the string held in the variable x or x itself, and an
   integer: the character in *result, or 0 when i lies outside
   (rt_inline.cpp). */
int vqrt_string_subscript(dptr x, word i, dptr result);

/* The virtual machine's own blocks of the constant cset keywords, which
   &digits and its kind produce without a call (rt_inline.cpp). */
extern struct b_cset *const vqrt_k_ascii, *const vqrt_k_cset, *const vqrt_k_digits, *const vqrt_k_lcase,
    *const vqrt_k_letters, *const vqrt_k_ucase;

/* exit(i) of an integer status, by the library's routine (rt_inline.cpp). */
RT_NORETURN void vqrt_exit(word i);
/* vqrt_list_subscript with the common case in the caller: an unshared list whose
   element i lies in its first element block or in the packed array of
   numbers that backs it.  The variable is the one the library's routine
   makes, the word offset of the cell in that block; a list with a lock,
   an index outside the first block and every failure are the routine's.  A compiled program is the root
   program, which no monitor watches, so no subscript event is lost. */
#pragma GCC diagnostic push
/* Where a constant that is no list reaches a subscript, the test before
   the call keeps this code from running, but the C compiler still sees
   the read of a list header through a string's address. */
#pragma GCC diagnostic ignored "-Warray-bounds"
/* Always in line: a procedure with many subscripts, each with its arms,
   grows past the C compiler's own limit, and the call costs more than the
   test. */
static inline __attribute__((always_inline)) int RtListSubsc(dptr x, word i, dptr result)
{
    struct b_list *lp = &BlkLoc(*x)->List;
    union block *b = lp->listhead;
    /* After this step 1 <= i <= size is 0 <= j < size, one unsigned
       compare; i + size + 1 cannot overflow for i <= 0. */
    word j = (i > 0 ? i : i + lp->size + 1) - 1;
    if (lp->flags == 0 && lp->listtail == 0 && (uword)j < (uword)lp->size) {
        /* A list of numbers kept packed: the element is the array's
           word j, which only the library's dereferencing reads. */
        result->dword = D_Var + (uword)(RT_ARRAY_ELEM0 + j);
        result->vword.bptr = b;
        return 1;
    }
    if (lp->flags == 0 && lp->listtail != 0 && (uword)j < (uword)b->Lelem.nused) {
        word slot = b->Lelem.first + j;
        if (slot >= b->Lelem.nslots)
            slot -= b->Lelem.nslots;
        result->dword = D_Var + (uword)(offsetof(struct b_lelem, lslots) / sizeof(word) + 2 * slot);
        result->vword.bptr = b;
        return 1;
    }
    return vqrt_list_subscript(x, i, result);
}
#pragma GCC diagnostic pop

/* x := y where x is a plain variable whose cell holds a descriptor (a
   named variable, a list element, a record field) and y is already
   dereferenced: the library's assignment stores it just so.  0 leaves
   everything else (a trapped variable, an element of a packed array, no
   variable at all) to the library, untouched. */
static inline int RtPlainStore(dptr x, dptr y)
{
    union block *b;
    if ((x->dword & (D_Var | F_Typecode)) != D_Var)
        return 0;
    if (Offset(*x) == 0) {
        *VarLoc(*x) = *y;
        return 1;
    }
    b = BlkLoc(*x);
    if (b->title == T_Intarray || b->title == T_Realarray) {
        /* An integer into a packed array of integers is the bare number,
           while the list is unshared and still backed by this array: the
           library's own first step.  Every other value, a real array, a
           list reshaped since x was made, is the library's. */
        struct b_list *lp = &b->Intarray.listp->List;
        uword k = Offset(*x) - RT_ARRAY_ELEM0;
        if (b->title != T_Intarray || y->dword != D_Integer || lp->flags != 0 || lp->listtail != 0 ||
            lp->listhead != b || k >= (uword)(b->Intarray.blksize - RT_ARRAY_ELEM0 * 8) / 8)
            return 0;
        b->Intarray.a[k] = IntVal(*y);
        return 1;
    }
    *(dptr)((word *)b + Offset(*x)) = *y;
    return 1;
}

/* The checkpoint countdown of the virtual machine (its threads' safe
   point), and the native stack's overflow check. */
extern RT_TLS int vqrt_pollctr;
#define Poll() ((--vqrt_pollctr < 0) ? poll_event() : (void)0)
#define CStackCheck(p) (((char *)(p) < cstack_limit) ? stack_overflow() : (void)0)

#ifdef __cplusplus
}
#endif

#endif
