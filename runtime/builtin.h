/*
 * The one header a builtin function or an operator includes: the answers it
 * gives (A_Resume, A_Continue, ...), suspension, raising run-time errors,
 * allocation, conversion, lists and the current program's standard values,
 * with the routine tables of builtins, operators and keywords.  The system
 * interface, patterns and graphics are written against it, so that the
 * interpreter's frames and loop (interp.h) can change without touching
 * them; only the few builtins that walk frames include interp.h.
 */
#ifndef VEQENT_RUNTIME_BUILTIN_H
#define VEQENT_RUNTIME_BUILTIN_H

#include "runtime/value.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/lists.h"
#include "runtime/pstate.h"

/* ------------------------------------------------------------- answers */

/* What routines and the interpreter answer (A_Coact, A_Coret, A_Cofail and
   A_MTEvent, 8 to 11, are in coexpr.h). */
enum {
    A_Leave = 0,          /* leave at the outermost level */
    A_Resume = 1,         /* failure; or: produce your next value */
    A_PretUnwind = 2,     /* a return must remove frames of an outer level */
    A_UnmarkUnwind = 3,
    A_PfailUnwind = 4,
    A_LsuspUnwind = 5,
    A_EretUnwind = 6,
    A_Continue = 7,       /* a value stands in the result slot */
    A_CallResult = 12,    /* a call from native code produced its result */
    A_CallFail = 13,      /* ... or failed */
};

/* Answers of internal routines to their callers. */
constexpr int RunError = -8, Succeeded = -7, Failed = -5, NotHandled = -4;

/* Room a stack check demands beyond the last word an operation writes. */
constexpr word StackCushion = 512, SuspendCushion = 528;

/* ------------------------------------------------------------ suspension */

/* Generator kinds (word 1 of a generator frame): a routine suspends with
   interp_slot(G_Func, argv) or interp_slot(G_Oper, argv). */
enum {
    G_Scan = 1,   /* string scanning suspended through signal 1 */
    G_Expr = 2,   /* esusp */
    G_Proc = 3,   /* psusp: the frame has words 5 and 6 */
    G_Func = 4,   /* a builtin function suspended through signal 4 */
    G_Oper = 5,   /* an operator or keyword suspended through signal 5 */
};

/* Through curpstate's routine table: the form routines use to suspend
   (read afresh at every call: a suspension may have changed programs). */
inline int interp_slot(int fsig, dptr cargp) { return curpstate->rt.interp(fsig, cargp); }

/* Replace *p by a list of the n descriptors starting at p. */
int args_to_list(int n, dptr p);

/* The current thread's stack check: error 301, never converted, unless the
   stack limit lies at least `cushion` bytes beyond `last`. */
void check_stack(const void *last, word cushion);

/* ------------------------------------------------------ routine signatures */

typedef int (*oper_fn)(dptr argv);              /* operators, keywords, fixed builtins */
typedef int (*oper_fn_n)(int nargs, dptr argv); /* variable builtins, record constructors */

/* The native routine of a procedure block, in the convention its counts
   say; the block stores every routine under one generic type (void (*)()
   converts to and from any function pointer type without a warning). */
typedef void (*any_fn)();
inline oper_fn entry_fn(const b_proc *bp) { return reinterpret_cast<oper_fn>(reinterpret_cast<any_fn>(bp->entryp.ccode)); }
inline oper_fn_n entry_fn_n(const b_proc *bp) { return reinterpret_cast<oper_fn_n>(reinterpret_cast<any_fn>(bp->entryp.ccode)); }
template <typename F> inline int (*as_entry(F f))() { return reinterpret_cast<int (*)()>(reinterpret_cast<any_fn>(f)); }

/* ------------------------------------------------- operators and builtins */

/*
 * The operator tables.  `operator_table` holds the routine of opcode k at k
 * (1 to 47 the operators; scanning, create and field reference at 48, 54,
 * 59 and 61 for the event-reporting loop); entries without an operation hold
 * a routine that ends the program ("call to 'err'").  `op_tbl` is the
 * operators' procedure blocks for string invocation, row k-1 for opcode k;
 * `operator_block_table` the same without the undereferenced mark, for
 * tracebacks (entries 0 to 68).
 */
constexpr int OpTableSize = 62, OpBlockTableSize = 69;
extern oper_fn operator_table[OpTableSize];
extern struct b_proc *op_tbl;
extern int OpTblSz;
extern struct b_proc *operator_block_table[OpBlockTableSize];
extern struct b_proc llist_block;      /* "[...]": what `llist` keeps tended */

/*
 * The builtin-name table: one row per builtin of common/builtins.def,
 * sorted by name (strcmp order) at start-up, read only afterwards.  Look
 * builtins up with find_builtin (convert.h).
 */
struct builtin_name {
    const char *name;
    struct b_proc *block;
};
extern struct builtin_name builtin_names[];
extern int n_builtin_names;
void sort_builtin_names();

/*
 * Routines of the builtins are named Z<name> and their blocks B<name>, with
 * the signature the parameter count calls for (fixed: `int Zname(dptr
 * argv)`; negative: `int Zname(int nargs, dptr argv)`).  A builtin nobody
 * has written yet is listed in runtime/builtins/unbuilt.def, and its
 * routine raises run-time error 121 "function not supported" through this
 * one, with the builtin's own value in argv[0].
 */
int unsupported_builtin(dptr argv);

/* Operations of the interpreter with blocks of their own. */
int operator_llist(int nargs, dptr argv);
int operator_limit(dptr cell);
int operator_field(dptr argv);
int operator_bscan(dptr argv);
int operator_escan(dptr argv);
int mkrec(int nargs, dptr argv);

/* ------------------------------------------------------------- keywords */

constexpr int NKeywordSlots = 68;          /* 0 is err, 1..67 the keywords */
extern oper_fn keyword_functions[NKeywordSlots];

#endif
