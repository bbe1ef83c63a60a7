/*
 * Digit kernels of the large integers: addition, multiplication and division
 * of bare base-2^32 digit arrays, most significant digit first (the order of
 * the digits in a large-integer block, so that a block's digits are used in
 * place without copying).
 *
 * Nothing here allocates in the regions, so nothing here can start a
 * collection; the value routines (bigint.cpp) call these between their
 * allocations with block addresses that stay valid meanwhile.  The work space
 * of the recursive algorithms comes from the C heap through `Scratch`.
 *
 * Lengths are digit counts; a number (d, n) is d[0] * B^(n-1) + ... + d[n-1]
 * with B = 2^32.  The "low end" of an array is its last digit.
 */
#include "runtime/bigint.h"
#include "runtime/bigimpl.h"

#include <cstring>

typedef uint64_t dword2;   /* a double digit */

/* Below these sizes the quadratic algorithms win (measured on the
   factorial benchmark and the random tests). */
constexpr word KaratsubaThreshold = 32;
constexpr word RecDivThreshold = 60;

/* ---- linear kernels ------------------------------------------------------ */

digit dig_add_n(digit *r, const digit *a, const digit *b, word n)
{
    dword2 carry = 0;
    for (word i = n - 1; i >= 0; i--) {
        dword2 s = dword2(a[i]) + b[i] + carry;
        r[i] = digit(s);
        carry = s >> 32;
    }
    return digit(carry);
}

digit dig_sub_n(digit *r, const digit *a, const digit *b, word n)
{
    dword2 borrow = 0;
    for (word i = n - 1; i >= 0; i--) {
        dword2 s = dword2(a[i]) - b[i] - borrow;
        r[i] = digit(s);
        borrow = (s >> 32) & 1;
    }
    return digit(borrow);
}

digit dig_add(digit *r, const digit *a, word na, const digit *b, word nb)
{
    word off = na - nb;
    dword2 carry = dig_add_n(r + off, a + off, b, nb);
    word i = off - 1;
    for (; i >= 0 && carry; i--) {
        dword2 s = dword2(a[i]) + carry;
        r[i] = digit(s);
        carry = s >> 32;
    }
    if (r != a && i >= 0)
        memcpy(r, a, size_t(i + 1) * sizeof(digit));
    return digit(carry);
}

digit dig_sub(digit *r, const digit *a, word na, const digit *b, word nb)
{
    word off = na - nb;
    dword2 borrow = dig_sub_n(r + off, a + off, b, nb);
    word i = off - 1;
    for (; i >= 0 && borrow; i--) {
        dword2 s = dword2(a[i]) - borrow;
        r[i] = digit(s);
        borrow = (s >> 32) & 1;
    }
    if (r != a && i >= 0)
        memcpy(r, a, size_t(i + 1) * sizeof(digit));
    return digit(borrow);
}

int dig_cmp(const digit *a, const digit *b, word n)
{
    for (word i = 0; i < n; i++)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int dig_cmp2(const digit *a, word na, const digit *b, word nb)
{
    while (na > nb) {
        if (*a)
            return 1;
        a++, na--;
    }
    while (nb > na) {
        if (*b)
            return -1;
        b++, nb--;
    }
    return dig_cmp(a, b, na);
}

digit dig_mul_1(digit *r, const digit *a, word n, digit m)
{
    /* Two digits per step through one 64 by 32 bit product: the loop that
       a large value times a machine integer spends its time in. */
    dword2 carry = 0;
    word i = n - 1;
    for (; i >= 1; i -= 2) {
        unsigned __int128 t = (unsigned __int128)((dword2(a[i - 1]) << 32) | a[i]) * m + carry;
        r[i] = digit(t);
        r[i - 1] = digit(dword2(t) >> 32);
        carry = dword2(t >> 64);
    }
    if (i == 0) {
        dword2 t = dword2(a[0]) * m + carry;
        r[0] = digit(t);
        carry = t >> 32;
    }
    return digit(carry);
}

/* r[0..n) += a * m; answers the carry out. */
static digit dig_addmul_1(digit *r, const digit *a, word n, digit m)
{
    dword2 carry = 0;
    for (word i = n - 1; i >= 0; i--) {
        dword2 t = dword2(a[i]) * m + r[i] + carry;
        r[i] = digit(t);
        carry = t >> 32;
    }
    return digit(carry);
}

/* r[0..n) -= a * m; answers the borrow out (a digit). */
static digit dig_submul_1(digit *r, const digit *a, word n, digit m)
{
    dword2 borrow = 0;
    for (word i = n - 1; i >= 0; i--) {
        dword2 p = dword2(a[i]) * m + borrow;
        digit lo = digit(p);
        borrow = (p >> 32) + (r[i] < lo);
        r[i] -= lo;
    }
    return digit(borrow);
}

digit dig_divmod_1(digit *q, const digit *a, word n, digit d)
{
    dword2 rem = 0;
    for (word i = 0; i < n; i++) {
        dword2 t = (rem << 32) | a[i];
        q[i] = digit(t / d);
        rem = t % d;
    }
    return digit(rem);
}

/* Adds x (k digits) into r (nr digits) so that x's last digit lands s digits
   above r's last digit, propagating the carry toward the high end.  Leading
   zero digits of x that would fall off r's high end are dropped: callers use
   this only where the whole sum is known to fit. */
static void dig_add_at(digit *r, word nr, const digit *x, word k, word s)
{
    while (k + s > nr && k > 0 && *x == 0)
        x++, k--;
    if (k == 0)
        return;
    dig_add(r, r, nr - s, x, k);
}

/* ---- multiplication --------------------------------------------------- */

/* Schoolbook product, rows from the low end of b. */
static void mul_basecase(digit *r, const digit *a, word na, const digit *b, word nb)
{
    r[nb - 1] = dig_mul_1(r + nb, a, na, b[nb - 1]);
    for (word j = nb - 2; j >= 0; j--)
        r[j] = dig_addmul_1(r + j + 1, a, na, b[j]);
}

/* Schoolbook square: each cross product once, doubled, then the squares. */
static void sqr_basecase(digit *r, const digit *a, word n)
{
    word nr = 2 * n;
    memset(r, 0, size_t(nr) * sizeof(digit));
    /* Cross products a[i] * a[j] for i < j: row i covers a[i+1..n). */
    for (word i = n - 2; i >= 0; i--) {
        /* a[i] a[j] has its low digit at r index i + j + 1, so the row
           spans r[2i+2 .. i+n] and carries into r[2i+1], still zero. */
        word len = n - 1 - i;
        r[2 * i + 1] = dig_addmul_1(r + 2 * i + 2, a + i + 1, len, a[i]);
    }
    /* Double. */
    digit top = 0;
    for (word i = nr - 1; i >= 0; i--) {
        digit v = r[i];
        r[i] = (v << 1) | top;
        top = v >> 31;
    }
    /* Add the squares a[i]^2 at weight 2(n-1-i), r index 2i, 2i+1. */
    dword2 carry = 0;
    for (word i = n - 1; i >= 0; i--) {
        dword2 sq = dword2(a[i]) * a[i];
        dword2 lo = dword2(r[2 * i + 1]) + digit(sq) + carry;
        r[2 * i + 1] = digit(lo);
        dword2 hi = dword2(r[2 * i]) + (sq >> 32) + (lo >> 32);
        r[2 * i] = digit(hi);
        carry = hi >> 32;
    }
}

static void mul_rec(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc);

/*
 * |x - y| of two numbers of lengths nx <= h and h into d[0..h); answers 1
 * when x < y (the difference is negative).
 */
static int abs_diff(digit *d, const digit *x, word nx, const digit *y, word h)
{
    if (dig_cmp2(x, nx, y, h) >= 0) {
        /* x >= y and nx <= h: nx == h or x has the same value; pad x. */
        memset(d, 0, size_t(h - nx) * sizeof(digit));
        memcpy(d + h - nx, x, size_t(nx) * sizeof(digit));
        dig_sub(d, d, h, y, h);
        return 0;
    }
    dig_sub(d, y, h, x, nx);
    return 1;
}

/*
 * Karatsuba on the split a = a1 B^h + a0, b = b1 B^h + b0 with h = ceil(na/2)
 * and nb > h:  ab = z2 B^2h + (z2 + z0 - (a1 - a0)(b1 - b0)) B^h + z0.  The
 * subtractive form keeps every operand at h digits, so no carry digit
 * appears in the recursion.
 */
static void mul_karatsuba(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc)
{
    word h = (na + 1) / 2;
    word na1 = na - h, nb1 = nb - h;
    const digit *a1 = a, *a0 = a + na1, *b1 = b, *b0 = b + nb1;
    word nr = na + nb;
    ScratchMark mark(sc);

    /* z0 into the low 2h digits of r, z2 into the high na1 + nb1. */
    mul_rec(r + nr - 2 * h, a0, h, b0, h, sc);
    mul_rec(r, a1, na1, b1, nb1, sc);

    digit *da = sc.take(h), *db = sc.take(h), *t = sc.take(2 * h), *w = sc.take(2 * h + 1);
    int neg = abs_diff(da, a1, na1, a0, h) ^ abs_diff(db, b1, nb1, b0, h);
    mul_rec(t, da, h, db, h, sc);

    /* w = z0 + z2 -/+ t: the middle coefficient, nonnegative. */
    w[0] = 0;
    memcpy(w + 1, r + nr - 2 * h, size_t(2 * h) * sizeof(digit));
    dig_add(w, w, 2 * h + 1, r, na1 + nb1);
    if (neg)
        dig_add(w, w, 2 * h + 1, t, 2 * h);
    else
        dig_sub(w, w, 2 * h + 1, t, 2 * h);
    dig_add_at(r, nr, w, 2 * h + 1, h);
}

static void sqr_rec(digit *r, const digit *a, word n, Scratch &sc)
{
    if (n < KaratsubaThreshold) {
        sqr_basecase(r, a, n);
        return;
    }
    word h = (n + 1) / 2, n1 = n - h;
    const digit *a1 = a, *a0 = a + n1;
    word nr = 2 * n;
    ScratchMark mark(sc);
    sqr_rec(r + nr - 2 * h, a0, h, sc);
    sqr_rec(r, a1, n1, sc);
    digit *da = sc.take(h), *t = sc.take(2 * h), *w = sc.take(2 * h + 1);
    abs_diff(da, a1, n1, a0, h);
    sqr_rec(t, da, h, sc);
    w[0] = 0;
    memcpy(w + 1, r + nr - 2 * h, size_t(2 * h) * sizeof(digit));
    dig_add(w, w, 2 * h + 1, r, 2 * n1);
    dig_sub(w, w, 2 * h + 1, t, 2 * h);
    dig_add_at(r, nr, w, 2 * h + 1, h);
}

/*
 * A long operand times a short one: chunks of the long operand of the short
 * one's length, each a balanced product, added in at their offsets.
 */
static void mul_unbalanced(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc)
{
    ScratchMark mark(sc);
    digit *t = sc.take(2 * nb);
    word nr = na + nb;
    memset(r, 0, size_t(nr) * sizeof(digit));
    for (word s = 0; s < na; s += nb) {
        word len = na - s < nb ? na - s : nb;
        const digit *chunk = a + na - s - len;
        mul_rec(t, chunk, len, b, nb, sc);
        dig_add_at(r, nr, t, len + nb, s);
    }
}

static void mul_rec(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc)
{
    if (na < nb) {
        const digit *td = a; a = b; b = td;
        word tn = na; na = nb; nb = tn;
    }
    if (nb < KaratsubaThreshold)
        mul_basecase(r, a, na, b, nb);
    else if (a == b && na == nb)
        sqr_rec(r, a, na, sc);
    else if (nb <= (na + 1) / 2)
        mul_unbalanced(r, a, na, b, nb, sc);
    else
        mul_karatsuba(r, a, na, b, nb, sc);
}

bool dig_mul(digit *r, const digit *a, word na, const digit *b, word nb)
{
    if (na == 0 || nb == 0) {
        memset(r, 0, size_t(na + nb) * sizeof(digit));
        return true;
    }
    if ((na < nb ? na : nb) < KaratsubaThreshold) {
        if (na < nb)
            mul_basecase(r, b, nb, a, na);
        else
            mul_basecase(r, a, na, b, nb);
        return true;
    }
    try {
        Scratch sc;
        mul_rec(r, a, na, b, nb, sc);
    } catch (const ScratchExhausted &) {
        return false;
    }
    return true;
}

/* Product into scratch memory, for the recursive division and the radix
   conversions. */
void dig_mul_scratch(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc)
{
    if (na == 0 || nb == 0)
        memset(r, 0, size_t(na + nb) * sizeof(digit));
    else
        mul_rec(r, a, na, b, nb, sc);
}

/* ---- division ------------------------------------------------------------- */

/* Shifts a[0..n) left by s bits (0 < s < 32) into r[0..n); answers the bits
   shifted out at the top.  r may equal a. */
static digit shl_bits(digit *r, const digit *a, word n, int s)
{
    digit in = 0;
    for (word i = n - 1; i >= 0; i--) {
        digit v = a[i];
        r[i] = (v << s) | in;
        in = v >> (32 - s);
    }
    return in;
}

/* Shifts a[0..n) right by s bits (0 < s < 32) into r[0..n), the bits `top`
   entering from above.  r may equal a. */
static void shr_bits(digit *r, const digit *a, word n, int s, digit top)
{
    for (word i = 0; i < n; i++) {
        digit v = a[i];
        r[i] = (v >> s) | (top << (32 - s));
        top = v;
    }
}

void bignum_divide_digits(const digit *u, const digit *v, digit *q, digit *r, word m, word n,
                          digit *w1, digit *w2)
{
    int s = __builtin_clz(v[0]);
    digit *U = w1, *V = w2;
    if (s == 0) {
        U[0] = 0;
        memcpy(U + 1, u, size_t(m + n) * sizeof(digit));
        memcpy(V, v, size_t(n) * sizeof(digit));
    } else {
        U[0] = shl_bits(U + 1, u, m + n, s);
        shl_bits(V, v, n, s);
    }
    const dword2 B = dword2(1) << 32;
    for (word j = 0; j <= m; j++) {
        /* Estimate from the top two digits of the window and correct with the
           third: the estimate is then at most one too large. */
        dword2 qhat, rhat;
        if (U[j] == V[0]) {
            qhat = B - 1;
            rhat = dword2(U[j + 1]) + V[0];
        } else {
            dword2 top = (dword2(U[j]) << 32) | U[j + 1];
            qhat = top / V[0];
            rhat = top % V[0];
        }
        while (rhat < B && qhat * V[1] > ((rhat << 32) | U[j + 2])) {
            qhat--;
            rhat += V[0];
        }
        /* Multiply and subtract from the window U[j..j+n]. */
        digit borrow = dig_submul_1(U + j + 1, V, n, digit(qhat));
        bool negative = U[j] < borrow;
        U[j] -= borrow;
        if (negative) {
            qhat--;
            U[j] += dig_add_n(U + j + 1, U + j + 1, V, n);
        }
        if (q)
            q[j] = digit(qhat);
    }
    if (r) {
        if (s == 0)
            memcpy(r, U + m + 1, size_t(n) * sizeof(digit));
        else
            shr_bits(r, U + m + 1, n, s, U[m]);
    }
}

/* Decrements x[0..n) by one (x > 0). */
static void dec_1(digit *x, word n)
{
    for (word i = n - 1; i >= 0; i--)
        if (x[i]-- != 0)
            break;
}

static void div2n1n(digit *q, digit *r, const digit *a, const digit *b, word n, Scratch &sc);

/*
 * Divides the 3h-digit a = [a1 a2 a3] by the 2h-digit b = [b1 b2] with a <
 * b B^h: the quotient (h digits, q) comes from dividing [a1 a2] by b1 and is
 * corrected by at most two against b2.  r receives 2h digits.
 */
static void div3n2n(digit *q, digit *r, const digit *a, const digit *b, word h, Scratch &sc)
{
    ScratchMark mark(sc);
    word n = 2 * h;
    const digit *b1 = b, *b2 = b + h;
    digit *rhat = sc.take(n + 1);   /* c B^h + a3 */
    if (dig_cmp(a, b1, h) < 0) {
        rhat[0] = 0;
        div2n1n(q, rhat + 1, a, b1, h, sc);     /* c: h digits at rhat[1..h] */
    } else {
        /* a1 == b1: q = B^h - 1 and c = [a1 a2] - (B^h - 1) b1 = a2 + b1. */
        for (word i = 0; i < h; i++)
            q[i] = ~digit(0);
        rhat[0] = dig_add_n(rhat + 1, a + h, b1, h);
    }
    memcpy(rhat + 1 + h, a + n, size_t(h) * sizeof(digit));
    digit *d = sc.take(n + 1);
    d[0] = 0;
    dig_mul_scratch(d + 1, q, h, b2, h, sc);
    if (dig_cmp(rhat, d, n + 1) >= 0) {
        dig_sub_n(rhat, rhat, d, n + 1);
        memcpy(r, rhat + 1, size_t(n) * sizeof(digit));
        return;
    }
    /* Negative: d - rhat exceeds the true remainder's complement; add b back
       (at most twice). */
    dig_sub_n(d, d, rhat, n + 1);         /* d = deficit, > 0 */
    for (;;) {
        dec_1(q, h);
        if (d[0] == 0 && dig_cmp(d + 1, b, n) <= 0) {
            dig_sub_n(r, b, d + 1, n);
            return;
        }
        d[0] -= dig_sub_n(d + 1, d + 1, b, n);
    }
}

/*
 * Divides the 2n-digit a by the n-digit b, whose top bit is set, with a <
 * b B^n: quotient n digits into q, remainder n digits into r.  Two halves of
 * div3n2n each; odd or small sizes go to the long division.
 */
static void div2n1n(digit *q, digit *r, const digit *a, const digit *b, word n, Scratch &sc)
{
    ScratchMark mark(sc);
    if (n < RecDivThreshold) {
        digit *w1 = sc.take(2 * n + 1), *w2 = sc.take(n), *qq = sc.take(n + 1);
        bignum_divide_digits(a, b, qq, r, n, n, w1, w2);
        memcpy(q, qq + 1, size_t(n) * sizeof(digit));   /* qq[0] is 0: a < b B^n */
        return;
    }
    if (n & 1) {
        /* Multiply both by B: the quotient is the same, the remainder gains a
           zero digit at the low end. */
        digit *a2 = sc.take(2 * n + 2), *b2 = sc.take(n + 1), *q2 = sc.take(n + 1), *r2 = sc.take(n + 1);
        a2[0] = 0;
        memcpy(a2 + 1, a, size_t(2 * n) * sizeof(digit));
        a2[2 * n + 1] = 0;
        memcpy(b2, b, size_t(n) * sizeof(digit));
        b2[n] = 0;
        div2n1n(q2, r2, a2, b2, n + 1, sc);
        memcpy(q, q2 + 1, size_t(n) * sizeof(digit));
        memcpy(r, r2, size_t(n) * sizeof(digit));
        return;
    }
    word h = n / 2;
    digit *r1 = sc.take(n + h);
    div3n2n(q, r1, a, b, h, sc);                 /* [a1 a2 a3] / b */
    memcpy(r1 + n, a + n + h, size_t(h) * sizeof(digit));
    div3n2n(q + h, r, r1, b, h, sc);             /* [r1 a4] / b */
}

/*
 * u / v for a normalised v (top bit set) of n >= RecDivThreshold digits: the
 * dividend is taken n digits at a time from the top, each step a 2n by n
 * division of the running remainder and the next block.
 */
static void divmod_rec(digit *q, digit *r, const digit *u, word nu, const digit *v, word n, Scratch &sc)
{
    ScratchMark mark(sc);
    word blocks = (nu + n - 1) / n;
    word padded = blocks * n;
    digit *up = sc.take(padded);
    memset(up, 0, size_t(padded - nu) * sizeof(digit));
    memcpy(up + padded - nu, u, size_t(nu) * sizeof(digit));
    digit *win = sc.take(2 * n), *qb = sc.take(n);
    memset(win, 0, size_t(n) * sizeof(digit));
    /* q has nu - n + 1 digits; the padded quotient has `padded` digits, the
       leading padded - (nu - n + 1) of which are zero. */
    word qlen = nu - n + 1;
    for (word k = 0; k < blocks; k++) {
        memcpy(win + n, up + k * n, size_t(n) * sizeof(digit));
        div2n1n(qb, win, win, v, n, sc);
        /* Block k's quotient digits have padded-quotient indexes k*n ..; keep
           those within the last qlen. */
        if (q) {
            for (word i = 0; i < n; i++) {
                word pos = k * n + i - (padded - qlen);
                if (pos >= 0)
                    q[pos] = qb[i];
            }
        }
    }
    if (r)
        memcpy(r, win, size_t(n) * sizeof(digit));
}

void dig_divmod_scratch(digit *q, digit *r, const digit *u, word nu, const digit *v, word nv, Scratch &sc)
{
    if (nv == 1) {
        ScratchMark mark(sc);
        digit *qq = q ? q : sc.take(nu);
        digit rem = dig_divmod_1(qq, u, nu, v[0]);
        if (r)
            r[0] = rem;
        return;
    }
    ScratchMark mark(sc);
    word m = nu - nv;
    if (nv < RecDivThreshold || m < RecDivThreshold) {
        digit *w1 = sc.take(nu + 1), *w2 = sc.take(nv);
        bignum_divide_digits(u, v, q, r, m, nv, w1, w2);
        return;
    }
    /* Normalise so that the divisor's top bit is set; the remainder is
       shifted back at the end. */
    int s = __builtin_clz(v[0]);
    digit *vn = sc.take(nv), *un = sc.take(nu + 1);
    if (s) {
        shl_bits(vn, v, nv, s);
        un[0] = shl_bits(un + 1, u, nu, s);
    } else {
        memcpy(vn, v, size_t(nv) * sizeof(digit));
        un[0] = 0;
        memcpy(un + 1, u, size_t(nu) * sizeof(digit));
    }
    digit *qq = sc.take(nu - nv + 2), *rr = sc.take(nv);
    divmod_rec(qq, rr, un, nu + 1, vn, nv, sc);
    if (q)
        memcpy(q, qq + 1, size_t(nu - nv + 1) * sizeof(digit));   /* qq[0] is 0 */
    if (r) {
        if (s)
            shr_bits(r, rr, nv, s, 0);
        else
            memcpy(r, rr, size_t(nv) * sizeof(digit));
    }
}

bool dig_divmod(digit *q, digit *r, const digit *u, word nu, const digit *v, word nv)
{
    try {
        Scratch sc;
        dig_divmod_scratch(q, r, u, nu, v, nv, sc);
    } catch (const ScratchExhausted &) {
        return false;
    }
    return true;
}
