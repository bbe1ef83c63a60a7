/*
 * Large integers: bitwise and, or, exclusive or and shifts, with the
 * meaning of two's complement numbers of unlimited width (every value
 * extended to the left with copies of its sign bit), so that they agree
 * with the machine operations wherever those do not overflow.
 *
 * Blocks hold sign and magnitude; the two's complement form of a negative
 * operand is produced digit by digit from the low end while combining
 * (complement and add one, the carry running upward), which needs no work
 * blocks, and a negative result is turned back into a magnitude the same way.
 */
#include "runtime/bigint.h"
#include "runtime/bigimpl.h"
#include "runtime/alloc.h"

#include <cstring>

constexpr int Succeeded = -7;
constexpr int RunError = -8;

enum BitOp { OpAnd, OpOr, OpXor };

/* Digit i from the low end of the operand in w-digit two's complement;
   `carry` starts at 1 and is kept by the caller across the digits. */
static inline digit twos_digit(const Operand &o, word i, uint64_t &carry)
{
    digit x = i < o.n ? o.d[o.n - 1 - i] : 0;
    if (!o.neg)
        return x;
    uint64_t t = uint64_t(digit(~x)) + carry;
    carry = t >> 32;
    return digit(t);
}

static int bitwise(dptr da, dptr db, BitOp op, dptr result)
{
    Tended<2> t;
    t[0] = *da;
    t[1] = *db;
    Operand a, b;
    a.load(t[0]);
    b.load(t[1]);
    /* One digit more than the longer operand holds the sign of both. */
    word w = (a.n > b.n ? a.n : b.n) + 1;
    b_bignum *r = bignum_alloc(w);
    if (!r)
        return RunError;
    a.load(t[0]);
    b.load(t[1]);
    bool rneg = op == OpAnd ? a.neg && b.neg : op == OpOr ? a.neg || b.neg : a.neg != b.neg;
    digit *rd = BigDigits(r);
    uint64_t ca = 1, cb = 1, cr = 1;
    for (word i = 0; i < w; i++) {
        digit x = twos_digit(a, i, ca), y = twos_digit(b, i, cb);
        digit z = op == OpAnd ? x & y : op == OpOr ? x | y : x ^ y;
        if (rneg) {
            uint64_t s = uint64_t(digit(~z)) + cr;
            cr = s >> 32;
            z = digit(s);
        }
        rd[w - 1 - i] = z;
    }
    r->sign = rneg;
    bignum_normalize(r, result);
    return Succeeded;
}

int bignum_and(dptr da, dptr db, dptr result)
{
    return bitwise(da, db, OpAnd, result);
}

int bignum_or(dptr da, dptr db, dptr result)
{
    return bitwise(da, db, OpOr, result);
}

int bignum_xor(dptr da, dptr db, dptr result)
{
    return bitwise(da, db, OpXor, result);
}

/*
 * A right shift rounds toward minus infinity: for a negative value the
 * magnitude shifted right is increased by one when any 1 bit was shifted
 * out, which is what the two's complement form would give.
 */
int bignum_shift(dptr da, dptr dn, dptr result)
{
    word n = IntVal(*dn);
    Tended<1> t;
    t[0] = *da;
    Operand a;
    a.load(t[0]);
    if (a.n == 1 && a.d[0] == 0) {
        MakeInt(0, result);
        return Succeeded;
    }
    word L = a.n;
    if (n >= 0) {
        word k = n / 32;
        int c = int(n % 32);
        if (k > (word(1) << 58) - L - 1)
            return bignum_nospace();
        word D = L + k + 1;
        b_bignum *r = bignum_alloc(D);
        if (!r)
            return RunError;
        a.load(t[0]);
        digit *rd = BigDigits(r);
        if (c == 0) {
            rd[0] = 0;
            memcpy(rd + 1, a.d, size_t(L) * sizeof(digit));
        } else {
            digit in = 0;
            for (word i = L - 1; i >= 0; i--) {
                digit v = a.d[i];
                rd[i + 1] = (v << c) | in;
                in = v >> (32 - c);
            }
            rd[0] = in;
        }
        memset(rd + L + 1, 0, size_t(k) * sizeof(digit));
        r->sign = a.neg;
        bignum_normalize(r, result);
        return Succeeded;
    }
    uword m = uword(0) - uword(n);
    uword k = m / 32;
    int c = int(m % 32);
    if (k >= uword(L)) {
        MakeInt(a.neg ? -1 : 0, result);
        return Succeeded;
    }
    word keep = L - word(k);          /* digits left before the bit shift */
    b_bignum *r = bignum_alloc(keep + 1);
    if (!r)
        return RunError;
    a.load(t[0]);
    digit *rd = BigDigits(r);
    bool lost = false;
    for (word i = keep; i < L && !lost; i++)
        lost = a.d[i] != 0;
    rd[0] = 0;
    if (c == 0) {
        memcpy(rd + 1, a.d, size_t(keep) * sizeof(digit));
    } else {
        lost = lost || (a.d[keep - 1] & ((digit(1) << c) - 1)) != 0;
        digit top = 0;
        for (word i = 0; i < keep; i++) {
            digit v = a.d[i];
            rd[i + 1] = (v >> c) | (top << (32 - c));
            top = v;
        }
    }
    if (a.neg && lost) {
        const digit one = 1;
        dig_add(rd, rd, keep + 1, &one, 1);
    }
    r->sign = a.neg;
    bignum_normalize(r, result);
    return Succeeded;
}
