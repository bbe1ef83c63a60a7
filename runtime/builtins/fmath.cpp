/*
 * The mathematical builtins on reals (trigonometry, logarithms, exp, sqrt),
 * max and min, and the bitwise builtins on integers of any size.
 *
 * The real functions call the C library and learn of domain and range
 * errors from errno, which is why the build keeps -fmath-errno: with it
 * off, the compiler may replace the calls by instructions that never set
 * errno, and an overflow would silently become an infinity.  Arguments
 * outside a function's domain that the language defines (a negative
 * square root, the logarithm of zero) are refused before the call, with
 * the argument as offending value; errno then only catches what the
 * library alone knows.
 */
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"

constexpr double Pi = 3.141592653589793;

/* A real argument: reals as they are, integers widened, anything else
   through cnv_c_dbl (102 with the argument). */
static bool real_arg(dptr d, double *r)
{
    if (d->dword == D_Real) {
        *r = RealVal(*d);
        return true;
    }
    if (d->dword == D_Integer) {
        *r = double(IntVal(*d));
        return true;
    }
    if (cnv_c_dbl(d, r))
        return true;
    err_msg(102, d);
    return false;
}

static int real_result(double r, dptr argv)
{
    MakeReal(r, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------------------ reals */

int Zdtor(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    return real_result(r * Pi / 180, argv);
}

int Zrtod(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    return real_result(180 * r / Pi, argv);
}

int Zsin(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    return real_result(std::sin(r), argv);
}

int Zcos(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    return real_result(std::cos(r), argv);
}

/* tan and exp: a result too large for a real is error 204, which the
   library reports by ERANGE alone. */
static int range_checked(dptr argv, double (*fn)(double))
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    errno = 0;
    double y = fn(r);
    if (errno == ERANGE) {
        err_msg(204, nullptr);
        return A_Resume;
    }
    return real_result(y, argv);
}

int Ztan(dptr argv) { return range_checked(argv, static_cast<double (*)(double)>(std::tan)); }

/* acos and asin: the interval [-1, 1] is checked first, so that the
   offending value names the argument. */
static int arc_function(dptr argv, double (*fn)(double))
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    if (r < -1.0 || r > 1.0) {
        err_msg_real(205, r);
        return A_Resume;
    }
    errno = 0;
    double y = fn(r);
    if (errno == EDOM) {
        err_msg(205, nullptr);
        return A_Resume;
    }
    return real_result(y, argv);
}

int Zacos(dptr argv) { return arc_function(argv, static_cast<double (*)(double)>(std::acos)); }
int Zasin(dptr argv) { return arc_function(argv, static_cast<double (*)(double)>(std::asin)); }

int Zatan(dptr argv)
{
    double r1, r2;
    if (!real_arg(&argv[1], &r1))
        return A_Resume;
    if (argv[2].dword == D_Null)
        return real_result(std::atan(r1), argv);
    if (!real_arg(&argv[2], &r2))
        return A_Resume;
    return real_result(std::atan2(r1, r2), argv);
}

/* Computed from the logarithm, so that atanh(1) and atanh(-1) are the
   infinities rather than a range error. */
int Zatanh(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    if (r < -1.0 || r > 1.0) {
        err_msg_real(205, r);
        return A_Resume;
    }
    errno = 0;
    double y = 0.5 * std::log((1 + r) / (1 - r));
    if (errno == EDOM) {
        err_msg(205, nullptr);
        return A_Resume;
    }
    return real_result(y, argv);
}

/*
 * log(r1, b): bases of 1 and below are refused (every power of such a base
 * is at most 1, so most logarithms would not exist).  The logarithm of the
 * base is kept per thread, since a program usually takes many logarithms
 * in the same base.
 */
int Zlog(dptr argv)
{
    double r1, r2;
    if (!real_arg(&argv[1], &r1))
        return A_Resume;
    if (r1 <= 0) {
        err_msg_real(205, r1);
        return A_Resume;
    }
    if (argv[2].dword == D_Null)
        return real_result(std::log(r1), argv);
    if (!real_arg(&argv[2], &r2))
        return A_Resume;
    if (r2 <= 1) {
        err_msg_real(205, r2);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    if (!(r2 == ts->log_base)) {
        ts->log_base = r2;
        ts->log_lnbase = std::log(r2);
    }
    return real_result(std::log(r1) / ts->log_lnbase, argv);
}

int Zexp(dptr argv) { return range_checked(argv, static_cast<double (*)(double)>(std::exp)); }

int Zsqrt(dptr argv)
{
    double r;
    if (!real_arg(&argv[1], &r))
        return A_Resume;
    if (r < 0) {
        err_msg_real(205, r);
        return A_Resume;
    }
    errno = 0;
    double y = std::sqrt(r);
    if (errno == EDOM) {
        err_msg(205, nullptr);
        return A_Resume;
    }
    return real_result(y, argv);
}

/* ------------------------------------------------------- max and min */

/*
 * The largest (want > 0) or smallest (want < 0) element of a non-empty
 * list, in the order sort uses.  A packed list compares its machine
 * values.  An ordinary list keeps the first element found to be strictly
 * beyond the current choice, so of equal elements the earliest wins; max
 * starts from &null, below every value, and min from the first element of
 * the last block that holds any.
 */
static void list_extreme(dptr l, int want, dptr result)
{
    struct b_list *lp = &BlkLoc(*l)->list;
    union block *b = lp->listhead;
    if (lp->listtail == nullptr && b->title == T_Intarray) {
        word v = b->intarray.a[0];
        for (word k = 1; k < lp->size; k++)
            if (want > 0 ? b->intarray.a[k] > v : b->intarray.a[k] < v)
                v = b->intarray.a[k];
        MakeInt(v, result);
        return;
    }
    if (lp->listtail == nullptr && b->title == T_Realarray) {
        double v = b->realarray.a[0];
        for (word k = 1; k < lp->size; k++)
            if (want > 0 ? b->realarray.a[k] > v : b->realarray.a[k] < v)
                v = b->realarray.a[k];
        MakeReal(v, result);
        return;
    }
    descrip cur = nulldesc;
    if (want < 0) {
        for (union block *e = b; e->title == T_Lelem; e = e->lelem.listnext)
            if (e->lelem.nused > 0)
                cur = e->lelem.lslots[e->lelem.first];
    }
    for (; b->title == T_Lelem; b = b->lelem.listnext) {
        struct b_lelem *e = &b->lelem;
        for (word j = 0; j < e->nused; j++) {
            dptr d = &e->lslots[(e->first + j) % e->nslots];
            if (sort_compare(d, &cur) == want)
                cur = *d;
        }
    }
    *result = cur;
}

static int extreme(int nargs, dptr argv, int want)
{
    if (nargs == 0)
        return A_Resume;
    if (nargs == 1) {
        if (argv[1].dword == D_List) {
            if (BlkLoc(argv[1])->list.size == 0)
                return A_Resume;
            list_extreme(&argv[1], want, &argv[0]);
        } else {
            argv[0] = argv[1];
        }
        return A_Continue;
    }
    dptr cur = &argv[1];
    for (int k = 2; k <= nargs; k++)
        if (sort_compare(cur, &argv[k]) == -want)
            cur = &argv[k];
    argv[0] = *cur;
    return A_Continue;
}

int Zmax(int nargs, dptr argv) { return extreme(nargs, argv, 1); }
int Zmin(int nargs, dptr argv) { return extreme(nargs, argv, -1); }

/* ------------------------------------------------------------- bitwise */

/* Each argument in place as an integer or large integer (reals truncated). */
static bool int_args(dptr argv, int n)
{
    for (int k = 1; k <= n; k++) {
        if (argv[k].dword == D_Integer)
            continue;
        if (!cnv_int(&argv[k], &argv[k])) {
            err_msg(101, &argv[k]);
            return false;
        }
    }
    return true;
}

static int big_answer(int rc)
{
    if (rc == RunError) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

enum BitOp { B_And, B_Or, B_Xor };

static int bitwise(dptr argv, BitOp op)
{
    if (!int_args(argv, 2))
        return A_Resume;
    if (argv[1].dword == D_Integer && argv[2].dword == D_Integer) {
        word a = IntVal(argv[1]), b = IntVal(argv[2]);
        MakeInt(op == B_And ? (a & b) : op == B_Or ? (a | b) : (a ^ b), &argv[0]);
        return A_Continue;
    }
    switch (op) {
    case B_And: return big_answer(bignum_and(&argv[1], &argv[2], &argv[0]));
    case B_Or: return big_answer(bignum_or(&argv[1], &argv[2], &argv[0]));
    default: return big_answer(bignum_xor(&argv[1], &argv[2], &argv[0]));
    }
}

int Ziand(dptr argv) { return bitwise(argv, B_And); }
int Zior(dptr argv) { return bitwise(argv, B_Or); }
int Zixor(dptr argv) { return bitwise(argv, B_Xor); }

int Zicom(dptr argv)
{
    if (!int_args(argv, 1))
        return A_Resume;
    if (argv[1].dword == D_Integer) {
        MakeInt(~IntVal(argv[1]), &argv[0]);
        return A_Continue;
    }
    descrip minus1;
    MakeInt(-1, &minus1);
    return big_answer(bignum_sub(&minus1, &argv[1], &argv[0]));
}

/*
 * ishift(i, j): i times 2^j, rounded toward minus infinity for a negative
 * j.  A machine integer is shifted directly when the result certainly
 * fits; everything else, and every negative i shifted left, goes through
 * the large-integer shift, which extends into a large integer as needed.
 */
int Zishift(dptr argv)
{
    if (!int_args(argv, 2))
        return A_Resume;
    if (argv[2].dword != D_Integer) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    word j = IntVal(argv[2]);
    if (argv[1].dword == D_Integer && j <= 63) {
        word i = IntVal(argv[1]);
        if (j < -63) {
            MakeInt(i >= 0 ? 0 : -1, &argv[0]);
            return A_Continue;
        }
        if (j < 0) {
            MakeInt(i >> -j, &argv[0]);
            return A_Continue;
        }
        if (j == 0 || i == 0) {
            MakeInt(i, &argv[0]);
            return A_Continue;
        }
        if (i > 0 && i < (word(1) << (63 - j))) {
            MakeInt(i << j, &argv[0]);
            return A_Continue;
        }
    }
    return big_answer(bignum_shift(&argv[1], &argv[2], &argv[0]));
}
