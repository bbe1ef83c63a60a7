/*
 * Numbers and text (ston, rtos, int_to_str, cset_to_str) and the value
 * conversions built on them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/convert.h"
#include "runtime/builtin.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// Feeds texts and values through the number parser, the formatters and the conversions, and
// compares both the return code and the result. Most tests walk a table: a descriptor is built
// over a literal, converted, and its result read only after the code has been asserted, since a
// failed conversion may leave the result unset. The fixture prepares the runtime once per process,
// so the string and block regions and the program state carry over between tests, and a test that
// changes that state restores it or does so in a child process. Later tests cover dereferencing,
// listing a set's members and finding procedures by name.
class Convert : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

/* The decimal text of an integer or large-integer descriptor. */
std::string decimal(descrip d)
{
    // Ordinary integers are held in the descriptor itself and are formatted here; anything else is
    // taken to be a large integer, so callers must pass no other type.
    if (d.dword == D_Integer)
        return std::to_string(IntVal(d));
    descrip t;
    bignum_to_string(&d, &t);
    return Txt(t);
}

/* ---------------------------------------------------------------- ston */

struct StonCase {
    const char *text;
    int code;            /* 1 integer, 2 large integer, 3 real, -2 not a number */
    // Null for codes 3 and -2, where the tests do not read it.
    const char *value;   /* decimal text for codes 1 and 2 */
    double real;         /* for code 3 */
};

TEST_F(Convert, StonIntegersSignsBlanksAndSuffixes)
{
    // A suffix multiplies by a power of 1024 and must follow the digits of a plain integer
    // directly. The limit is applied after sign and suffix: 8192P is 2^13 * 2^50 = 2^63, one too
    // many for a word, yet -8192P is exactly the smallest word and stays an ordinary integer.
    // Leading zeros do not count towards the size.
    const StonCase cases[] = {
        {"  42  ", 1, "42", 0},
        {"+42", 1, "42", 0},
        {"-0", 1, "0", 0},
        {"\t7\n", 1, "7", 0},
        {"4 2", -2, nullptr, 0},
        {"42x", -2, nullptr, 0},
        {"", -2, nullptr, 0},
        {"   ", -2, nullptr, 0},
        {"+", -2, nullptr, 0},
        {"- 5", -2, nullptr, 0},
        {"2K", 1, "2048", 0},
        {"1M", 1, "1048576", 0},
        {"3g", 1, "3221225472", 0},
        {"1T", 1, "1099511627776", 0},
        {"2 K", -2, nullptr, 0},
        {"2KB", -2, nullptr, 0},
        {"1.5K", -2, nullptr, 0},
        {"1e3K", -2, nullptr, 0},
        {"-8192P", 1, "-9223372036854775808", 0},
        {"8191P", 1, "9222246136947933184", 0},
        {"8192P", 2, "9223372036854775808", 0},
        {"100000000000000000000K", 2, "102400000000000000000000", 0},
        {"9223372036854775807", 1, "9223372036854775807", 0},
        {"-9223372036854775808", 1, "-9223372036854775808", 0},
        {"9223372036854775808", 2, "9223372036854775808", 0},
        {"12345678901234567890", 2, "12345678901234567890", 0},
        {"-123456789012345678901234567890", 2, "-123456789012345678901234567890", 0},
        {"00000000000000000000000000042", 1, "42", 0},
    };
    for (const StonCase &c : cases) {
        descrip s = S(c.text);
        union numeric n;
        int code = ston(&s, &n);
        // The code says which member of the union is valid, so a mismatch ends the test before a
        // wrong member is read.
        ASSERT_EQ(code, c.code) << '"' << c.text << '"';
        if (code == 1) {
            EXPECT_EQ(std::to_string(n.integer), c.value) << c.text;
        } else if (code == 2) {
            descrip d;
            // ston hands back a bare block pointer for a large integer; it needs a descriptor
            // around it before decimal can format it.
            MakeDesc(D_Lrgint, n.big, &d);
            EXPECT_EQ(decimal(d), c.value) << c.text;
        }
    }
}

TEST_F(Convert, StonRadixLiterals)
{
    // The base runs from 2 to 36 and digits may be in either case: 36rZZ is 35 * 36 + 35 = 1295.
    // 16r1 followed by sixteen zeros is 16^16 = 2^64, so it becomes a large integer. A digit
    // outside the base, as g in base 16, rejects the whole text.
    const StonCase cases[] = {
        {"16rFF", 1, "255", 0},
        {"16rff", 1, "255", 0},
        {"-2r101", 1, "-5", 0},
        {"36rZZ", 1, "1295", 0},
        {" 8r17 ", 1, "15", 0},
        {"16r1g", -2, nullptr, 0},
        {"R10", -2, nullptr, 0},
        {"1r0", -2, nullptr, 0},
        {"37r1", -2, nullptr, 0},
        {"16r10000000000000000", 2, "18446744073709551616", 0},
    };
    for (const StonCase &c : cases) {
        descrip s = S(c.text);
        union numeric n;
        int code = ston(&s, &n);
        ASSERT_EQ(code, c.code) << c.text;
        if (code == 1) {
            EXPECT_EQ(std::to_string(n.integer), c.value) << c.text;
        } else if (code == 2) {
            descrip d;
            MakeDesc(D_Lrgint, n.big, &d);
            EXPECT_EQ(decimal(d), c.value) << c.text;
        }
    }
}

TEST_F(Convert, StonRealsAndTheirRangeRules)
{
    // The range rules look at the written form and not only at the value: 0.1e309 equals 1e308 but
    // is refused for its exponent, while 10e307, the same number, is accepted. Constants such as
    // &pi must match in full, with no blanks, sign or change of case.
    const StonCase cases[] = {
        {"1.", 3, nullptr, 1.0},
        {"1.0", 3, nullptr, 1.0},
        {".5", 3, nullptr, 0.5},
        {"-.5", 3, nullptr, -0.5},
        {"1.5e3", 3, nullptr, 1500.0},
        {"1E-2", 3, nullptr, 0.01},
        {"1.e5", 3, nullptr, 1e5},
        {"1e308", 3, nullptr, 1e308},
        {"10e307", 3, nullptr, 1e308},
        {"0.00001e-306", 3, nullptr, 0.0},      /* c + e below -309: zero */
        {"-0.0001e-307", 3, nullptr, 0.0},      /* +0.0 whatever the sign */
        {".", -2, nullptr, 0},
        {"e5", -2, nullptr, 0},
        {"1e", -2, nullptr, 0},
        {"1e+", -2, nullptr, 0},
        {"1e309", -2, nullptr, 0},              /* exponent value above 308 */
        {"1e-400", -2, nullptr, 0},
        {"0.1e309", -2, nullptr, 0},
        {"100e307", -2, nullptr, 0},            /* c + e reaches 310 */
        {"1.5.2", -2, nullptr, 0},
        {"&pi", 3, nullptr, 3.141592653589793},
        {"&e", 3, nullptr, 2.718281828459045},
        {"&phi", 3, nullptr, 1.618033988749895},
        {" &pi", -2, nullptr, 0},
        {"&PI", -2, nullptr, 0},
        {"-&pi", -2, nullptr, 0},
        {"&pie", -2, nullptr, 0},
    };
    for (const StonCase &c : cases) {
        descrip s = S(c.text);
        union numeric n;
        int code = ston(&s, &n);
        ASSERT_EQ(code, c.code) << c.text;
        if (code == 3) {
            EXPECT_EQ(n.real, c.real) << c.text;
            // The comparison above treats -0.0 and 0.0 as equal, so the sign bit needs a check of
            // its own.
            if (c.real == 0.0) {
                EXPECT_FALSE(std::signbit(n.real)) << "a vanishing real is +0.0: " << c.text;
            }
        }
    }
}

/* The value of a real is the correctly rounded one, the same the translator
   gives a literal; the cases include some that summing powers of ten in
   doubles gets wrong, and digits beyond what a double accumulates. */
TEST_F(Convert, StonRealsAreCorrectlyRounded)
{
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must round to the even one,
    // 9007199254740992.
    const char *texts[] = {
        "0.1", "1e23", "8.98846567431158e307", "1.7976931348623157e308", "2.2250738585072014e-308",
        "0.001e-307", "123.456e-7", "3.14159265358979323846264338327950288",
        "9007199254740993.0", "123456789012345678901234567890.123", "4.35e-300", "7.038531e-26",
    };
    for (const char *t : texts) {
        descrip s = S(t);
        union numeric n;
        ASSERT_EQ(ston(&s, &n), 3) << t;
        // Exact equality is meant: being one unit off in the last place is a failure, so no
        // tolerance is allowed.
        EXPECT_EQ(n.real, strtod(t, nullptr)) << t;
    }
}

/* ----------------------------------------------------- text of numbers */

TEST_F(Convert, RealImages)
{
    // At most 16 significant digits are kept, as 1/3 and the 18-digit value show. A result without
    // a point or exponent gets ".0" so that it still reads as a real: 100.0 and not 100, but 1e+20
    // stays as it is. Negative zero loses its sign.
    const struct { double x; const char *text; } cases[] = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {-0.0, "0.0"},
        {100.0, "100.0"},
        {-3.25, "-3.25"},
        {1.5e300, "1.5e+300"},
        {1e20, "1e+20"},
        {1e-5, "1e-05"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789012345678.0, "1.234567890123457e+17"},
        {HUGE_VAL, "inf.0"},
        {-HUGE_VAL, "-inf.0"},
    };
    for (const auto &c : cases) {
        char buf[32];
        descrip d;
        rtos(c.x, &d, buf);
        EXPECT_EQ(Txt(d), c.text);
    }
}

TEST_F(Convert, IntegerAndCsetText)
{
    char buf[MaxCvtLen];
    descrip d;
    int_to_str(LLONG_MIN, &d, buf);
    EXPECT_EQ(Txt(d), "-9223372036854775808");
    // The digits are laid down to end at a fixed place, so the text starts wherever its length
    // puts it: 20 characters begin at byte 236. Callers must use the descriptor and not the start
    // of the buffer.
    EXPECT_EQ(StrLoc(d) + StrLen(d), buf + 256) << "the text ends at byte 256";
    EXPECT_EQ(buf[256], '\0');
    int_to_str(0, &d, buf);
    EXPECT_EQ(Txt(d), "0");
    int_to_str(LLONG_MAX, &d, buf);
    EXPECT_EQ(Txt(d), "9223372036854775807");

    uint32_t bits[8] = {};
    // The members are set out of order and include both ends of the byte range, so the ascending
    // order of the text can only come from the walk over the bits.
    for (unsigned c : {unsigned('z'), unsigned('a'), 0u, 255u, unsigned('M')})
        Setb(c, bits);
    cset_to_str(bits, &d, buf);
    // The explicit length 5 is needed because the text starts with a NUL, which would otherwise
    // end the expected string at once.
    EXPECT_EQ(Txt(d), std::string("\0Maz\xff", 5));
    uint32_t none[8] = {};
    cset_to_str(none, &d, buf);
    EXPECT_EQ(StrLen(d), 0);
}

/* ---------------------------------------------------------- conversions */

TEST_F(Convert, ToCInteger)
{
    // Reals are cut towards zero, so -9.5 gives -9. The word range is not symmetric: -2^63
    // converts, but 2^63 does not. Text may be written as a real and is then cut in the same way,
    // as "2.9" to 2.
    struct { descrip src; int ok; word value; } cases[] = {
        {I(-17), 1, -17},
        {R(9.5), 1, 9},
        {R(-9.5), 1, -9},
        {R(-9223372036854775808.0), 1, LLONG_MIN},
        {R(9223372036854775808.0), 0, 0},
        {R(NAN), 0, 0},
        {R(HUGE_VAL), 0, 0},
        {S(" 12 "), 1, 12},
        {S("1e3"), 1, 1000},
        {S("2.9"), 1, 2},
        {S("99999999999999999999"), 0, 0},   /* a large integer */
        {S("abc"), 0, 0},
        {nulldesc, 0, 0},
    };
    for (auto &c : cases) {
        word w = 0;
        ASSERT_EQ(cnv_c_int(&c.src, &w), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.value);
        }
    }

    word w;
    descrip s = S("12");
    EXPECT_EQ(cnv_c_int_exact(&s, &w), 1);
    EXPECT_EQ(w, 12);
    // Here the form counts and not the value: 12.0 is whole, but both the real and the text that
    // reads as one are refused.
    descrip r = R(12.0), t = S("12.0");
    EXPECT_EQ(cnv_c_int_exact(&r, &w), 0) << "reals are never exact integers";
    EXPECT_EQ(cnv_c_int_exact(&t, &w), 0);
}

TEST_F(Convert, ToIntegerValue)
{
    /* A numeric text beyond 64 bits becomes a large integer; the source
       descriptor is left as it was. */
    descrip src = S("1e30"), before = src, d;
    ASSERT_EQ(cnv_int_0(&src, &d), 1);
    EXPECT_EQ(d.dword, D_Lrgint);
    // These are the digits of the double nearest to 1e30, because the text is read as a real first
    // and that real is then converted exactly.
    EXPECT_EQ(decimal(d), "1000000000000000019884624838656");
    EXPECT_EQ(src.dword, before.dword);
    EXPECT_EQ(src.vword.sptr, before.vword.sptr);

    // 1e19 is above 2^63, about 9.22e18, so a real outside the word range must become a large
    // integer instead of failing as it does in cnv_c_int.
    descrip r = R(1e19);
    ASSERT_EQ(cnv_int_0(&r, &d), 1);
    EXPECT_EQ(decimal(d), "10000000000000000000");
    r = R(-1.5e19);
    ASSERT_EQ(cnv_int_0(&r, &d), 1);
    EXPECT_EQ(decimal(d), "-15000000000000000000");
    r = R(-7.9);
    ASSERT_EQ(cnv_int_0(&r, &d), 1);
    EXPECT_EQ(decimal(d), "-7");

    /* Infinities and NaNs have no integer value. */
    for (double x : {double(HUGE_VAL), double(-HUGE_VAL), double(NAN)}) {
        r = R(x);
        EXPECT_EQ(cnv_int_0(&r, &d), 0) << x;
        // A NaN is not greater than 0, so it takes the negative text along with minus infinity.
        descrip s = S(x > 0 ? "1e308" : "-1e308");
        EXPECT_EQ(cnv_int_0(&s, &d), 1) << "a finite real of any size converts";
    }

    descrip cs;
    // The members sort as 0, 1, 2, giving the text "012", which reads as 12.
    descrip txt = S("120");
    ASSERT_EQ(cnv_cset_0(&txt, &cs), 1);
    ASSERT_EQ(cnv_int_0(&cs, &d), 1) << "a cset's text is its members in order";
    EXPECT_EQ(decimal(d), "12");

    descrip big = S("99999999999999999999"), e = S("1e3");
    // Exactness concerns the notation, not the size: a 20-digit integer passes, while "1e3" is
    // refused for being written as a real.
    ASSERT_EQ(cnv_to_int_exact(&big, &d), 1);
    EXPECT_EQ(decimal(d), "99999999999999999999");
    EXPECT_EQ(cnv_to_int_exact(&e, &d), 0);
}

TEST_F(Convert, ToRealValue)
{
    double x;
    descrip big = S("18446744073709551616");
    ASSERT_EQ(cnv_c_dbl(&big, &x), 1);
    // 2^64 is a power of two and has an exact double, so plain equality holds.
    EXPECT_EQ(x, 18446744073709551616.0);
    descrip i = I(-3), d;
    ASSERT_EQ(cnv_real_0(&i, &d), 1);
    EXPECT_EQ(d.dword, D_Real);
    EXPECT_EQ(RealVal(d), -3.0);

    /* 2^1100 is beyond every double. */
    descrip two = I(2), e = I(1100), huge;
    ASSERT_EQ(bignum_pow(&two, &e, &huge), -7);
    EXPECT_EQ(cnv_c_dbl(&huge, &x), 0);

    descrip n = nulldesc;
    // Only the def_ form replaces a null by the default; the plain conversion of the same null
    // fails below.
    EXPECT_EQ(def_c_dbl(&n, 2.5, &x), 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(cnv_c_dbl(&n, &x), 0);
}

TEST_F(Convert, ToStringAndBack)
{
    struct { descrip src; const char *text; } cases[] = {
        {I(-42), "-42"},
        {R(2.0), "2.0"},
        {R(0.25), "0.25"},
    };
    for (auto &c : cases) {
        descrip d;
        ASSERT_EQ(cnv_str_0(&c.src, &d), 1);
        EXPECT_EQ(Txt(d), c.text);
    }

    descrip s = S("hello"), d;
    ASSERT_EQ(cnv_str_0(&s, &d), 1);
    // The address is compared, not the text, to show that no characters are copied.
    EXPECT_EQ(StrLoc(d), StrLoc(s)) << "a string converts to itself";

    descrip n = nulldesc;
    EXPECT_EQ(cnv_str_0(&n, &d), 0);
    descrip bad = {F_Nqual | T_Integer, {.integr = 1}};   /* no type-code flag */
    EXPECT_EQ(cnv_str_0(&bad, &d), 0);

    /* A cset's text lists its members in ascending order, and converts back
       to an equal cset. */
    descrip txt = S("cab\x01"), cs, back, cs2;
    ASSERT_EQ(cnv_cset_0(&txt, &cs), 1);
    // The conversion does not count the members: the size is -1 although the set has four.
    EXPECT_EQ(BlkLoc(cs)->cset.size, -1);
    ASSERT_EQ(cnv_str_0(&cs, &back), 1);
    // The literal is split because a hex escape takes in all hex digits that follow, and a, b and
    // c are hex digits.
    EXPECT_EQ(Txt(back), "\x01" "abc");
    ASSERT_EQ(cnv_cset_0(&back, &cs2), 1);
    // The 32 bytes are the whole set, one bit for each of the 256 characters.
    EXPECT_EQ(memcmp(BlkLoc(cs)->cset.bits, BlkLoc(cs2)->cset.bits, 32), 0);

    descrip big = S("123456789012345678901234567890"), bigv;
    ASSERT_EQ(cnv_int_0(&big, &bigv), 1);
    ASSERT_EQ(cnv_str_0(&bigv, &d), 1);
    EXPECT_EQ(Txt(d), "123456789012345678901234567890");
}

TEST_F(Convert, TemporaryForms)
{
    char sbuf[MaxCvtLen];
    descrip i = I(12345), d;
    ASSERT_EQ(cnv_tstr_0(sbuf, &i, &d), 1);
    EXPECT_EQ(Txt(d), "12345");
    EXPECT_TRUE(StrLoc(d) >= sbuf && StrLoc(d) < sbuf + MaxCvtLen) << "made in the caller's buffer";

    struct b_cset cbuf;
    memset(cbuf.bits, 0xff, sizeof cbuf.bits);   /* stale bits must be cleared */
    descrip s = S("ab");
    ASSERT_EQ(cnv_tcset_0(&cbuf, &s, &d), 1);
    EXPECT_EQ(BlkLoc(d), (union block *)&cbuf);
    // Character c is bit c % 32 of word c / 32: 'a' is 97 = 3 * 32 + 1 and 'b' is 98, so bits 1
    // and 2 of word 3 are set.
    EXPECT_EQ(cbuf.bits[3], (1u << 1) | (1u << 2));
    EXPECT_EQ(cbuf.bits[0], 0u);

    descrip n = nulldesc, df = S("dflt");
    ASSERT_EQ(def_to_tmp_str(sbuf, &n, &df, &d), 1);
    EXPECT_EQ(Txt(d), "dflt");
}

TEST_F(Convert, CStrings)
{
    descrip i = I(123), d;
    ASSERT_EQ(cnv_c_str(&i, &d), 1);
    ASSERT_EQ(StrLen(d), 4) << "the length counts the NUL";
    EXPECT_EQ(std::string(StrLoc(d)), "123");

    /* A string at the end of the string region is terminated in place. */
    char *p = alcstr("xyz", 3);
    ASSERT_NE(p, nullptr);
    descrip last = S(p, 3);
    ASSERT_EQ(cnv_c_str(&last, &d), 1);
    EXPECT_EQ(StrLoc(d), p);
    EXPECT_EQ(StrLen(d), 4);
    EXPECT_EQ(p[3], '\0');

    /* Any other string is copied. */
    static const char lit[] = {'a', 'b', 'c'};
    descrip other = S(lit, 3);
    ASSERT_EQ(cnv_c_str(&other, &d), 1);
    EXPECT_NE(StrLoc(d), lit);
    EXPECT_EQ(std::string(StrLoc(d)), "abc");

    descrip n = nulldesc;
    ASSERT_EQ(def_c_str(&n, "none", &d), 1);
    // The default's length is 4, the text alone, whereas the converted strings above count their
    // NUL.
    EXPECT_EQ(Txt(d), "none");
}

TEST_F(Convert, Positions)
{
    // A position i of 0 or less counts back from the end as n + 1 + i, so 0 in 5 is 6, just after
    // the last character, and -5 is 1. Results must lie from 1 to n + 1; -6 would give 0 and is
    // answered with -2, as is 7. An empty string has the single position 1.
    const struct { word i, n, pos; } cases[] = {
        {0, 5, 6}, {-5, 5, 1}, {-6, 5, -2}, {7, 5, -2}, {6, 5, 6}, {1, 0, 1}, {0, 0, 1}, {-1, 0, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cnv_position(c.i, c.n), c.pos) << c.i << " in " << c.n;
}

/* -------------------------------------------------------------- deref */

TEST_F(Convert, DereferencePlainAndArrayVariables)
{
    descrip cell = I(7), var, d;
    MakeVarDesc(&cell, &var);
    deref_0(&var, &d);
    EXPECT_EQ(IntVal(d), 7);

    descrip v = S("value");
    deref_0(&v, &d);
    EXPECT_EQ(Txt(d), "value") << "a value dereferences to itself";

    struct b_intarray *ia = alcintarray(3);
    ASSERT_NE(ia, nullptr);
    ia->a[1] = -99;
    // An array element holds a raw word and not a descriptor, so the variable points at the block
    // and carries the element's distance from it in 8-byte words; adding 1 selects a[1]. The
    // dereference has to supply the type itself, hence the check of dword.
    var.dword = D_Var | uword(offsetof(b_intarray, a) / 8 + 1);
    var.vword.bptr = (union block *)ia;
    deref_0(&var, &d);
    EXPECT_EQ(d.dword, D_Integer);
    EXPECT_EQ(IntVal(d), -99);

    struct b_realarray *ra = alcrealarray(2);
    ASSERT_NE(ra, nullptr);
    ra->a[0] = 2.5;
    // The same scheme with no index added selects a[0], and this time the result must be typed as
    // a real.
    var.dword = D_Var | uword(offsetof(b_realarray, a) / 8);
    var.vword.bptr = (union block *)ra;
    deref_0(&var, &d);
    EXPECT_EQ(d.dword, D_Real);
    EXPECT_EQ(RealVal(d), 2.5);

    descrip kw = I(3);
    var.dword = D_Kywdint;
    var.vword.descptr = &kw;
    deref_0(&var, &d);
    EXPECT_EQ(IntVal(d), 3);
}

TEST_F(Convert, DereferenceSubstrings)
{
    static char text[] = "hello world";
    descrip str = S(text), strvar, sub, d;
    MakeVarDesc(&str, &strvar);
    // Length 5 from position 7, counting from 1, covers "world". The substring refers to the
    // variable and not to its characters, so later assignments to str are seen through it.
    struct b_tvsubs *tv = alcsubstrtv(5, 7, &strvar);
    ASSERT_NE(tv, nullptr);
    MakeDesc(D_Tvsubs, (union block *)tv, &sub);
    deref_0(&sub, &d);
    EXPECT_EQ(Txt(d), "world");

    /* The string has shrunk under the substring: error 205, never
       converted, even with &error set. */
    Outcome o = run_child([&] {
        MakeInt(5, &curpstate->k_error);
        // Only 4 characters remain, while the substring reaches to character 11.
        str = S(text, 4);
        deref_0(&sub, &d);
    });
    // The error report exits with 1; had the dereference returned, run_child would have answered
    // 99.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\nRun-time error 205 in startup code\ninvalid value\n");

    o = run_child([&] {
        // The variable may also have changed type, and the substring must then report the value it
        // finds instead of treating it as characters.
        str = I(1);
        deref_0(&sub, &d);
    });
    EXPECT_EQ(o.err, "\nRun-time error 103 in startup code\nstring expected\noffending value: 1\n");
}

/* A table element that may not exist yet: its value when the key is in
   the table, else the table's default, without inserting the key. */
TEST_F(Convert, DereferenceTableElements)
{
    // The values follow the order of the keys, so "k" holds 100 and "j" holds 101.
    descrip tbl = make_hash_of(T_Table, {S("k"), S("j")});
    BlkLoc(tbl)->table.defvalue = I(-1);
    descrip present = S("j"), absent = S("x"), tv, d;
    // The element variable carries the key's hash number, which must come from the same hash_value
    // that placed the keys, or a present key would not be found.
    MakeDesc(D_Tvtbl, (union block *)alctabletv(&tbl, &present, hash_value(&present)), &tv);
    deref_0(&tv, &d);
    EXPECT_EQ(IntVal(d), 101);
    MakeDesc(D_Tvtbl, (union block *)alctabletv(&tbl, &absent, hash_value(&absent)), &tv);
    deref_0(&tv, &d);
    EXPECT_EQ(IntVal(d), -1);
    EXPECT_EQ(BlkLoc(tbl)->table.size, 2);
}

/* A set's members come out segment by segment, each segment's buckets from
   the highest down, each chain in order. */
TEST_F(Convert, SetToListOrder)
{
    // Slot 15 comes first, then slot 5 with its chain in the order linked, then slot 0: z, a, b,
    // c.
    descrip set = make_hashed(T_Set, {{S("c"), 0}, {S("a"), 5}, {S("b"), 5}, {S("z"), 15}}), lst;
    ASSERT_EQ(set_to_list(&set, &lst), 1);
    ASSERT_EQ(lst.dword, D_List);
    // The loop below reads all four slots from the first list block, so it relies on the list
    // being made as one block.
    struct b_list *l = &BlkLoc(lst)->list;
    ASSERT_EQ(l->size, 4);
    std::string order;
    for (int i = 0; i < 4; i++)
        order += Txt(l->listhead->lelem.lslots[i]);
    EXPECT_EQ(order, "zabc");
    descrip i = I(1);
    EXPECT_EQ(set_to_list(&i, &lst), 0);
}

/* ------------------------------------------------------ name lookups */

TEST_F(Convert, FindBuiltinAndOperators)
{
    sort_builtin_names();
    descrip minus = S("-"), w = S("write"), wx = S("writ"), e = emptystr, sect = S("[:]");
    struct b_proc *m1 = find_builtin(&minus, 1), *m2 = find_builtin(&minus, 2);
    ASSERT_TRUE(m1 && m2);
    EXPECT_NE(m1, m2) << "one block per arity of the symbol";
    EXPECT_EQ(m1->nparam, 1);
    EXPECT_EQ(m2->nparam, 2);
    EXPECT_EQ(Txt(m1->pname), "-");
    EXPECT_EQ(find_builtin(&minus, 3), nullptr);
    ASSERT_NE(find_builtin(&sect, 3), nullptr);
    struct b_proc *wr = find_builtin(&w, 1);
    ASSERT_NE(wr, nullptr);
    EXPECT_EQ(Txt(wr->pname), "write");
    // The whole name must match; a prefix of an existing name finds nothing.
    EXPECT_EQ(find_builtin(&wx, 1), nullptr);
    EXPECT_EQ(find_builtin(&e, 1), nullptr);
    for (const char *name : {"abs", "write", "writes", "Event", "type", "upto"}) {
        descrip n = S(name);
        struct b_proc *bp = find_builtin(&n, 1);
        ASSERT_NE(bp, nullptr) << name;
        EXPECT_EQ(Txt(bp->pname), name);
    }

    /* A global of the name hides the builtin, whatever it holds. */
    static descrip globals[2], gnames[2];
    // The two arrays run in parallel, gnames[i] naming globals[i]. The global "write" holds an
    // integer, so looking it up as a procedure must fail and not fall back to the builtin.
    globals[0] = I(0);
    gnames[0] = S("write");
    MakeDesc(D_Proc, (union block *)wr, &globals[1]);
    gnames[1] = S("echo");
    curpstate->globals = globals;
    curpstate->eglobals = curpstate->gnames = gnames;
    curpstate->egnames = gnames + 2;
    EXPECT_EQ(find_proc(&w, 1), nullptr);
    descrip echo = S("echo"), a = S("abs");
    // The lookup goes by the global's name and returns the block it holds, although that block
    // calls itself "write".
    EXPECT_EQ(find_proc(&echo, 1), wr);
    // No global is called "abs", so the search goes on to the builtins.
    EXPECT_EQ(Txt(find_proc(&a, 1)->pname), "abs");
    // The program state outlives this test, so the tables are detached again and later lookups do
    // not see these globals.
    curpstate->globals = curpstate->eglobals = curpstate->gnames = curpstate->egnames = nullptr;
}

}  // namespace
