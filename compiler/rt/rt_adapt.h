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
#include "runtime/ops/opdispatch.h"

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
   k leading arguments), called in the compiled convention.  The general
   call builds the routine's vector; rt_call_fixed below first tries the
   interpreter loop's own fast paths. */
int rt_call_general(oper_fn f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k);
int rt_call_var(oper_fn_n f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k);

/* The operation whose arguments an expanded body has just recorded
   (through the entry mkrtdb writes for it) before raising an error
   itself; rt_err_msg raises it with that operation as the offending
   expression, as the call routines leave it while the routine runs. */
void rt_error_op(const rt_row *row, int nargs, dptr args);
void rt_err_msg(int n, dptr v);

/* "i to j by k" on integers: each value to the continuation (rt_call.cpp). */
int rt_toby_ints(word i, word j, word by, dptr rslt, rt_continuation k);

/*
 * What a value or a variable naming a slot (a named variable, or an
 * element or field inside its block) stands for, read in place; null for
 * the variables that need the dereferencing routine: trapped ones, and an
 * element of a packed array, which is a bare number.
 */
inline const descrip *rt_slot_value(const descrip *d)
{
    if (Qual(*d) || !(d->dword & F_Variable))
        return d;
    if (d->dword == D_Var)
        return d->vword.descptr;
    if ((d->dword & D_Tvar) != D_Var)
        return nullptr;
    union block *bp = BlkLoc(*d);
    if (bp->title == T_Intarray || bp->title == T_Realarray)
        return nullptr;
    return reinterpret_cast<const descrip *>(reinterpret_cast<const word *>(bp) + Offset(*d));
}

/* A binary numeric operator that fast_numeric declined: again on operands
   that are elements or fields, read in place, else the routine. */
int rt_numeric_slots(oper_fn f, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k);

/* x & y, whose value is y's. */
int rt_conj(dptr argv);

/*
 * The operators the interpreter loop computes itself when their operands
 * allow it (opdispatch.h) are computed here the same way, and only the
 * other cases pay for the routine's vector.  Every entry passes its own
 * constant row and count, so after in-lining only the test of its own
 * operator is left in it.  A fast path never allocates, raises an error or
 * touches the thread state; whatever it declines the routine does, with
 * the same result where both apply.
 */
__attribute__((always_inline)) inline int rt_call_fixed(oper_fn f, int np, const rt_row *row, int nargs, dptr args,
                                                       dptr rslt, rt_continuation k)
{
    if (row != nullptr && nargs >= np) {
        int op = row->opcode;
        switch (op) {
        case Op_Plus: case Op_Minus: case Op_Mult: case Op_Div: case Op_Mod:
        case Op_Numeq: case Op_Numne: case Op_Numlt: case Op_Numle: case Op_Numgt: case Op_Numge:
            if (np == 2) {
                descrip res;
                int fp = fast_numeric(op, &args[0], &args[1], &res);
                if (fp == FP_Slow)
                    return rt_numeric_slots(f, row, nargs, args, rslt, k);
                if (fp == FP_Value) {
                    if (rslt != nullptr)
                        *rslt = res;
                    return RtContinue;
                }
                if (fp == FP_Fail)
                    return RtResume;
            }
            break;
        case Op_Null: case Op_Nonnull:
            /* The result is the operand as it stands, a variable included. */
            if (np == 1 && row->underef) {
                int isnull = fast_null_value(&args[0]);
                if (isnull >= 0) {
                    if (isnull != (op == Op_Null))
                        return RtResume;
                    if (rslt != nullptr)
                        *rslt = args[0];
                    return RtContinue;
                }
            }
            break;
        case Op_Size:
            /* *s and *L, as the routine reads them. */
            if (np == 1 && !row->underef) {
                if (const descrip *x = rt_slot_value(&args[0])) {
                    if (Qual(*x) || x->dword == D_List) {
                        word n = Qual(*x) ? word(StrLen(*x)) : BlkLoc(*x)->list.size;
                        if (rslt != nullptr)
                            MakeInt(n, rslt);
                        return RtContinue;
                    }
                }
            }
            break;
        case Op_Keywd:
            /* &null, the keyword programs use most, is a constant. */
            if (np == 0 && __builtin_strcmp(row->name, "null") == 0) {
                if (rslt != nullptr)
                    *rslt = nulldesc;
                return RtContinue;
            }
            break;
        case Op_Subsc:
            if (np == 2 && row->underef) {
                descrip res;
                const descrip *elem;
                if (fast_subscript(&args[0], &args[1], &res, &elem) == FP_Value) {
                    if (rslt != nullptr)
                        *rslt = res;
                    return RtContinue;
                }
            }
            break;
        case Op_Asgn:
            /* A named variable, or a list element or record field (a slot
               inside its block), given a value or a plain variable: an
               element of a packed array must be converted by the routine,
               and any other variable on the right may need it too. */
            if (np == 2 && row->underef && (args[0].dword & D_Tvar) == D_Var) {
                union block *bp = BlkLoc(args[0]);
                if (args[0].dword != D_Var && (bp->title == T_Intarray || bp->title == T_Realarray))
                    break;
                const descrip *v = rt_slot_value(&args[1]);
                if (v == nullptr)
                    break;
                *reinterpret_cast<dptr>(reinterpret_cast<word *>(bp) + Offset(args[0])) = *v;
                if (rslt != nullptr)
                    *rslt = args[0];
                return RtContinue;
            }
            break;
        case Op_Toby:
            if (np == 2 || np == 3) {
                const descrip *a = fast_operand(&args[0]), *b = fast_operand(&args[1]);
                const descrip *c = np == 3 ? fast_operand(&args[2]) : &onedesc;
                if (a != nullptr && b != nullptr && c != nullptr && a->dword == D_Integer &&
                    b->dword == D_Integer && c->dword == D_Integer && c->vword.integr != 0)
                    return rt_toby_ints(a->vword.integr, b->vword.integr, c->vword.integr, rslt, k);
            }
            break;
        default:
            if (f == rt_conj && np == 2) {
                if (rslt != nullptr)
                    *rslt = args[1];
                return RtContinue;
            }
            break;
        }
    }
    return rt_call_general(f, np, row, nargs, args, rslt, k);
}

/* "i to j", which the virtual machine runs as an instruction. */
int rt_to(dptr argv);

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
