/*
 * Large integers: conversions between large integers and text, reals and
 * the diagnostics stream.  The radix kernels themselves are in bigradix.cpp.
 */
#include "runtime/bigint.h"
#include "runtime/bigimpl.h"
#include "runtime/alloc.h"
#include "runtime/errors.h"
#include "runtime/exit.h"

#include <cctype>
#include <cmath>
#include <cstring>

constexpr int Succeeded = -7;
constexpr int Failed = -5;
constexpr int RunError = -8;

/*
 * The digits are the longest run of letters and digits at the start of the
 * text; only white space may follow them.  The whole text is checked before
 * anything is allocated, so a bad literal costs nothing.
 */
int bignum_from_radix(int sign, int radix, const char *s, const char *end, word *result)
{
    if (radix < 2 || radix > 36)
        return -2;
    const char *p = s;
    for (; p < end && isalnum(static_cast<unsigned char>(*p)); p++) {
        int c = static_cast<unsigned char>(*p);
        int v = c <= '9' ? c - '0' : (c & 0x1f) + 9;
        if (v >= radix)
            return -2;
    }
    word len = p - s;
    for (; p < end; p++)
        if (!isspace(static_cast<unsigned char>(*p)))
            return -2;
    if (len == 0) {
        *result = 0;
        return 1;
    }
    word nd = dig_radix_bound(len, radix);
    b_bignum *b = bignum_alloc(nd);
    if (!b)
        return -8;
    if (!dig_from_radix(BigDigits(b), nd, s, len, radix)) {
        set_pending_error(307);
        return -8;
    }
    b->sign = sign == '-';
    descrip d;
    bignum_normalize(b, &d);
    if (d.dword == D_Integer) {
        *result = IntVal(d);
        return 1;
    }
    *result = reinterpret_cast<word>(BlkLoc(d));
    return 2;
}

int bignum_to_real(dptr da, double *d)
{
    Operand a;
    a.load(*da);
    double r = 0.0;
    for (word i = 0; i < a.n; i++)
        r = r * 4294967296.0 + a.d[i];
    if (std::isinf(r))
        return 0;
    *d = a.neg ? -r : r;
    return 1;
}

int real_to_bignum(double x, dptr result)
{
    if (!std::isfinite(x))
        return Failed;
    double b = std::fabs(x);
    if (b < 9223372036854775808.0) {
        /* Callers convert these themselves; answering them exactly costs
           nothing and keeps the digit loop below away from N <= 0. */
        MakeInt(word(x), result);
        return Succeeded;
    }
    word n = word(std::log(b) / 22.18070977791825 + 0.99);
    for (word i = 0; i < n; i++)
        b *= 2.3283064365386963e-10;     /* 2^-32 */
    if (b >= 1.0) {
        n++;
        b *= 2.3283064365386963e-10;
    }
    b_bignum *r = bignum_alloc(n);
    if (!r)
        return RunError;
    digit *rd = BigDigits(r);
    for (word i = 0; i < n; i++) {
        b *= 4294967296.0;
        rd[i] = digit(b);
        b -= rd[i];
    }
    r->sign = x < 0;
    bignum_normalize(r, result);
    return Succeeded;
}

/*
 * The string is reserved once from an upper bound of the digit count and
 * filled from its end, so no second allocation or copy is needed; the few
 * bytes reserved in front of the text stay behind as waste.  The digits are
 * read only after the reservation, which may have moved the block.
 */
void bignum_to_string(dptr da, dptr result)
{
    Tended<1> t;
    t[0] = *da;
    Operand a;
    a.load(t[0]);
    word room = dig_decimal_bound(a.n) + 1;
    char *s = alcstr(nullptr, room);
    if (!s)
        fatalerr(0, nullptr);
    a.load(t[0]);
    char *end = s + room;
    char *p = dig_to_decimal(end, a.d, a.n);
    if (!p) {
        set_pending_error(307);
        fatalerr(0, nullptr);
    }
    if (a.neg)
        *--p = '-';
    MakeStr(p, end - p, result);
}

void bignum_print_chunks(FILE *f, digit *d, word n)
{
    char local[1024];
    word room = dig_decimal_bound(n);
    char *buf = room <= word(sizeof local) ? local : static_cast<char *>(malloc(size_t(room)));
    char *p = buf ? dig_to_decimal(buf + room, d, n) : nullptr;
    if (!p) {
        set_pending_error(307);
        fatalerr(0, nullptr);
    }
    fwrite(p, 1, size_t(buf + room - p), f);
    if (buf != local)
        free(buf);
}

/*
 * Images must not cost a quadratic conversion nor much memory (they are
 * written while reporting errors in a full heap), so values estimated above
 * 29 decimal digits show only their order of magnitude, estimated from the
 * leading digit alone.
 */
void bignum_image(FILE *f, dptr da)
{
    Operand a;
    a.load(*da);
    if (a.n == 1 && a.d[0] == 0) {
        putc('0', f);
        return;
    }
    word e = word(32.0 * double(a.n - 1) * 0.3010299956639812 + std::log(double(a.d[0])) * 0.4342944819032518 + 0.5);
    if (e > 29) {
        fprintf(f, "integer(~10^%ld)", long(e));
        return;
    }
    digit copy[8];
    memcpy(copy, a.d, size_t(a.n) * sizeof(digit));
    if (a.neg)
        putc('-', f);
    bignum_print_chunks(f, copy, a.n);
}
