/*
 * The numeric, assignment and subscript fast paths of the interpreter loop.
 *
 * Each helper looks at the operands on the stack and either computes the
 * operator's result itself or answers FP_Slow, and the loop then calls the
 * operator's routine, which must produce exactly what the fast path would
 * have where both apply.  A fast path never allocates, never raises an
 * error and never touches the thread state, which is what makes it safe to
 * run without storing the loop's registers first.  They apply only while the
 * program is not monitored: a monitor must see every operator call.
 */
#ifndef VEQENT_RUNTIME_OPDISPATCH_H
#define VEQENT_RUNTIME_OPDISPATCH_H

#include <cmath>
#include "common/opcodes.h"
#include "runtime/value.h"

enum { FP_Slow, FP_Value, FP_Fail };

/*
 * The value an operand stands for on a fast path: itself, or the
 * descriptor a plain variable (word offset 0, not trapped) points at.
 * Any other variable needs its routine: null.
 */
inline const descrip *fast_operand(const descrip *d)
{
    if (Qual(*d) || !(d->dword & F_Variable))
        return d;
    return d->dword == D_Var ? d->vword.descptr : nullptr;
}

/*
 * `+`, `-`, `*`, `/`, `%` and the six numeric comparisons on integers and
 * reals.  Integer overflow, division by zero and infinite real results are
 * left to the routines, which make large integers or raise the errors.
 */
inline int fast_numeric(int op, const descrip *ld, const descrip *rd, descrip *res)
{
    /* Two integers, each as it stands or behind a plain variable, are
       nearly every case: any other variable leaves a dword that is no
       integer's, so this test needs no look at the variable's kind. */
    const descrip *l = ld->dword == D_Var ? ld->vword.descptr : ld;
    const descrip *r = rd->dword == D_Var ? rd->vword.descptr : rd;
    if (l->dword != D_Integer || r->dword != D_Integer) {
        l = fast_operand(ld);
        r = fast_operand(rd);
        if (l == nullptr || r == nullptr)
            return FP_Slow;
    }
    if (l->dword == D_Integer && r->dword == D_Integer) {
        word a = l->vword.integr, b = r->vword.integr, v;
        switch (op) {
        case Op_Plus:
            if (__builtin_add_overflow(a, b, &v)) return FP_Slow;
            break;
        case Op_Minus:
            if (__builtin_sub_overflow(a, b, &v)) return FP_Slow;
            break;
        case Op_Mult:
            if (__builtin_mul_overflow(a, b, &v)) return FP_Slow;
            break;
        case Op_Div:
            if (b == 0 || (b == -1 && a == INT64_MIN)) return FP_Slow;
            v = a / b;
            break;
        case Op_Mod:
            if (b == 0 || b == -1) return FP_Slow;
            v = a % b;
            break;
        case Op_Numeq: if (!(a == b)) return FP_Fail; *res = *r; return FP_Value;
        case Op_Numne: if (!(a != b)) return FP_Fail; *res = *r; return FP_Value;
        case Op_Numlt: if (!(a < b)) return FP_Fail; *res = *r; return FP_Value;
        case Op_Numle: if (!(a <= b)) return FP_Fail; *res = *r; return FP_Value;
        case Op_Numgt: if (!(a > b)) return FP_Fail; *res = *r; return FP_Value;
        case Op_Numge: if (!(a >= b)) return FP_Fail; *res = *r; return FP_Value;
        default: return FP_Slow;
        }
        MakeInt(v, res);
        return FP_Value;
    }
    bool lnum = l->dword == D_Integer || l->dword == D_Real;
    bool rnum = r->dword == D_Integer || r->dword == D_Real;
    if (!lnum || !rnum || op == Op_Mod)
        return FP_Slow;
    double a = l->dword == D_Real ? l->vword.realval : double(l->vword.integr);
    double b = r->dword == D_Real ? r->vword.realval : double(r->vword.integr);
    double v;
    /* The C comparisons give exactly the language's answers with NaN:
       = fails, ~= succeeds, the orderings fail when unordered. */
    switch (op) {
    case Op_Plus: v = a + b; break;
    case Op_Minus: v = a - b; break;
    case Op_Mult: v = a * b; break;
    case Op_Div:
        if (b == 0.0) return FP_Slow;
        v = a / b;
        break;
    case Op_Numeq: if (!(a == b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    case Op_Numne: if (!(a != b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    case Op_Numlt: if (!(a < b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    case Op_Numle: if (!(a <= b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    case Op_Numgt: if (!(a > b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    case Op_Numge: if (!(a >= b)) return FP_Fail; MakeReal(b, res); return FP_Value;
    default: return FP_Slow;
    }
    if (std::isinf(v))
        return FP_Slow;
    MakeReal(v, res);
    return FP_Value;
}

/*
 * Whether the operand of `/x` or `\x` (left undereferenced: the result is
 * the variable itself) stands for &null: 1 or 0, or -1 for a trapped
 * variable, which needs its routine.  This reads exactly what the
 * operators' routine reads; a variable into a packed array never holds
 * &null.
 */
inline int fast_null_value(const descrip *x)
{
    if (Qual(*x))
        return 0;
    if (!(x->dword & F_Variable))
        return x->dword == D_Null;
    if (x->dword == D_Var)
        return x->vword.descptr->dword == D_Null;
    if (Tvar(*x))
        return -1;
    union block *bp = BlkLoc(*x);
    if (bp->title == T_Intarray || bp->title == T_Realarray)
        return 0;
    return reinterpret_cast<const descrip *>(reinterpret_cast<const word *>(bp) + Offset(*x))->dword == D_Null;
}

/*
 * x[i] for an unshared list and an integer: the result is a plain variable
 * that designates the element's slot inside its block (word offset from the
 * block's start), so that an assignment to it reaches the list.  `elem`
 * receives the slot itself, or nullptr for a packed array, whose elements
 * are no descriptors: a null test that follows reads it from there.
 */
inline int fast_subscript(const descrip *ld, const descrip *rd, descrip *res, const descrip **elem)
{
    /* As in fast_numeric: a variable other than a plain one never leaves
       a list's or an integer's dword behind. */
    const descrip *l = ld->dword == D_Var ? ld->vword.descptr : ld;
    const descrip *r = rd->dword == D_Var ? rd->vword.descptr : rd;
    if (l->dword != D_List || r->dword != D_Integer)
        return FP_Slow;
    struct b_list *lp = &l->vword.bptr->list;
    if (lp->flags != 0)
        return FP_Slow;
    word s = lp->size, i = r->vword.integr;
    if (i <= 0)
        i += s + 1;
    /* 1 <= i <= s in one unsigned comparison (s is never negative, and
       i - 1 cannot overflow after the step above). */
    word j = i - 1;
    if (uword(j) >= uword(s))
        return FP_Slow;
    union block *b = lp->listhead;
    if (lp->listtail == nullptr) {
        /* Backed by a packed array of 64-bit integers or doubles. */
        res->dword = D_Var + (offsetof(b_intarray, a) / 8 + uword(j));
        res->vword.bptr = b;
        *elem = nullptr;
        return FP_Value;
    }
    while (j >= b->lelem.nused) {
        j -= b->lelem.nused;
        b = b->lelem.listnext;
    }
    /* first < nslots and j < nused <= nslots: one wrap at most, which
       spares the division of a modulus on every subscript. */
    word slot = b->lelem.first + j;
    if (slot >= b->lelem.nslots)
        slot -= b->lelem.nslots;
    res->dword = D_Var + (offsetof(b_lelem, lslots) / 8 + 2 * uword(slot));
    res->vword.bptr = b;
    *elem = &b->lelem.lslots[slot];
    return FP_Value;
}

#endif
