/*
 * The conversion builtins: cset(x), integer(x), real(x), numeric(x),
 * string(x1, ...) and abs(x).
 *
 * The four type conversions fail quietly on a value that does not convert:
 * they are how a program asks "is this a number?", so a run-time error
 * would defeat them.  abs is arithmetic and raises 102 like the operators.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/ops/oparith.h"

int Zcset(dptr argv)
{
    return cnv_cset(&argv[1], &argv[0]) ? A_Continue : A_Resume;
}

/* Reals are truncated; one beyond the 64-bit range becomes a large integer. */
int Zinteger(dptr argv)
{
    return cnv_int(&argv[1], &argv[0]) ? A_Continue : A_Resume;
}

int Zreal(dptr argv)
{
    return cnv_real(&argv[1], &argv[0]) ? A_Continue : A_Resume;
}

int Znumeric(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword == D_Integer || x->dword == D_Lrgint) {
        argv[0] = *x;
        return A_Continue;
    }
    if (x->dword != D_Real && cnv_to_int_exact(x, &argv[0]))
        return A_Continue;
    return cnv_real(x, &argv[0]) ? A_Continue : A_Resume;
}

/*
 * The concatenation of every argument's string.  The result grows at the
 * free end of the thread's string region: converting a number allocates its
 * text exactly where the result ends, and a string argument is copied
 * there, so a call with many arguments copies each character once instead
 * of rebuilding the growing result at every step.  argv[0] holds the result
 * so far, where the collector can see it.
 */
int Zstring(int nargs, dptr argv)
{
    if (nargs == 0) {
        argv[0] = emptystr;
        return A_Continue;
    }
    if (!cnv_str(&argv[1], &argv[0]))
        return A_Resume;
    for (int k = 2; k <= nargs; k++) {
        struct region *r = get_curtstate()->stringregion;
        if (StrLoc(argv[0]) + StrLen(argv[0]) != r->free) {
            char *p = alcstr(StrLoc(argv[0]), StrLen(argv[0]));
            if (p == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            MakeStr(p, StrLen(argv[0]), &argv[0]);
        }
        if (!cnv_str(&argv[k], &argv[k]))
            return A_Resume;
        word len = StrLen(argv[0]), alen = StrLen(argv[k]);
        char *end = StrLoc(argv[0]) + len;
        r = get_curtstate()->stringregion;
        if (StrLoc(argv[k]) == end) {
            MakeStr(StrLoc(argv[0]), len + alen, &argv[0]);
        } else if (end == r->free && DiffPtrsFit(r, alen)) {
            alcstr(StrLoc(argv[k]), alen);
            MakeStr(StrLoc(argv[0]), len + alen, &argv[0]);
        } else {
            char *p = alcstr(nullptr, len + alen);
            if (p == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            std::memcpy(p, StrLoc(argv[0]), size_t(len));
            std::memcpy(p + len, StrLoc(argv[k]), size_t(alen));
            MakeStr(p, len + alen, &argv[0]);
        }
    }
    return A_Continue;
}

/* |x|.  The absolute value of the most negative integer is 2^63, a large
   integer; a real only loses its sign bit, so abs(-0.0) is 0.0. */
int Zabs(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword == D_Real) {
        MakeReal(std::fabs(RealVal(*x)), &argv[0]);
        return A_Continue;
    }
    if (x->dword != D_Integer && !numeric_value(x, x)) {
        err_msg(102, x);
        return A_Resume;
    }
    switch (x->dword) {
    case D_Integer:
        if (IntVal(*x) >= 0) {
            argv[0] = *x;
        } else if (IntVal(*x) != INT64_MIN) {
            MakeInt(-IntVal(*x), &argv[0]);
        } else if (bignum_neg(x, &argv[0]) == RunError) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        return A_Continue;
    case D_Lrgint:
        if (!BlkLoc(*x)->bignum.sign) {
            argv[0] = *x;
        } else if (bignum_neg(x, &argv[0]) == RunError) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        return A_Continue;
    default:
        MakeReal(std::fabs(RealVal(*x)), &argv[0]);
        return A_Continue;
    }
}
