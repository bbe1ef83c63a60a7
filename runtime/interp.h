/*
 * The interpreter: its frames, its answers, and the tables through which it
 * reaches operators, builtins and keywords.
 *
 * The evaluation stack is an array of words inside the current
 * co-expression block (coexpr.h), growing upward; `sp` is the address of
 * the last word pushed, and a descriptor takes two words, dword first.
 * Goal-directed evaluation lives in three kinds of frame on that stack:
 * expression frames (where failure goes), generator frames (what failure
 * may resume) and procedure frames (a call).  The collector, the traceback
 * and the source-position lookups walk these frames, so their layouts are
 * fixed here with static_asserts like the blocks of value.h.
 *
 * Frames and descriptors occupy the same stack words at different times, so
 * the frame types are declared may_alias: the optimiser must never move a
 * frame field's load past a descriptor store to the same word.
 *
 * The registers pfp, efp, gfp, ipc, ilevel and sp live in the co-expression
 * block.  The loop keeps sp and ipc in locals and writes them back before
 * every call out of the loop; everything else reads the block.
 */
#ifndef VEQENT_RUNTIME_INTERP_H
#define VEQENT_RUNTIME_INTERP_H

#include <cstdint>
#include "runtime/value.h"
#include "runtime/builtin.h"
#include "runtime/coexpr.h"
#include "runtime/pstate.h"

struct threadstate;
struct progstate;
struct b_coexpr;

/* ---------------------------------------------------------------- frames */

/* Expression frame: 4 words; efp points at its first word. */
struct __attribute__((may_alias)) expr_frame {
    char *failure_ipc;        /* where failure continues; null: pass it outward */
    struct expr_frame *efp;   /* enclosing expression frame */
    struct gen_frame *gfp;    /* generator frame current when this one was made */
    word ilevel;              /* interpreter level that made it */
};
static_assert(sizeof(expr_frame) == 32);

/* Generator kinds (word 1 of a generator frame): G_Scan to G_Oper,
   builtin.h. */

/* Generator frame: 4 words, or 6 for G_Proc; gfp points at its first word. */
struct __attribute__((may_alias)) gen_frame {
    word kind;
    struct expr_frame *efp;   /* at the suspension */
    struct gen_frame *gfp;    /* at the suspension */
    char *ipc;                /* resume address */
    struct proc_frame *pfp;   /* G_Proc only: the suspending procedure */
    dptr argp;                /* G_Proc only: its argument pointer */
};
/* A G_Oper frame that the loop made for a range it generates itself has
   bit 0 of its resume address set (interp.cpp); only the loop's failure
   reads the resume address, and it clears the bit. */
constexpr int GenFrameWords = 4, ProcGenFrameWords = 6;
inline int gen_frame_words(const gen_frame *g) { return g->kind == G_Proc ? ProcGenFrameWords : GenFrameWords; }

/*
 * Procedure frame: 9 words, then the locals; pfp points at its first word.
 * Below it lies the argument block: argument 0 (the callee, replaced by the
 * result on return) and the arguments; glbl_argp points at argument 0.
 */
struct __attribute__((may_alias)) proc_frame {
    word nargs;               /* arguments after adjustment */
    struct proc_frame *pfp;   /* caller's frame */
    struct expr_frame *efp;   /* caller's */
    struct gen_frame *gfp;    /* caller's */
    dptr argp;                /* caller's glbl_argp */
    char *ipc;                /* return address */
    word ilevel;              /* interpreter level of the call */
    dptr scan_env;            /* saved scanning environment, or null */
    union block *pattern_cache; /* resolved unevaluated variables, or null */
    descrip locals[1];        /* as many as the procedure has */
};
constexpr int ProcFrameWords = 9;
static_assert(offsetof(proc_frame, locals) == 8 * ProcFrameWords);

/*
 * Open the frame of a call of a procedure with q locals at sp + 1, over the
 * argument block at argp, returning to ret; the locals start out &null.
 * Answers the new sp.  The loop's own call and invoke share it, so that a
 * frame has one layout whichever path built it.
 */
inline word *open_proc_frame(struct b_coexpr *c, struct threadstate *ts, word *sp, word nargs, dptr argp,
                             char *ret, word q)
{
    struct proc_frame *pf = reinterpret_cast<struct proc_frame *>(sp + 1);
    pf->nargs = nargs;
    pf->pfp = c->pfp;
    pf->efp = c->efp;
    pf->gfp = c->gfp;
    pf->argp = ts->glbl_argp;
    pf->ipc = ret;
    pf->ilevel = c->ilevel;
    pf->scan_env = nullptr;
    pf->pattern_cache = nullptr;
    c->pfp = pf;
    ts->glbl_argp = argp;
    sp = reinterpret_cast<word *>(pf) + ProcFrameWords - 1;
    for (word i = 0; i < q; i++) {
        *reinterpret_cast<dptr>(sp + 1) = nulldesc;
        sp += 2;
    }
    return sp;
}

/* ------------------------------------------------------------ invocation */

/* What invoke_callable answers. */
enum {
    I_Call = 201,         /* call the builtin's routine with the vector */
    I_Fail = 202,
    I_Goto = 203,         /* a frame was built, or the result is in place */
    I_CallN = 204,        /* call the routine with the count and the vector */
};

/* ------------------------------------------------------------ interpreter */

/*
 * The plain loop, installed in routine-table slot `interp`; never call it
 * directly (a monitored program has its twin there).  Signal 0 starts at
 * the co-expression's ipc; 1, 4 and 5 suspend the routine whose argument
 * vector is cargp, with the value in cargp[0].
 */
int interp(int fsig, dptr cargp);
/* The same loop with the interpreter's event reports (slot `interp` of a
   program whose monitor wants events 128 to 191). */
int interp_monitored(int fsig, dptr cargp);

/*
 * Invocation of the callee n descriptors below the top of the current
 * co-expression's stack.  For I_Call and I_CallN the argument vector and the
 * adjusted count come back through the out parameters.
 */
int invoke_callable(int n, dptr *cargp_out, int *nargs_out, struct threadstate *ts);

/* ----------------------------------------------------- quickening, init */

/* Rewrite the instruction whose opcode word ends at `opnd_area` into its
   address form (its operands are made absolute). */
void quicken_operand(char *opnd_area, int opcode);
char *initial_clause_enter(char *operand, struct threadstate *ts, struct proc_frame *pfp);
void initial_clause_leave(struct threadstate *ts, struct proc_frame *pfp);
extern long initial_clause_count;          /* running initial clauses */

/* ------------------------------------------------ start-up and loading */

/* The 248-byte header that follows the batch text of an icode file. */
struct icode_header {
    word hsize;               /* bytes of code and tables after the header */
    word trace;               /* initial &trace */
    word Records, Ftab, Fnames, Globals, Gnames, Statics, Strcons, Filenms, linenums;
    char config[16];          /* version text, no terminator */
    char compressed;          /* 'Z' when the rest is gzip-compressed, else 0 */
    char pad1[111];
    int16_t FtabWidth;        /* field-table entry width: 1, 2 or 4 */
    int16_t FoffWidth;        /* row-offset width: 1, 2 or 4 */
    int32_t pad2;
    word Nfields;             /* number of fields */
    word Fo;                  /* offset of the field row offsets */
    word pad3;
};
static_assert(sizeof(icode_header) == 248 && offsetof(icode_header, config) == 88);
static_assert(offsetof(icode_header, FtabWidth) == 216 && offsetof(icode_header, Nfields) == 224);

extern const char IVersion[];          /* "I12.V.31FT/32/64" */

/* Start-up settings read from the command line and the environment. */
extern int vm_version_only;            /* -V: check the icode version, then end */
extern int vm_icode_is_self;           /* the running executable holds the icode */
extern word vm_nprocessors;            /* NUMBER_OF_PROCESSORS, 0 when unset */
extern int vm_noerrbuf;                /* NOERRBUF: unbuffered standard error */
extern word vm_mstk_words;             /* MSTKSIZE: &main's block, in words */
extern word vm_coexp_words;            /* COEXPSIZE: each co-expression block, in words */
extern struct b_proc *methodrec_proc;  /* constructor of method records ("__s", "__m") */

/* The smallest interpreter stacks (in words) start-up accepts: a smaller
   MSTKSIZE or COEXPSIZE is raised to these, since a block that cannot hold
   its header, the bootstrap frames and one stack cushion could only be
   overrun.  A co-expression block also holds its native stack (half of the
   block), which must leave room for a guard page and, beyond the overflow
   check's cushion, for the deepest native code run between two entries of
   the interpreter (a collection, a formatted write). */
constexpr word MinMstkWords = 4096, MinCoexpWords = 32768;

[[noreturn]] void qentx(int argc, char **argv);
word init_runtime(const char *name, int argc, char **argv);
void relocate_icode(struct progstate *p);
/* Bytes from a program's string space to the end of its code area. */
word string_space_size(const struct progstate *p);
word find_sentinel_line(const char *sentinel, const char *text, word size);
void read_env_settings();
void env_integer(const char *name, word *variable, int nonneg, uword limit);
char *make_command_line(char *const *argv);

/* The stop flag read at every checkpoint, and the safe point. */
#include "runtime/threads.h"

#endif
