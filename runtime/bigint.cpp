/*
 * Large integers: normalisation and arithmetic on values.
 *
 * Every routine follows one pattern, because an allocation may start a
 * collection that moves blocks:
 *   1. copy the operand descriptors into a Tended record;
 *   2. size the result from the operands and allocate its block (the only
 *      region allocation of the routine; work space comes from the C heap);
 *   3. reload the operands' digits from the tended copies (the old block
 *      addresses may be stale) and compute straight into the new block;
 *   4. normalise into the result descriptor.
 * The result descriptor is written last, so it may be one of the operands.
 */
#include "runtime/bigint.h"
#include "runtime/bigimpl.h"
#include "runtime/alloc.h"
#include "runtime/arith.h"
#include "runtime/errors.h"
#include "runtime/pstate.h"

#include <cmath>
#include <cstring>

constexpr int Succeeded = -7;
constexpr int RunError = -8;

/* No block may hold more digits than this: beyond it the byte size in the
   size word would overflow. */
constexpr word MaxDigits = word(1) << 58;

b_bignum *bignum_alloc(word n)
{
    if (n < 1 || n > MaxDigits) {
        set_pending_error(307);
        return nullptr;
    }
    return alclargeint(n);
}

int bignum_nospace()
{
    set_pending_error(307);
    return RunError;
}

void bignum_normalize(b_bignum *b, dptr result)
{
    digit *d = BigDigits(b);
    word msd = b->msd, lsd = b->lsd;
    while (msd < lsd && d[msd] == 0)
        msd++;
    b->msd = msd;
    if (msd == lsd) {
        word v = word(d[msd]);
        MakeInt(b->sign ? -v : v, result);
        return;
    }
    if (lsd - msd == 1) {
        uword m = (uword(d[msd]) << 32) | d[lsd];
        const uword top = uword(1) << 63;
        if (m < top) {
            MakeInt(b->sign ? -word(m) : word(m), result);
            return;
        }
        if (m == top && b->sign) {
            MakeInt(INT64_MIN, result);
            return;
        }
    }
    MakeDesc(D_Lrgint, reinterpret_cast<union block *>(b), result);
}

/* A new block holding the operand's magnitude with the given sign. */
static int copy_signed(dptr da, bool negate, dptr result)
{
    Tended<1> t;
    t[0] = *da;
    Operand a;
    a.load(t[0]);
    word n = a.n;
    b_bignum *r = bignum_alloc(n);
    if (!r)
        return RunError;
    a.load(t[0]);
    memcpy(BigDigits(r), a.d, size_t(n) * sizeof(digit));
    r->sign = a.neg != negate;
    bignum_normalize(r, result);
    return Succeeded;
}

int bignum_copy(dptr da, dptr result)
{
    return copy_signed(da, false, result);
}

int bignum_neg(dptr da, dptr result)
{
    return copy_signed(da, true, result);
}

/* ---- addition and subtraction -------------------------------------------- */

/*
 * a + b, or a - b when negb: equal signs add the magnitudes, different signs
 * subtract the smaller from the larger and take the larger one's sign.
 */
static int addsub(dptr da, dptr db, bool negb, dptr result)
{
    Tended<2> t;
    t[0] = *da;
    t[1] = *db;
    Operand a, b;
    a.load(t[0]);
    b.load(t[1]);
    word n = (a.n > b.n ? a.n : b.n) + 1;
    b_bignum *r = bignum_alloc(n);
    if (!r)
        return RunError;
    a.load(t[0]);
    b.load(t[1]);
    bool bneg = b.neg != negb;
    digit *rd = BigDigits(r);
    /* x is the operand of larger magnitude, so it has at least as many
       digits as y (operands carry no leading zero digits) and n - 1 = x.n. */
    const Operand *x = &a, *y = &b;
    if (a.neg == bneg) {
        if (b.n > a.n)
            x = &b, y = &a;
        rd[0] = dig_add(rd + 1, x->d, x->n, y->d, y->n);
        r->sign = a.neg;
    } else {
        int c = dig_cmp2(a.d, a.n, b.d, b.n);
        if (c < 0)
            x = &b, y = &a;
        rd[0] = 0;
        dig_sub(rd + 1, x->d, x->n, y->d, y->n);
        r->sign = c < 0 ? bneg : a.neg;
    }
    bignum_normalize(r, result);
    return Succeeded;
}

int bignum_add(dptr da, dptr db, dptr result)
{
    return addsub(da, db, false, result);
}

int bignum_sub(dptr da, dptr db, dptr result)
{
    return addsub(da, db, true, result);
}

int bignum_add_small(dptr da, word n, dptr result)
{
    descrip dn;
    MakeInt(n, &dn);
    return addsub(da, &dn, false, result);
}

int bignum_sub_small(dptr da, word n, dptr result)
{
    descrip dn;
    MakeInt(n, &dn);
    return addsub(da, &dn, true, result);
}

/* ---- multiplication -------------------------------------------------------- */

int bignum_mul(dptr da, dptr db, dptr result)
{
    Tended<2> t;
    t[0] = *da;
    t[1] = *db;
    Operand a, b;
    a.load(t[0]);
    b.load(t[1]);
    if (a.n > MaxDigits - b.n)
        return bignum_nospace();
    word n = a.n + b.n;
    b_bignum *r = bignum_alloc(n);
    if (!r)
        return RunError;
    a.load(t[0]);
    b.load(t[1]);
    digit *rd = BigDigits(r);
    /* A one-digit operand is one pass over the other (the common case of
       a large value times a machine integer), with no work space. */
    if (b.n == 1)
        rd[0] = dig_mul_1(rd + 1, a.d, a.n, b.d[0]);
    else if (a.n == 1)
        rd[0] = dig_mul_1(rd + 1, b.d, b.n, a.d[0]);
    else if (!dig_mul(rd, a.d, a.n, b.d, b.n))
        return bignum_nospace();
    r->sign = a.neg != b.neg;
    bignum_normalize(r, result);
    return Succeeded;
}

int bignum_mul_small(dptr da, word n, dptr result)
{
    descrip dn;
    MakeInt(n, &dn);
    return bignum_mul(da, &dn, result);
}

/* ---- division ---------------------------------------------------------------- */

/*
 * Truncated division: the quotient's sign is the exclusive or of the signs,
 * the remainder's the dividend's.  Only the wanted part gets a block.
 */
static int divide(dptr da, dptr db, bool want_rem, dptr result)
{
    Tended<2> t;
    t[0] = *da;
    t[1] = *db;
    Operand a, b;
    a.load(t[0]);
    b.load(t[1]);
    if (dig_cmp2(a.d, a.n, b.d, b.n) < 0) {
        /* |a| < |b|: quotient 0, remainder a itself. */
        if (!want_rem) {
            MakeInt(0, result);
            return Succeeded;
        }
        if (t[0].dword == D_Integer) {
            *result = t[0];
            return Succeeded;
        }
        return bignum_copy(&t[0], result);
    }
    if (b.n == 1 && want_rem) {
        /* A one-digit remainder needs no block at all. */
        uint64_t rem = 0;
        for (word i = 0; i < a.n; i++)
            rem = ((rem << 32) | a.d[i]) % b.d[0];
        MakeInt(a.neg ? -word(rem) : word(rem), result);
        return Succeeded;
    }
    word n = want_rem ? b.n : a.n - b.n + 1;
    b_bignum *r = bignum_alloc(n);
    if (!r)
        return RunError;
    a.load(t[0]);
    b.load(t[1]);
    digit *rd = BigDigits(r);
    if (b.n == 1)
        dig_divmod_1(rd, a.d, a.n, b.d[0]);
    else if (!dig_divmod(want_rem ? nullptr : rd, want_rem ? rd : nullptr, a.d, a.n, b.d, b.n))
        return bignum_nospace();
    r->sign = want_rem ? a.neg : a.neg != b.neg;
    bignum_normalize(r, result);
    return Succeeded;
}

int bignum_div(dptr da, dptr db, dptr result)
{
    return divide(da, db, false, result);
}

int bignum_mod(dptr da, dptr db, dptr result)
{
    return divide(da, db, true, result);
}

/* ---- comparison ---------------------------------------------------------------- */

word bignum_compare(dptr da, dptr db)
{
    Operand a, b;
    a.load(*da);
    b.load(*db);
    bool aneg = a.neg && !(a.n == 1 && a.d[0] == 0);
    bool bneg = b.neg && !(b.n == 1 && b.d[0] == 0);
    if (aneg != bneg)
        return aneg ? -1 : 1;
    int c = dig_cmp2(a.d, a.n, b.d, b.n);
    return aneg ? -c : c;
}

int bignum_compare_small(dptr da, word n)
{
    descrip dn;
    MakeInt(n, &dn);
    word c = bignum_compare(da, &dn);
    return c < 0 ? -1 : c > 0;
}

/* ---- exponentiation ------------------------------------------------------------ */

/*
 * The largest result, in bytes, worth attempting: a power beyond the
 * machine's memory would otherwise square its way through every region
 * before failing, for minutes.  Unknown memory sizes leave only the block
 * size limit.
 */
static double power_limit_bytes()
{
    uword total = total_physical_memory();
    return total ? double(total) : double(MaxDigits) * 4.0;
}

/*
 * |base|^e for a magnitude of nb digits and e >= 1, by left-to-right binary
 * exponentiation in C-heap work space (squarings of full size dominate, so
 * the recursive multiplication pays), then one block for the result.
 */
static int pow_digits(dptr dbase, uword e, bool negative, dptr result)
{
    Tended<1> t;
    t[0] = *dbase;
    Operand a;
    a.load(t[0]);
    int ebits = 64 - __builtin_clzll(e);
    /* Bits of the result: below e * (bits of |base|). */
    double bits = double(e) * (double(a.n - 1) * 32.0 + std::log2(double(a.d[0]) + 1.0)) + 64.0;
    if (bits / 8.0 > power_limit_bytes() || bits / 32.0 + 2 > double(MaxDigits))
        return bignum_nospace();
    word cap = word(bits / 32.0) + 2;
    digit *x, *y;
    word xn;
    try {
        Scratch sc;
        x = sc.take(cap);
        y = sc.take(cap);
        memcpy(x + cap - a.n, a.d, size_t(a.n) * sizeof(digit));
        xn = a.n;
        for (int bit = ebits - 2; bit >= 0; bit--) {
            /* x occupies the low xn digits of its buffer. */
            if (!dig_mul(y + cap - 2 * xn, x + cap - xn, xn, x + cap - xn, xn))
                return bignum_nospace();
            xn *= 2;
            while (xn > 1 && y[cap - xn] == 0)
                xn--;
            digit *s = x; x = y; y = s;
            if ((e >> bit) & 1) {
                if (!dig_mul(y + cap - xn - a.n, x + cap - xn, xn, a.d, a.n))
                    return bignum_nospace();
                xn += a.n;
                while (xn > 1 && y[cap - xn] == 0)
                    xn--;
                s = x; x = y; y = s;
            }
        }
        b_bignum *r = bignum_alloc(xn);
        if (!r)
            return RunError;
        memcpy(BigDigits(r), x + cap - xn, size_t(xn) * sizeof(digit));
        r->sign = negative;
        bignum_normalize(r, result);
    } catch (const ScratchExhausted &) {
        return bignum_nospace();
    }
    return Succeeded;
}

/* Small powers stay in machine arithmetic; 0 when it overflowed. */
static bool pow_machine(word b, uword e, word *out)
{
    word r = 1, x = b;
    int over = 0;
    for (;;) {
        if (e & 1) {
            r = mul_overflow(r, x, &over);
            if (over)
                return false;
        }
        e >>= 1;
        if (!e)
            break;
        x = mul_overflow(x, x, &over);
        if (over)
            return false;
    }
    *out = r;
    return true;
}

int bignum_pow(dptr dbase, dptr dexp, dptr result)
{
    bool base_big = dbase->dword != D_Integer;
    if (dexp->dword != D_Integer) {
        const b_bignum *eb = &BlkLoc(*dexp)->bignum;
        bool eneg = eb->sign != 0;
        bool eodd = eb->digits[eb->lsd] & 1;
        if (base_big) {
            if (eneg) {
                MakeInt(0, result);
                return Succeeded;
            }
            return bignum_nospace();
        }
        word b = IntVal(*dbase);
        if (b == 0) {
            if (eneg) {
                set_pending_error(204);
                return RunError;
            }
            MakeInt(0, result);
        } else if (b == 1) {
            MakeInt(1, result);
        } else if (b == -1) {
            MakeInt(eodd ? -1 : 1, result);
        } else if (eneg) {
            MakeInt(0, result);
        } else {
            /* At least 2^63 squarings: no memory holds the result. */
            return bignum_nospace();
        }
        return Succeeded;
    }
    word e = IntVal(*dexp);
    if (base_big) {
        if (e <= 0) {
            MakeInt(e == 0 ? 1 : 0, result);
            return Succeeded;
        }
        return pow_digits(dbase, uword(e), BlkLoc(*dbase)->bignum.sign && (e & 1), result);
    }
    word b = IntVal(*dbase);
    if (b == 0) {
        if (e <= 0) {
            set_pending_error(204);
            return RunError;
        }
        MakeInt(0, result);
        return Succeeded;
    }
    if (e == 0 || b == 1) {
        MakeInt(1, result);
        return Succeeded;
    }
    if (b == -1) {
        MakeInt(e & 1 ? -1 : 1, result);
        return Succeeded;
    }
    if (e < 0) {
        MakeInt(0, result);
        return Succeeded;
    }
    word v;
    if (pow_machine(b, uword(e), &v)) {
        MakeInt(v, result);
        return Succeeded;
    }
    return pow_digits(dbase, uword(e), b < 0 && (e & 1), result);
}

int bignum_real_pow(double x, dptr dn, dptr result)
{
    Operand n;
    n.load(*dn);
    if (n.neg) {
        if (x == 0.0) {
            set_pending_error(204);
            return RunError;
        }
        x = 1.0 / x;
    }
    double p = 1.0;
    for (word i = 0; i < n.n; i++)
        for (int bit = 31; bit >= 0; bit--) {
            p = p * p;
            if ((n.d[i] >> bit) & 1)
                p = p * x;
        }
    MakeReal(p, result);
    return Succeeded;
}

/* ---- random ------------------------------------------------------------------- */

int bignum_random(dptr dn, dptr result)
{
    Tended<1> t;
    t[0] = *dn;
    Operand n;
    n.load(t[0]);
    word len = n.n;
    b_bignum *r = bignum_alloc(len);
    if (!r)
        return RunError;
    n.load(t[0]);
    threadstate *ts = get_curtstate();
    try {
        Scratch sc;
        /* L + 1 random digits, from the least significant up, each from one
           step of the same generator as ?i, reduced mod n: the extra digit
           keeps the bias of the reduction small. */
        digit *u = sc.take(len + 1);
        uint32_t R = uint32_t(IntVal(ts->k_random));
        for (word i = len; i >= 0; i--) {
            R = (R * 1103515245u + 453816694u) & 0x7fffffffu;
            u[i] = digit(double(R) * 4.65661286e-10 * 4294967296.0);
        }
        MakeInt(word(R), &ts->k_random);
        digit *rd = BigDigits(r);
        if (!dig_divmod(nullptr, rd, u, len + 1, n.d, len))
            return bignum_nospace();
        digit *one = sc.take(1);
        one[0] = 1;
        dig_add(rd, rd, len, one, 1);
    } catch (const ScratchExhausted &) {
        return bignum_nospace();
    }
    r->sign = 0;
    bignum_normalize(r, result);
    return Succeeded;
}
