/*
 * Numbers and text: the language's number syntax (`ston`), the text of a
 * real that always reads back as a real (`rtos`), and the decimal and cset
 * texts written into a caller's buffer without allocating.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/convert.h"
#include "runtime/exit.h"

static constexpr double Two53 = 9007199254740992.0;

/*
 * `ston`: the whole string must be one number, optionally surrounded by
 * spaces.  The grammar decides what is a number; the value of a real is then
 * taken from the C library's strtod over the same characters, so that a
 * real literal translated by qentt and the same text converted at run time
 * are always the same, correctly rounded double.
 *
 * The digit accumulation below (d below 2^53, dropped digits counted in e,
 * significant digits in c) still decides the two range rules that belong to
 * the language and not to strtod: c + e of 310 or more is not a number,
 * below -309 the result is +0.0.  It also tells whether an integer is exact
 * in v or needs the large-integer conversion.
 */
int ston(dptr sp, union numeric *result)
{
    const char *s = StrLoc(*sp);
    const char *end = s + StrLen(*sp);
    const char *p = s;

    while (p < end && isspace((unsigned char)*p))
        p++;
    if (p == end)
        return -2;   /* empty, or spaces only */

    /* The constants stand alone: no sign, no surrounding spaces. */
    if (*p == '&') {
        word len = StrLen(*sp);
        if (p == s) {
            if (len == 3 && memcmp(s, "&pi", 3) == 0) {
                result->real = 3.141592653589793;
                return 3;
            }
            if (len == 2 && memcmp(s, "&e", 2) == 0) {
                result->real = 2.718281828459045;
                return 3;
            }
            if (len == 4 && memcmp(s, "&phi", 4) == 0) {
                result->real = 1.618033988749895;
                return 3;
            }
        }
        return -2;
    }

    const char *numstart = p;   /* the span handed to strtod */
    char sign = '+';
    if (*p == '+' || *p == '-') {
        sign = *p++;
        if (p == end)
            return -2;
    }

    double d = 0.0;
    uint64_t v = 0;
    int e = 0;          /* decimal exponent of d */
    int c = 0;          /* significant digits in d */
    bool dropped = false, realnum = false;

    const char *digits = p;
    while (p < end && isdigit((unsigned char)*p)) {
        if (d < Two53) {
            d = d * 10.0 + (*p - '0');
            v = v * 10 + uint64_t(*p - '0');
            if (d > 0.0)
                c++;
        } else {
            dropped = true;
            e++;
        }
        p++;
    }
    const char *digitsend = p;
    bool intdigits = digitsend > digits;

    /* Radix literal: the digits so far are the base, the rest of the
       string the digits in that base. */
    if (p < end && (*p == 'r' || *p == 'R')) {
        int radix = (dropped || v > 36) ? 37 : int(v);
        /* The text is copied out first: the conversion allocates, and a
           collection may move the string the descriptor points into. */
        std::string text(p + 1, end);
        word w;
        int rc = bignum_from_radix(sign, radix, text.data(), text.data() + text.size(), &w);
        if (rc == -8)
            fatalerr(0, nullptr);
        if (rc == 1)
            result->integer = w;
        else if (rc == 2)
            result->big = (union block *)w;
        return rc;
    }

    if (p < end && *p == '.') {
        bool fracdigit = p + 1 < end && isdigit((unsigned char)p[1]);
        if (!intdigits && !fracdigit)
            return -2;
        realnum = true;
        p++;
        while (p < end && isdigit((unsigned char)*p)) {
            if (d < Two53) {
                d = d * 10.0 + (*p - '0');
                v = v * 10 + uint64_t(*p - '0');
                if (d > 0.0)
                    c++;
                e--;
            }
            p++;
        }
    } else if (!intdigits) {
        return -2;
    }

    if (p < end && (*p == 'e' || *p == 'E')) {
        p++;
        int esign = 1;
        if (p < end && (*p == '+' || *p == '-')) {
            if (*p == '-')
                esign = -1;
            p++;
        }
        if (p == end || !isdigit((unsigned char)*p))
            return -2;
        int ev = 0;
        while (p < end && isdigit((unsigned char)*p)) {
            if (ev <= 308)
                ev = ev * 10 + (*p - '0');
            p++;
        }
        if (ev > 308)
            return -2;
        e += esign * ev;
        realnum = true;
    }
    const char *numend = p;

    int level = 0;
    if (p < end) {
        const char *suffixes = "KMGTP";
        const char *q = strchr(suffixes, toupper((unsigned char)*p));
        if (*p != '\0' && q != nullptr) {
            if (realnum)
                return -2;
            level = int(q - suffixes) + 1;
            p++;
        }
    }

    while (p < end && isspace((unsigned char)*p))
        p++;
    if (p != end)
        return -2;

    if (realnum) {
        if (c + e >= 310)
            return -2;
        if (c + e < -309) {
            result->real = 0.0;
            return 3;
        }
        std::string text(numstart, numend);
        result->real = strtod(text.c_str(), nullptr);
        return 3;
    }

    if (level > 0) {
        /* v * 1024^level, if it fits: below 2^63 for "+", up to 2^63 for "-". */
        uint64_t limit = sign == '-' ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
        bool fits = !dropped;
        uint64_t prod = v;
        for (int i = 0; fits && i < level; i++) {
            if (prod > limit / 1024)
                fits = false;
            else
                prod *= 1024;
        }
        if (fits) {
            result->integer = sign == '-' ? word(0 - prod) : word(prod);
            return 1;
        }
        std::string text(digits, digitsend);
        word w;
        int rc = bignum_from_radix(sign, 10, text.data(), text.data() + text.size(), &w);
        if (rc == -8)
            fatalerr(0, nullptr);
        if (rc < 0)
            return -2;
        Tended<2> t;
        if (rc == 1)
            MakeInt(w, &t[0]);
        else
            MakeDesc(D_Lrgint, (union block *)w, &t[0]);
        MakeInt(word(1) << (10 * level), &t[1]);
        if (bignum_mul(&t[0], &t[1], &t[0]) != -7)
            return -2;
        if (t[0].dword == D_Integer) {
            result->integer = IntVal(t[0]);
            return 1;
        }
        result->big = BlkLoc(t[0]);
        return 2;
    }

    if (!dropped) {
        result->integer = sign == '-' ? word(0 - v) : word(v);
        return 1;
    }

    /* More digits than a double holds exactly: convert them all. */
    std::string text(digits, digitsend);
    word w;
    int rc = bignum_from_radix(sign, 10, text.data(), text.data() + text.size(), &w);
    if (rc == -8)
        fatalerr(0, nullptr);
    if (rc == 1)
        result->integer = w;
    else if (rc == 2)
        result->big = (union block *)w;
    return rc;
}

/*
 * The text of a real always contains a point or an exponent, so that it
 * reads back as a real and never as an integer: 1 prints as 1.0.  The first
 * byte of the buffer stays free for the "0" of a leading point.
 */
void rtos(double x, dptr dp, char *buf)
{
    x += 0.0;   /* -0.0 prints as 0.0 */
    snprintf(buf + 1, 31, "%.*g", 16, x);
    char *p = buf + 1;
    while (*p == ' ')
        p++;
    if (*p == '.')
        *--p = '0';
    else if (!strchr(p, '.') && !strchr(p, 'e') && !strchr(p, 'E'))
        strcat(p, ".0");
    size_t n = strlen(p);
    if (p[n - 1] == '.') {
        strcat(p, "0");
        n++;
    }
    MakeStr(p, word(n), dp);
}

/* Digits are written backwards so that the text ends at byte 256 and the
   caller can prepend to it without moving it. */
void int_to_str(word n, dptr dp, char *buf)
{
    char *end = buf + MaxCvtLen - 1;
    char *p = end;
    *p = '\0';
    uint64_t u = n < 0 ? 0 - uint64_t(n) : uint64_t(n);   /* exact for the most negative too */
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0)
        *--p = '-';
    MakeStr(p, word(end - p), dp);
}

void cset_to_str(const uint32_t *bits, dptr dp, char *buf)
{
    char *p = buf;
    for (int w = 0; w < 8; w++)
        for (int b = 0; b < 32; b++)
            if (bits[w] & (uint32_t(1) << b))
                *p++ = char(32 * w + b);
    *p = '\0';
    MakeStr(buf, word(p - buf), dp);
}
