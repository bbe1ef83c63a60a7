/*
 * Overflow-checked 64-bit arithmetic.  The operators call these on their
 * fast paths and switch to large integers when the flag comes back set, so
 * a wrong "no overflow" here silently corrupts a result: every bound is
 * tested before the operation, never by inspecting a wrapped result (signed
 * overflow is undefined in C++ and the optimiser exploits it).
 */
#include "runtime/arith.h"

#include <climits>

static constexpr word MaxWord = LLONG_MAX;
static constexpr word MinWord = LLONG_MIN;

word add_overflow(word a, word b, int *over)
{
    word r;
    *over = __builtin_add_overflow(a, b, &r);
    return *over ? 0 : r;
}

word sub_overflow(word a, word b, int *over)
{
    word r;
    *over = __builtin_sub_overflow(a, b, &r);
    return *over ? 0 : r;
}

/*
 * The product fits exactly when a lies on the right side of the bound the
 * other factor allows.  With equal signs the bound is MAX / b; with
 * different signs MIN / b, except that b = -1 never overflows there (a is
 * then positive, and -a always exists).
 */
word mul_overflow(word a, word b, int *over)
{
    *over = 0;
    if (b == 0)
        return 0;
    word c;
    if ((a >= 0) == (b > 0))
        c = MaxWord / b;
    else if (b == -1)
        return -a;
    else
        c = MinWord / b;
    if ((a >= 0 && a > c) || (a < 0 && a < c)) {
        *over = 1;
        return 0;
    }
    return a * b;
}

/*
 * Division truncated toward zero.  The operators raise division by zero
 * before calling, but b = 0 still answers overflow so that no path can trap.
 * MIN / -1 is the one quotient that does not exist; b = MIN is handled
 * apart because |b| does not exist.
 */
word div_overflow(word a, word b, int *over)
{
    *over = 0;
    if (b == 0 || (b == -1 && a == MinWord)) {
        *over = 1;
        return 0;
    }
    if (b == MinWord)
        return a == MinWord ? 1 : 0;
    word r = a % b;   /* sign of a, magnitude below |b| */
    return (a - r) / b;
}

/* The sign of b never matters: 7 % -3 is 1 and -7 % 3 is -1. */
word mod_overflow(word a, word b, int *over)
{
    *over = 0;
    if (b == 0) {
        *over = 1;
        return 0;
    }
    if (b == MinWord)
        return a == MinWord ? 0 : a;
    if (b == -1)
        return 0;   /* MIN % -1 traps on the machine, though the answer is 0 */
    return a % (b < 0 ? -b : b);
}

word neg_overflow(word a, int *over)
{
    *over = a == MinWord;
    return *over ? 0 : -a;
}
