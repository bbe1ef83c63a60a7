/*
 * Comparison and concatenation: the numeric comparisons = ~= < <= > >=,
 * the lexical comparisons == ~== << <<= >> >>=, value identity === and
 * ~===, string concatenation || and list concatenation |||.
 *
 * A comparison that holds produces its right operand, so that comparisons
 * chain (i < j < k); one that does not hold fails without error.  The
 * numeric comparisons read their operands exactly as the arithmetic
 * operators do (machine integers, then exact integers, then reals), and the
 * interpreter's fast paths compare integers and reals before ever calling
 * these routines: both must agree, in particular on NaN, where only ~=
 * holds.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/ops/oparith.h"
#include "runtime/pattern/pattern.h"

namespace {

enum CmpOp { C_Eq, C_Ne, C_Lt, C_Le, C_Gt, C_Ge };

/* Whether the comparison holds for an ordering c (<0, 0, >0). */
inline bool holds(CmpOp op, word c)
{
    switch (op) {
    case C_Eq: return c == 0;
    case C_Ne: return c != 0;
    case C_Lt: return c < 0;
    case C_Le: return c <= 0;
    case C_Gt: return c > 0;
    case C_Ge: return c >= 0;
    }
    return false;
}

/* The doubles are compared with the C operators themselves, which give the
   IEEE answers: every comparison with a NaN fails except ~=. */
inline bool holds_real(CmpOp op, double a, double b)
{
    switch (op) {
    case C_Eq: return a == b;
    case C_Ne: return a != b;
    case C_Lt: return a < b;
    case C_Le: return a <= b;
    case C_Gt: return a > b;
    case C_Ge: return a >= b;
    }
    return false;
}

int real_compare(CmpOp op, dptr argv)
{
    double a, b;
    if (!operand_reals(argv, &a, &b))
        return A_Resume;
    if (!holds_real(op, a, b))
        return A_Resume;
    MakeReal(b, &argv[0]);
    return A_Continue;
}

/*
 * The right operand is produced converted to the numeric type the
 * comparison used: comparing with the string "1" produces the integer 1.
 */
int numeric_compare(CmpOp op, dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (x->dword == D_Real)
        return real_compare(op, argv);
    word a, b;
    if (cnv_c_int_exact(x, &a)) {
        if (y->dword == D_Real)
            return real_compare(op, argv);
        if (cnv_c_int_exact(y, &b)) {
            if (!holds(op, a < b ? -1 : a > b)) return A_Resume;
            MakeInt(b, &argv[0]);
            return A_Continue;
        }
        MakeInt(a, x);
    } else if (x->dword != D_Integer && !cnv_to_int_exact(x, x)) {
        return real_compare(op, argv);
    }
    if (y->dword == D_Integer || (y->dword != D_Real && cnv_to_int_exact(y, y))) {
        if (!holds(op, bignum_compare(x, y)))
            return A_Resume;
        argv[0] = *y;
        return A_Continue;
    }
    return real_compare(op, argv);
}

/*
 * Lexical comparisons convert into buffers on the C stack, so comparing
 * numbers allocates nothing unless the comparison holds: only the right
 * operand that is produced must outlive the routine, and is then copied
 * into the string region.  A large integer's text is made in the region by
 * the conversion itself and needs no second copy.
 */
int lexical_compare(CmpOp op, dptr argv)
{
    char xbuf[MaxCvtLen], ybuf[MaxCvtLen];
    dptr x = &argv[1], y = &argv[2];
    if (!cnv_tstr(xbuf, x, x)) {
        err_msg(103, x);
        return A_Resume;
    }
    bool copy = false;
    if (!Qual(*y)) {
        copy = y->dword != D_Lrgint;
        if (!cnv_tstr(ybuf, y, y)) {
            err_msg(103, y);
            return A_Resume;
        }
    }
    bool ok;
    if (op == C_Eq || op == C_Ne)
        ok = str_equal(x, y) == (op == C_Eq);
    else
        ok = holds(op, lex_compare(x, y));
    if (!ok)
        return A_Resume;
    if (copy) {
        char *p = alcstr(StrLoc(*y), StrLen(*y));
        if (p == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(p, StrLen(*y), &argv[0]);
    } else {
        argv[0] = *y;
    }
    return A_Continue;
}

}  // namespace

int operator_numeq(dptr argv) { return numeric_compare(C_Eq, argv); }
int operator_numne(dptr argv) { return numeric_compare(C_Ne, argv); }
int operator_numlt(dptr argv) { return numeric_compare(C_Lt, argv); }
int operator_numle(dptr argv) { return numeric_compare(C_Le, argv); }
int operator_numgt(dptr argv) { return numeric_compare(C_Gt, argv); }
int operator_numge(dptr argv) { return numeric_compare(C_Ge, argv); }

int operator_lexeq(dptr argv) { return lexical_compare(C_Eq, argv); }
int operator_lexne(dptr argv) { return lexical_compare(C_Ne, argv); }
int operator_lexlt(dptr argv) { return lexical_compare(C_Lt, argv); }
int operator_lexle(dptr argv) { return lexical_compare(C_Le, argv); }
int operator_lexgt(dptr argv) { return lexical_compare(C_Gt, argv); }
int operator_lexge(dptr argv) { return lexical_compare(C_Ge, argv); }

/*
 * x === y: the same value.  Strings, numbers and csets are identical when
 * they hold the same thing; structures only when they are the same
 * structure, so [] === [] fails.
 */
int operator_eqv(dptr argv)
{
    if (!equiv(&argv[1], &argv[2]))
        return A_Resume;
    argv[0] = argv[2];
    return A_Continue;
}

int operator_neqv(dptr argv)
{
    if (equiv(&argv[1], &argv[2]))
        return A_Resume;
    argv[0] = argv[2];
    return A_Continue;
}

/*
 * x || y.
 *
 * A loop that appends to a long string would copy the whole string at every
 * step.  Instead the result is built in place whenever the characters
 * allow: operands already adjacent need no copy at all; a left operand that
 * ends at the region's free pointer only needs the right one appended
 * there; and a long result that had to be copied is given a reserve of half
 * its length behind it (the region's concatenation mark and reserve end),
 * which later appends to it fill without copying.  The reserve belongs to
 * nobody until || fills it, and every collection clears the mark, so a
 * string can only ever be extended into room that nothing else uses.
 */
int operator_cat(dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (x->dword == D_Pattern || y->dword == D_Pattern)
        return pattern_cat(x, y, &argv[0]) == Succeeded ? A_Continue : A_Resume;
    if (!cnv_str(x, x)) {
        err_msg(103, x);
        return A_Resume;
    }
    if (!cnv_str(y, y)) {
        err_msg(103, y);
        return A_Resume;
    }
    word lx = StrLen(*x), ly = StrLen(*y), n = lx + ly;
    char *xend = StrLoc(*x) + lx;
    if (xend == StrLoc(*y)) {
        MakeStr(StrLoc(*x), n, &argv[0]);
        return A_Continue;
    }
    struct threadstate *ts = get_curtstate();
    struct region *r = ts->stringregion;
    if (xend == r->free && ly < r->end - r->free) {
        alcstr(StrLoc(*y), ly);
        MakeStr(StrLoc(*x), n, &argv[0]);
        return A_Continue;
    }
    word size = n, extra = 0;
    if (r->concat_mark != nullptr && xend == r->concat_mark) {
        if (r->reserve_end - r->concat_mark >= ly) {
            std::memcpy(r->concat_mark, StrLoc(*y), size_t(ly));
            r->concat_mark += ly;
            MakeStr(StrLoc(*x), n, &argv[0]);
            return A_Continue;
        }
        if (r->end - r->free > n + n / 2) {
            extra = n / 2;
            size = n + extra;
        }
    }
    char *p = alcstr(nullptr, size);
    if (p == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    /* The allocation may have collected: read the operands again. */
    std::memcpy(p, StrLoc(argv[1]), size_t(lx));
    std::memcpy(p + lx, StrLoc(argv[2]), size_t(ly));
    MakeStr(p, n, &argv[0]);
    if (n >= 256) {
        r = ts->stringregion;
        r->concat_mark = p + n;
        r->reserve_end = p + n + extra;
    }
    return A_Continue;
}

/* x ||| y: a new list of x's elements followed by y's; neither changes. */
int operator_lconcat(dptr argv)
{
    for (int k = 1; k <= 2; k++)
        if (argv[k].dword != D_List) {
            err_msg(108, &argv[k]);
            return A_Resume;
        }
    word nx = BlkLoc(argv[1])->list.size, ny = BlkLoc(argv[2])->list.size;
    word n = nx + ny;
    struct b_list *hp = alclist_uninit(n, n > 0 ? n : 8);
    if (hp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    dptr slots = hp->listhead->lelem.lslots;
    cpslots(&argv[1], slots, 1, nx + 1);
    cpslots(&argv[2], slots + nx, 1, ny + 1);
    MakeDesc(D_List, reinterpret_cast<union block *>(hp), &argv[0]);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ListCopy, &argv[0]);
    return A_Continue;
}
