/*
 * The arithmetic operators: binary + - * / % ^ and unary + and -.
 *
 * The interpreter computes integer and real + - * / % itself while nothing
 * overflows (opdispatch.h); these routines get every other case, and where
 * both could apply they must give the fast path's answer exactly, or a
 * program would compute differently when it is monitored.
 *
 * Every binary operator classifies its operands the same way, in this
 * order, so that strings take part as the numbers they spell:
 *   1. machine integer: an integer, or text that reads as one that fits
 *      64 bits (cnv_c_int_exact);
 *   2. exact integer: an integer or large integer, or text that reads as an
 *      integer of any size (cnv_to_int_exact, converting in place);
 *   3. real: anything cnv_c_dbl accepts.
 * Integers never silently wrap: a 64-bit overflow redoes the operation on
 * large integers, whose routines normalize the result back to an integer
 * whenever it fits.
 *
 * The operands live in argv on the interpreter stack, which the collector
 * scans, so values converted in place there stay safe across the
 * allocations of the large-integer routines; those routines write their
 * result straight into argv[0].
 */
#include <cmath>

#include "runtime/arith.h"
#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/ops/oparith.h"

namespace {

enum ArOp { Ar_Plus, Ar_Minus, Ar_Mult, Ar_Div, Ar_Mod };

/* A large-integer routine's answer: -8 leaves the error pending. */
inline int big_result(int rc)
{
    if (rc == RunError) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

int big_op(ArOp op, dptr x, dptr y, dptr result)
{
    switch (op) {
    case Ar_Plus: return big_result(bignum_add(x, y, result));
    case Ar_Minus: return big_result(bignum_sub(x, y, result));
    case Ar_Mult: return big_result(bignum_mul(x, y, result));
    case Ar_Div: return big_result(bignum_div(x, y, result));
    case Ar_Mod: return big_result(bignum_mod(x, y, result));
    }
    return A_Resume;
}

/*
 * Two machine integers.  A zero divisor is the operator's own error; an
 * overflow is not an error at all but the point where the value stops
 * fitting a word.
 */
int machine_op(ArOp op, word a, word b, dptr result)
{
    int over = 0;
    word v = 0;
    switch (op) {
    case Ar_Plus: v = add_overflow(a, b, &over); break;
    case Ar_Minus: v = sub_overflow(a, b, &over); break;
    case Ar_Mult: v = mul_overflow(a, b, &over); break;
    case Ar_Div:
        if (b == 0) {
            err_msg(201, nullptr);
            return A_Resume;
        }
        v = div_checked(a, b, &over);
        break;
    case Ar_Mod:
        if (b == 0) {
            err_msg_int(202, 0);
            return A_Resume;
        }
        v = mod_checked(a, b, &over);
        break;
    }
    if (!over) {
        MakeInt(v, result);
        return A_Continue;
    }
    descrip da, db;   /* integer descriptors hold no pointer: nothing to tend */
    MakeInt(a, &da);
    MakeInt(b, &db);
    return big_op(op, &da, &db, result);
}

/* Real results: an infinity is an error, a NaN is a value like any other. */
int real_op(ArOp op, double a, double b, dptr result)
{
    double v = 0.0;
    switch (op) {
    case Ar_Plus: v = a + b; break;
    case Ar_Minus: v = a - b; break;
    case Ar_Mult: v = a * b; break;
    case Ar_Div:
        if (b == 0.0) {
            err_msg(204, nullptr);
            return A_Resume;
        }
        v = a / b;
        break;
    case Ar_Mod:
        if (b == 0.0) {
            err_msg(204, nullptr);
            return A_Resume;
        }
        v = std::fmod(a, b);
        break;
    }
    if (std::isinf(v)) {
        err_msg(204, nullptr);
        return A_Resume;
    }
    MakeReal(v, result);
    return A_Continue;
}

/* Test 3 on both operands, x first, each failure naming its operand. */
int as_reals(ArOp op, dptr argv)
{
    double a, b;
    if (!operand_reals(argv, &a, &b))
        return A_Resume;
    return real_op(op, a, b, &argv[0]);
}

/*
 * The shared classification of the binary operators.  A real on either
 * side makes the whole operation real; otherwise the operands are tried as
 * machine integers, then as exact integers, and only what is neither is
 * read as a real.
 */
int arith(ArOp op, dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (x->dword == D_Real)
        return as_reals(op, argv);
    word a, b;
    if (cnv_c_int_exact(x, &a)) {
        if (y->dword == D_Real)
            return as_reals(op, argv);
        if (cnv_c_int_exact(y, &b))
            return machine_op(op, a, b, &argv[0]);
        MakeInt(a, x);
    } else if (x->dword != D_Integer && !cnv_to_int_exact(x, x)) {
        return as_reals(op, argv);
    }
    if (y->dword == D_Integer || (y->dword != D_Real && cnv_to_int_exact(y, y))) {
        /* A large integer is never zero, so only an integer divisor can be. */
        if (y->dword == D_Integer && IntVal(*y) == 0 && (op == Ar_Div || op == Ar_Mod)) {
            if (op == Ar_Div)
                err_msg(201, nullptr);
            else
                err_msg_int(202, 0);
            return A_Resume;
        }
        return big_op(op, x, y, &argv[0]);
    }
    return as_reals(op, argv);
}

}  // namespace

int operator_plus(dptr argv) { return arith(Ar_Plus, argv); }
int operator_minus(dptr argv) { return arith(Ar_Minus, argv); }
int operator_mult(dptr argv) { return arith(Ar_Mult, argv); }
int operator_div(dptr argv) { return arith(Ar_Div, argv); }
int operator_mod(dptr argv) { return arith(Ar_Mod, argv); }

/*
 * A real raised to a machine integer by repeated squaring, so that 2.0 ^ 3
 * is exactly 8.0 and a large exponent costs its bit count.  A negative
 * exponent inverts the base first; the exponent -n - 1 is formed as
 * -(n + 1) so that the most negative integer does not overflow.
 */
int real_int_power(double x, word n, dptr result)
{
    if (x == 0.0 && n <= 0) {
        set_pending_error(204);
        return RunError;
    }
    double product = 1.0;
    uword e;
    if (n == 0) {
        MakeReal(1.0, result);
        return Succeeded;
    }
    if (n < 0) {
        x = 1.0 / x;
        product = x;
        e = uword(-(n + 1));
    } else {
        e = uword(n);
    }
    double square = x;
    for (; e != 0; e >>= 1) {
        if (e & 1)
            product *= square;
        square *= square;
    }
    if (std::isinf(product)) {
        set_pending_error(204);
        return RunError;
    }
    MakeReal(product, result);
    return Succeeded;
}

/*
 * x ^ y.  The exponent decides first: a machine integer keeps an integer
 * base exact and gives a real base repeated squaring; a large exponent is
 * exact for an integer base and otherwise goes through the large-integer
 * real power; anything else is the C library's pow, with the language's
 * errors for a zero base under a negative exponent and a negative base.
 */
int operator_power(dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    double a;
    word n;
    if (cnv_c_int_exact(y, &n)) {
        if (x->dword == D_Real)
            return big_result(real_int_power(RealVal(*x), n, &argv[0]));
        MakeInt(n, y);
        if (x->dword == D_Integer || cnv_to_int_exact(x, x))
            return big_result(bignum_pow(x, y, &argv[0]));
        if (!cnv_c_dbl(x, &a)) {
            err_msg(102, x);
            return A_Resume;
        }
        return big_result(real_int_power(a, n, &argv[0]));
    }
    if (y->dword != D_Real && cnv_to_int_exact(y, y)) {
        if (x->dword == D_Integer || (x->dword != D_Real && cnv_to_int_exact(x, x)))
            return big_result(bignum_pow(x, y, &argv[0]));
        if (!cnv_c_dbl(x, &a)) {
            err_msg(102, x);
            return A_Resume;
        }
        return big_result(bignum_real_pow(a, y, &argv[0]));
    }
    double b;
    if (!cnv_c_dbl(x, &a)) {
        err_msg(102, x);
        return A_Resume;
    }
    if (!cnv_c_dbl(y, &b)) {
        err_msg(102, y);
        return A_Resume;
    }
    if (!std::isnan(a)) {
        if (a == 0.0 && b < 0.0) {
            err_msg(204, nullptr);
            return A_Resume;
        }
        if (a < 0.0) {
            err_msg(206, nullptr);
            return A_Resume;
        }
    }
    double v = std::pow(a, b);
    if (std::isinf(v)) {
        err_msg(204, nullptr);
        return A_Resume;
    }
    MakeReal(v, &argv[0]);
    return A_Continue;
}

/*
 * -x.  Only the most negative integer has no negation in 64 bits; its
 * negation 2^63 is the first large integer.
 */
int operator_neg(dptr argv)
{
    dptr x = &argv[1];
    word a;
    if (x->dword == D_Real) {
        MakeReal(-RealVal(*x), &argv[0]);
        return A_Continue;
    }
    if (x->dword == D_Integer || cnv_c_int_exact(x, &a)) {
        if (x->dword == D_Integer)
            a = IntVal(*x);
        int over;
        word v = neg_checked(a, &over);
        if (!over) {
            MakeInt(v, &argv[0]);
            return A_Continue;
        }
        MakeInt(a, x);
        return big_result(bignum_neg(x, &argv[0]));
    }
    if (cnv_to_int_exact(x, x))
        return big_result(bignum_neg(x, &argv[0]));
    double r;
    if (!cnv_c_dbl(x, &r)) {
        err_msg(102, x);
        return A_Resume;
    }
    MakeReal(-r, &argv[0]);
    return A_Continue;
}

/* +x: the number a value spells, of the narrowest kind that holds it. */
int operator_number(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword == D_Integer || x->dword == D_Real) {
        argv[0] = *x;
        return A_Continue;
    }
    if (numeric_value(x, &argv[0]))
        return A_Continue;
    err_msg(102, x);
    return A_Resume;
}

/*
 * The three tests of a unary numeric operand, converting into *result:
 * machine integer, exact integer, real; 0 when none applies.  A large
 * integer made from text lands in *result, which the caller keeps where
 * the collector sees it.
 */
int numeric_value(dptr x, dptr result)
{
    word a;
    double r;
    if (cnv_c_int_exact(x, &a)) {
        MakeInt(a, result);
        return 1;
    }
    if (cnv_to_int_exact(x, result))
        return 1;
    if (cnv_c_dbl(x, &r)) {
        MakeReal(r, result);
        return 1;
    }
    return 0;
}

bool operand_reals(dptr argv, double *a, double *b)
{
    if (!cnv_c_dbl(&argv[1], a)) {
        err_msg(102, &argv[1]);
        return false;
    }
    if (!cnv_c_dbl(&argv[2], b)) {
        err_msg(102, &argv[2]);
        return false;
    }
    return true;
}
