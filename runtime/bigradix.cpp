/*
 * Radix conversion kernels of the large integers: digit arrays to decimal
 * text and digit text in radix 2-36 to digit arrays.
 *
 * Both are divide and conquer over powers of a chunk base (10^9 for the
 * decimal text, the largest power of the radix below 2^32 for the other
 * direction), so that a conversion costs a few multiplications or divisions
 * of full size instead of one pass over the whole number per chunk: the
 * decimal text of a number of a million bits would otherwise take seconds.
 * Below a threshold the quadratic chunk loops are faster and are used as the
 * leaves of the recursion.
 */
#include "runtime/bigint.h"
#include "runtime/bigimpl.h"

#include <cstring>

typedef uint64_t dword2;

/* Digit counts below which the chunk loops beat the recursion. */
constexpr word DecimalLeafDigits = 60;
constexpr word RadixLeafChunks = 60;

/* log2 of 10 and of each radix, for the size bounds. */
static double log2_radix(int radix)
{
    static const double table[37] = {
        0, 0, 1.0, 1.584962500721156, 2.0, 2.321928094887362, 2.584962500721156,
        2.807354922057604, 3.0, 3.169925001442312, 3.321928094887362, 3.459431618637297,
        3.584962500721156, 3.700439718141092, 3.807354922057604, 3.906890595608519, 4.0,
        4.087462841250339, 4.169925001442312, 4.247927513443585, 4.321928094887362,
        4.392317422778761, 4.459431618637297, 4.523561956057013, 4.584962500721156,
        4.643856189774724, 4.700439718141092, 4.754887502163468, 4.807354922057604,
        4.857980995127572, 4.906890595608519, 4.954196310386876, 5.0, 5.044394119358453,
        5.087462841250339, 5.129283016944966, 5.169925001442312,
    };
    return table[radix];
}

word dig_decimal_bound(word n)
{
    /* n digits hold less than 2^(32n) = 10^(9.633n); the margin covers the
       rounding of the product for counts near 2^60. */
    return 9 * n + word(double(n) * 0.6329598612473982) + 2 + (n >> 40);
}

word dig_radix_bound(word len, int radix)
{
    /* The value is below radix^len = 2^(len log2 radix). */
    double bits = double(len) * log2_radix(radix);
    return word(bits / 32.0) + 2 + (len >> 40);
}

/* ---- to decimal ---------------------------------------------------------- */

/* q[0..n) = a / 10^9, answers the remainder; the constant divisor lets the
   compiler divide by multiplying. */
static digit divmod_1e9(digit *q, const digit *a, word n)
{
    dword2 rem = 0;
    for (word i = 0; i < n; i++) {
        dword2 t = (rem << 32) | a[i];
        q[i] = digit(t / 1000000000u);
        rem = t % 1000000000u;
    }
    return digit(rem);
}

/* Writes r as exactly nine decimal digits ending at end. */
static char *put9(char *end, digit r)
{
    for (int i = 0; i < 9; i++) {
        *--end = char('0' + r % 10);
        r /= 10;
    }
    return end;
}

static char *put_unpadded(char *end, digit r)
{
    do {
        *--end = char('0' + r % 10);
        r /= 10;
    } while (r);
    return end;
}

/*
 * The quadratic leaf: nine digits per pass over the shrinking array.  With
 * width > 0 the text is padded with zeros to exactly width characters (the
 * value is known to have at most that many); otherwise it has no leading
 * zeros.
 */
static char *to_dec_leaf(char *end, const digit *x, word n, word width, Scratch &sc)
{
    ScratchMark mark(sc);
    char *p = end;
    while (n > 0 && x[0] == 0)
        x++, n--;
    if (n > 0) {
        digit *t = sc.take(n);
        memcpy(t, x, size_t(n) * sizeof(digit));
        for (;;) {
            digit rem = divmod_1e9(t, t, n);
            while (n > 0 && t[0] == 0)
                t++, n--;
            if (n == 0) {
                p = put_unpadded(p, rem);
                break;
            }
            p = put9(p, rem);
        }
    }
    if (width > 0)
        while (end - p < width)
            *--p = '0';
    else if (p == end)
        *--p = '0';
    return p;
}

struct DecPowers {
    const digit *d[64];   /* 10^(9 * 2^k) */
    word n[64];
    int count;
};

static char *to_dec_rec(char *end, const digit *x, word n, word width, const DecPowers &pw, Scratch &sc)
{
    while (n > 0 && x[0] == 0)
        x++, n--;
    if (n < DecimalLeafDigits)
        return to_dec_leaf(end, x, n, width, sc);
    /* Split at the largest power whose length is about half of x's. */
    int k = 0;
    while (k + 1 < pw.count && 2 * pw.n[k + 1] <= n + 1)
        k++;
    word lp = pw.n[k];
    ScratchMark mark(sc);
    digit *q = sc.take(n - lp + 1), *r = sc.take(lp);
    dig_divmod_scratch(q, r, x, n, pw.d[k], lp, sc);
    word w = word(9) << k;
    to_dec_rec(end, r, lp, w, pw, sc);
    return to_dec_rec(end - w, q, n - lp + 1, width > 0 ? width - w : 0, pw, sc);
}

char *dig_to_decimal(char *end, const digit *d, word n)
{
    while (n > 0 && d[0] == 0)
        d++, n--;
    try {
        Scratch sc;
        if (n < DecimalLeafDigits)
            return to_dec_leaf(end, d, n, 0, sc);
        DecPowers pw;
        static const digit billion = 1000000000u;
        pw.d[0] = &billion;
        pw.n[0] = 1;
        pw.count = 1;
        /* Powers up to about half the length of d: the first split. */
        while (pw.count < 64 && 2 * pw.n[pw.count - 1] <= n + 1) {
            int k = pw.count;
            word pn = pw.n[k - 1];
            digit *sq = sc.take(2 * pn);
            dig_mul_scratch(sq, pw.d[k - 1], pn, pw.d[k - 1], pn, sc);
            word sn = 2 * pn;
            while (sq[0] == 0)
                sq++, sn--;
            pw.d[k] = sq;
            pw.n[k] = sn;
            pw.count++;
        }
        return to_dec_rec(end, d, n, 0, pw, sc);
    } catch (const ScratchExhausted &) {
        return nullptr;
    }
}

/* ---- from a radix ---------------------------------------------------------- */

static inline digit char_value(char c)
{
    return c <= '9' ? digit(c - '0') : digit((c & 0x1f) + 9);
}

struct RadixPowers {
    int chunk;            /* characters per chunk */
    digit big;            /* radix^chunk */
    const digit *d[64];   /* big^(2^k) */
    word n[64];
    int count;
};

/* The quadratic leaf: multiply by radix^chunk and add, chunk by chunk,
   keeping the value in the low `used` digits of r. */
static void from_radix_leaf(digit *r, word nr, const char *s, word len, int radix, int chunk)
{
    word used = 0;
    word first = len % chunk ? len % chunk : chunk;
    for (word pos = 0; pos < len;) {
        word cl = pos == 0 ? first : chunk;
        digit mult = 1, val = 0;
        for (word i = 0; i < cl; i++) {
            mult *= digit(radix);
            val = val * digit(radix) + char_value(s[pos + i]);
        }
        pos += cl;
        dword2 carry = val;
        for (word i = nr - 1; i >= nr - used; i--) {
            dword2 t = dword2(r[i]) * mult + carry;
            r[i] = digit(t);
            carry = t >> 32;
        }
        if (carry) {
            used++;
            r[nr - used] = digit(carry);
        }
    }
    memset(r, 0, size_t(nr - used) * sizeof(digit));
}

static void from_radix_rec(digit *r, word nr, const char *s, word len, int radix,
                           const RadixPowers &pw, Scratch &sc)
{
    if (len <= RadixLeafChunks * pw.chunk) {
        from_radix_leaf(r, nr, s, len, radix, pw.chunk);
        return;
    }
    /* The low part is the largest power-of-two number of chunks that is at
       most half the text, so the high part is at least as long. */
    int k = 0;
    while (k + 1 < pw.count && (word(pw.chunk) << (k + 2)) <= len)
        k++;
    word lolen = word(pw.chunk) << k, hilen = len - lolen;
    word nlo = pw.n[k], nhi = dig_radix_bound(hilen, radix);
    ScratchMark mark(sc);
    digit *lo = sc.take(nlo), *hi = sc.take(nhi);
    from_radix_rec(lo, nlo, s + hilen, lolen, radix, pw, sc);
    from_radix_rec(hi, nhi, s, hilen, radix, pw, sc);
    const digit *h = hi;
    while (nhi > 0 && h[0] == 0)
        h++, nhi--;
    word np = nhi + nlo;
    digit *prod = sc.take(np);
    dig_mul_scratch(prod, h, nhi, pw.d[k], nlo, sc);
    /* The sum fits nr digits; leading zero digits of the product beyond that
       are dropped. */
    const digit *p = prod;
    while (np > nr)
        p++, np--;
    memset(r, 0, size_t(nr - np) * sizeof(digit));
    memcpy(r + nr - np, p, size_t(np) * sizeof(digit));
    dig_add(r, r, nr, lo, nlo);
}

bool dig_from_radix(digit *r, word nr, const char *s, word len, int radix)
{
    RadixPowers pw;
    pw.chunk = 0;
    pw.big = 1;
    while (dword2(pw.big) * digit(radix) < (dword2(1) << 32)) {
        pw.big *= digit(radix);
        pw.chunk++;
    }
    if (len <= RadixLeafChunks * pw.chunk) {
        from_radix_leaf(r, nr, s, len, radix, pw.chunk);
        return true;
    }
    try {
        Scratch sc;
        pw.d[0] = &pw.big;
        pw.n[0] = 1;
        pw.count = 1;
        while (pw.count < 64 && (word(pw.chunk) << (pw.count + 1)) <= len) {
            int k = pw.count;
            word pn = pw.n[k - 1];
            digit *sq = sc.take(2 * pn);
            dig_mul_scratch(sq, pw.d[k - 1], pn, pw.d[k - 1], pn, sc);
            word sn = 2 * pn;
            while (sq[0] == 0)
                sq++, sn--;
            pw.d[k] = sq;
            pw.n[k] = sn;
            pw.count++;
        }
        from_radix_rec(r, nr, s, len, radix, pw, sc);
    } catch (const ScratchExhausted &) {
        return false;
    }
    return true;
}
