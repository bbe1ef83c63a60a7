/*
 * What the adapters between compiled programs and the virtual machine's
 * run time share: the compiled calling convention seen from C++, the
 * signals of generated code, and the two call routines through which every
 * generated operation entry (rt_entries.cpp, written by mkrtdb) reaches
 * the virtual machine's routine of its row.
 *
 * rt.h is deliberately not included: its macros carry the generated
 * code's short names, which the virtual machine's headers use for other
 * things.  The few declarations both need are repeated here with C
 * linkage and the link names rt.h maps to.
 */
#ifndef VEQENT_COMPILER_RT_RT_ADAPT_H
#define VEQENT_COMPILER_RT_RT_ADAPT_H

#include "common/opcodes.h"
#include "runtime/builtin.h"

typedef int (*rt_continuation)(void);

/* The frame head every compiled procedure's frame starts with (rt.h). */
struct p_frame {
    struct p_frame *old_pfp;
    dptr old_argp;
    dptr rslt;
    rt_continuation succ_cont;
    union block *pattern_cache;
    struct tend_desc t;
};

/* The signals of generated code (rt.h's A_Resume, A_Continue, A_FallThru). */
constexpr int RtResume = -1, RtContinue = -2, RtFallThru = -3;

/* What an entry tells the call routines of its row. */
struct rt_row {
    const char *name;          /* shown when an answer contradicts the row */
    int underef;               /* 1: the arguments stay variables */
    int returns;               /* 1 r, 2 f, 4 s, 8 e, 16 t */
    struct b_proc *block;      /* a builtin's own block, argument 0 of its routine; else null */
    int opcode;                /* the instruction that names it in a traceback */
};

/* A fixed-count routine (np arguments) or a variable one (np < 0: -(k+1),
   k leading arguments), called in the compiled convention. */
int rt_call_fixed(oper_fn f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k);
int rt_call_var(oper_fn_n f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k);

/* "i to j" and conjunction, which the virtual machine runs as instructions. */
int rt_to(dptr argv);
int rt_conj(dptr argv);

/* constructor(), numbering the record types it makes after DYNREC_START. */
int rt_constructor(int nargs, dptr argv);
void rt_set_dynrec_start(word n);

/* Start-up pieces of rt_call.cpp. */
void rt_install_suspension(struct progstate *p);
/* Whether a procedure block is one of the compiled program's (its entry in
   the compiled convention), and the registration start-up does. */
bool rt_is_compiled_block(const struct b_proc *bp);
void rt_register_block(struct b_proc *bp);

/* The suspension in progress on this native stack (rt_call.cpp), which a
   co-expression switch keeps for the stack it leaves. */
void *rt_current_suspension();
void rt_set_current_suspension(void *s);

/* The compiled code's state of the native stack (its frame pointer and
   stack limit), kept by an operation for the time it runs: an operation
   may switch co-expressions, and come back on this stack after the others
   have set theirs (rt_coexpr.cpp). */
// __thread, as generated C declares them: read in place, with none of the
// access routines C++ gives a thread_local of another file.
extern "C" {
extern __thread struct p_frame *vqrt_pfp;
extern __thread char *vqrt_cstack_limit;
}
struct rt_native_state {
    struct p_frame *pfp = vqrt_pfp;
    char *limit = vqrt_cstack_limit;
    rt_native_state() = default;
    ~rt_native_state()
    {
        vqrt_pfp = pfp;
        vqrt_cstack_limit = limit;
    }
    rt_native_state(const rt_native_state &) = delete;
    rt_native_state &operator=(const rt_native_state &) = delete;
};

/* At the start of a fresh native context: runs a compiled co-expression
   body (and does not return) when the context is one (rt_coexpr.cpp). */
bool rt_start_compiled_body();
/* Lets the run time's name lookup, display and the *names builtins read
   the compiled frames (rt_coexpr.cpp). */
void rt_install_frame_lookup();

/* The list of the n descriptors at v, into *result; false when memory failed. */
bool rt_make_list(int n, const descrip *v, dptr result);

extern "C" {
int vqrt_invoke(int nargs, dptr args, dptr rslt, rt_continuation k);
int vqrt_activate(dptr val, struct b_coexpr *ce, dptr result);
extern int vqrt_largeints;
extern int vqrt_err_conv;
}

#endif
