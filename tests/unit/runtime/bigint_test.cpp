/*
 * Large integers against GMP as the oracle: randomised operands from one
 * digit to 10,000 digits, both signs, with digit patterns (all ones, lone
 * top bits, runs of zeros) that steer the long division into its rare
 * correction steps and the recursive algorithms across their thresholds.
 * Every result is also checked for normal form: an ordinary integer exactly
 * when the value fits 64 bits.
 */
#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/errors.h"
#include "runtime/pstate.h"
#include "runtime/coexpr.h"

namespace {

// Owns one GMP integer and leaves z public so that the mpz functions can be called on it directly.
// Copying has to go through GMP, because an mpz_t holds a pointer to its digits and a member-wise
// copy would be cleared twice.
struct Z {
    mpz_t z;
    Z() { mpz_init(z); }
    explicit Z(const char *s, int base = 10) { mpz_init_set_str(z, s, base); }
    Z(const Z &o) { mpz_init_set(z, o.z); }
    Z &operator=(const Z &o) { mpz_set(z, o.z); return *this; }
    ~Z() { mpz_clear(z); }
    std::string str(int base = 10) const
    {
        // Given a null buffer GMP allocates the text itself, so it is copied into the string and
        // then freed. Letters come out in lower case for the bases used here.
        char *p = mpz_get_str(nullptr, base, z);
        std::string s(p);
        free(p);
        return s;
    }
};

/* Our value as a GMP integer, after checking that it is in normal form. */
Z gmp(const descrip &d)
{
    // The checks in this function use EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    Z r;
    if (d.dword == D_Integer) {
        mpz_set_si(r.z, IntVal(d));
        return r;
    }
    EXPECT_EQ(d.dword, D_Lrgint) << "not an integer";
    const b_bignum &b = BlkLoc(d)->bignum;
    // Both ends count, so msd = 1 and lsd = 3 means three digits. A block may have unused digits
    // before msd, which is why the import starts at digits + msd.
    word n = b.lsd - b.msd + 1;
    mpz_import(r.z, size_t(n), 1, sizeof(digit), 0, 0, b.digits + b.msd);
    if (b.sign)
        mpz_neg(r.z, r.z);
    EXPECT_NE(b.digits[b.msd], 0u) << "leading zero digit";
    // This is the other half of normal form. A correct but unreduced result, such as 5 held in a
    // block, would pass every comparison of values and is caught here.
    EXPECT_FALSE(mpz_fits_slong_p(r.z)) << "a large integer that fits a word: " << r.str();
    return r;
}

/* A GMP integer as our value, built as the routines build theirs. */
descrip ours(const Z &v)
{
    descrip d;
    if (mpz_fits_slong_p(v.z)) {
        MakeInt(mpz_get_si(v.z), &d);
        return d;
    }
    // The bit count is rounded up to whole 32-bit digits. 2^64 has 65 bits, and (65 + 31) / 32
    // gives 3.
    size_t n = (mpz_sizeinbase(v.z, 2) + 31) / 32;
    b_bignum *b = alclargeint(word(n));
    size_t count = 0;
    // The export writes the magnitude, most significant digit first, and drops the sign, which is
    // set separately below. It fills from the start of the array, so a count below n would leave
    // the digits misplaced in the block.
    mpz_export(b->digits, &count, 1, sizeof(digit), 0, 0, v.z);
    EXPECT_EQ(count, n);
    b->sign = mpz_sgn(v.z) < 0;
    bignum_normalize(b, &d);
    return d;
}

descrip I(word i)
{
    descrip d;
    MakeInt(i, &d);
    return d;
}

// Strings carry their length, so the text is taken by length and not up to a terminating zero.
std::string Txt(const descrip &d) { return std::string(StrLoc(d), size_t(StrLen(d))); }

/*
 * A program and thread of the suite's own, with a current co-expression so
 * that every Tended record really links into its chain: each test ends by
 * checking that the routines left the chain as they found it.  The records
 * stay reachable from statics (their regions are reused by every test), and
 * the other tests' current program is put back after each test.
 */
class Bigint : public ::testing::Test {
protected:
    static progstate *P;
    static threadstate *T;
    static b_coexpr *ce;
    progstate *saved_p = nullptr;
    threadstate *saved_t = nullptr;
    // The seed is fixed and each test gets a new fixture object, so every test draws the same
    // numbers on each run, whichever tests ran before it.
    std::mt19937_64 rng{20240611};

    static void SetUpTestSuite()
    {
        // The suite can be set up more than once in one process, for instance when the tests are
        // repeated. The state made the first time is then kept.
        if (P)
            return;
        P = static_cast<progstate *>(calloc(1, sizeof(progstate)));
        T = static_cast<threadstate *>(calloc(1, sizeof(threadstate)));
        ce = static_cast<b_coexpr *>(calloc(1, sizeof(b_coexpr)));
        init_program_state(P);
        init_threadstate(T);
        P->tstate = T;
        ce->title = T_Coexpr;
        // A Tended record links itself into the chain of the thread's current co-expression, so
        // this must be set before any routine under test runs.
        T->c = ce;
        // Program and thread are given the same region, so allocations made through either come
        // from one place.
        T->stringregion = P->stringregion = new_region(0, 1 << 20);
        T->blockregion = P->blockregion = new_region(0, 1 << 20);
    }
    void SetUp() override
    {
        // The old pointers are saved before they are replaced, and TearDown puts them back,
        // because both variables are global and other suites in the process rely on them.
        saved_p = curpstate;
        saved_t = global_curtstate;
        curpstate = P;
        global_curtstate = T;
        T->pend_errnum = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(ce->tend, nullptr) << "a routine left a tended record linked";
        // The chain is cleared after it has been checked, so a routine that leaks a record fails
        // its own test and not all the following ones.
        ce->tend = nullptr;
        curpstate = saved_p;
        global_curtstate = saved_t;
    }

    /* A random magnitude of n digits whose top digit is nonzero, with
       patterned digits now and then. */
    Z magnitude(word n)
    {
        std::vector<digit> d(static_cast<size_t>(n));
        // Styles 0, 1 and 2 are the patterned ones and 3, 4 and 5 share the default, so about half
        // of the operands are plainly random.
        int style = int(rng() % 6);
        for (auto &x : d) {
            switch (style) {
            case 0: x = ~digit(0); break;                              /* all ones */
            case 1: x = rng() % 4 == 0 ? digit(rng()) : 0; break;      /* sparse */
            case 2: x = rng() % 2 ? ~digit(0) : 0; break;              /* runs */
            default: x = digit(rng()); break;
            }
        }
        // Index 0 is the most significant digit, so this sets the lowest bit of the number. A
        // sparse operand then keeps its zeros in the interior and does not simply end in them.
        if (style == 1 && n > 1)
            d[size_t(n) - 1] |= 1;
        // A zero top digit becomes 1 or 0x80000000, the two extremes of 31 leading zero bits and
        // none. It also makes the magnitude nonzero, and so the tests can use these values as
        // divisors without a check.
        if (d[0] == 0)
            d[0] = rng() % 2 ? 1 : 0x80000000u;
        Z r;
        mpz_import(r.z, d.size(), 1, sizeof(digit), 0, 0, d.data());
        return r;
    }
    Z value(word n)
    {
        Z r = magnitude(n);
        if (rng() % 2)
            mpz_neg(r.z, r.z);
        return r;
    }
};

// The counts bunch up at 31 to 33 and at 59 to 61 so that neighbouring sizes are tried around
// those points. The arithmetic test takes all 16 * 16 pairs in three rounds, 768 pairs in all,
// which includes very uneven ones such as 3000 by 1.
const word Sizes[] = {1, 2, 3, 5, 17, 31, 32, 33, 59, 60, 61, 121, 163, 400, 1200, 3000};

// Static storage starts as null, which is what the test for P in SetUpTestSuite relies on the
// first time.
progstate *Bigint::P;
threadstate *Bigint::T;
b_coexpr *Bigint::ce;

/* ---------------------------------------------------------------- normal form */

TEST_F(Bigint, ResultsAtTheWordBoundaryAreNormalised)
{
    // The two ends of the word range differ: 2^63 needs a large integer, but -2^63 is still an
    // ordinary one. The steps below cross each end outwards and come back.
    descrip max = I(INT64_MAX), min = I(INT64_MIN), r, back;
    ASSERT_EQ(bignum_add_small(&max, 1, &r), -7);
    EXPECT_EQ(gmp(r).str(), "9223372036854775808");
    ASSERT_EQ(bignum_sub_small(&r, 1, &back), -7);
    EXPECT_EQ(back.dword, D_Integer);
    EXPECT_EQ(IntVal(back), INT64_MAX);

    // The magnitude of the most negative word is 2^63, which a word cannot hold, so negating it
    // must produce a large integer.
    ASSERT_EQ(bignum_neg(&min, &r), -7);
    EXPECT_EQ(gmp(r).str(), "9223372036854775808");
    ASSERT_EQ(bignum_neg(&r, &back), -7);
    EXPECT_EQ(back.dword, D_Integer);
    EXPECT_EQ(IntVal(back), INT64_MIN);

    /* A difference of large integers that is zero or fits is ordinary. */
    Z big("123456789012345678901234567890");
    // The two operands are equal but held in separate blocks, so the zero has to come from the
    // digits and not from noticing the same address.
    descrip a = ours(big), b = ours(big);
    ASSERT_EQ(bignum_sub(&a, &b, &r), -7);
    EXPECT_EQ(r.dword, D_Integer);
    EXPECT_EQ(IntVal(r), 0);
    ASSERT_EQ(bignum_add_small(&a, 1, &r), -7);
    // The sum is copied out of r because r receives the next result. The operands of the
    // subtraction are then untouched while it is being written.
    descrip d = r;
    ASSERT_EQ(bignum_sub(&d, &a, &r), -7);
    EXPECT_EQ(r.dword, D_Integer);
    EXPECT_EQ(IntVal(r), 1);

    /* -2^63 - 1 + 1 comes back to the most negative word. */
    ASSERT_EQ(bignum_sub_small(&min, 1, &r), -7);
    EXPECT_EQ(gmp(r).str(), "-9223372036854775809");
    d = r;
    ASSERT_EQ(bignum_add_small(&d, 1, &r), -7);
    EXPECT_EQ(r.dword, D_Integer);
    EXPECT_EQ(IntVal(r), INT64_MIN);
}

/* --------------------------------------------------------------- arithmetic */

TEST_F(Bigint, ArithmeticAgreesWithGmp)
{
    for (int round = 0; round < 3; round++)
        for (word na : Sizes)
            for (word nb : Sizes) {
                // One digit is less than 2^32 and so becomes an ordinary integer. Size 1 therefore
                // covers the mixed cases of a word with a large integer, and two words together.
                Z x = value(na), y = value(nb), want;
                descrip a = ours(x), b = ours(y), r;
                SCOPED_TRACE("sizes " + std::to_string(na) + " x " + std::to_string(nb));

                ASSERT_EQ(bignum_add(&a, &b, &r), -7);
                mpz_add(want.z, x.z, y.z);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "add";

                ASSERT_EQ(bignum_sub(&a, &b, &r), -7);
                mpz_sub(want.z, x.z, y.z);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "sub";

                ASSERT_EQ(bignum_mul(&a, &b, &r), -7);
                mpz_mul(want.z, x.z, y.z);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "mul";

                ASSERT_EQ(bignum_div(&a, &b, &r), -7);
                // Division truncates toward zero and the remainder takes the sign of the dividend,
                // so the matching GMP functions are the tdiv ones and not the flooring ones.
                mpz_tdiv_q(want.z, x.z, y.z);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "div";

                ASSERT_EQ(bignum_mod(&a, &b, &r), -7);
                mpz_tdiv_r(want.z, x.z, y.z);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "mod";

                word c = bignum_compare(&a, &b);
                int wc = mpz_cmp(x.z, y.z);
                // Just the sign of the answer is compared, since neither function promises a
                // particular magnitude.
                EXPECT_EQ(c < 0, wc < 0) << "compare";
                EXPECT_EQ(c == 0, wc == 0) << "compare";
            }
}

/* Quotients of constructed dividends: q * v + r with r at the edges, where
   the digit estimate of the long division is most often one too large. */
TEST_F(Bigint, DivisionOfConstructedDividends)
{
    for (word nv : std::initializer_list<word>{2, 3, 59, 61, 121, 170, 700})
        for (word nq : std::initializer_list<word>{1, 2, 59, 61, 400})
            for (int edge = 0; edge < 3; edge++) {
                // With 0 <= rem < v, dividing q * v + rem gives exactly q and rem, so no second
                // division is needed to know the answer. In small numbers, v = 10, q = 3 and rem =
                // 9 make 39, where one more would already give 4. Both factors are positive here,
                // so signs play no part.
                Z v = magnitude(nv), q = magnitude(nq), rem, u;
                if (edge == 0)
                    mpz_sub_ui(rem.z, v.z, 1);        /* largest remainder */
                else if (edge == 1)
                    mpz_set_ui(rem.z, 0);
                else
                    mpz_tdiv_q_2exp(rem.z, v.z, 1);
                mpz_mul(u.z, q.z, v.z);
                mpz_add(u.z, u.z, rem.z);
                descrip du = ours(u), dv = ours(v), r;
                ASSERT_EQ(bignum_div(&du, &dv, &r), -7);
                EXPECT_EQ(mpz_cmp(gmp(r).z, q.z), 0) << nv << " " << nq << " " << edge;
                ASSERT_EQ(bignum_mod(&du, &dv, &r), -7);
                EXPECT_EQ(mpz_cmp(gmp(r).z, rem.z), 0) << nv << " " << nq << " " << edge;
            }
}

TEST_F(Bigint, DivisionEdgeCases)
{
    // The second row tells truncation from flooring: halving an odd negative number must leave -1,
    // where flooring would make the quotient one lower and the remainder 1. The last row divides
    // the most negative word by -1, whose quotient 2^63 has no room in a word.
    struct Case { const char *a, *b, *q, *r; } cases[] = {
        {"-129127208515966861312", "2", "-64563604257983430656", "0"},
        {"-129127208515966861313", "2", "-64563604257983430656", "-1"},   /* truncation */
        {"1267650600228229401496703205376", "18446744073709551616", "68719476736", "0"}, /* 2^100/2^64 */
        {"79228162514264337593543950341", "18446744073709551616", "4294967296", "5"},     /* 2^96+5 */
        {"-5", "18446744073709551616", "0", "-5"},   /* fewer digits than the divisor */
        {"-9223372036854775808", "-1", "9223372036854775808", "0"},
    };
    for (auto &c : cases) {
        descrip a = ours(Z(c.a)), b = ours(Z(c.b)), r;
        ASSERT_EQ(bignum_div(&a, &b, &r), -7);
        EXPECT_EQ(gmp(r).str(), c.q) << c.a << " / " << c.b;
        ASSERT_EQ(bignum_mod(&a, &b, &r), -7);
        EXPECT_EQ(gmp(r).str(), c.r) << c.a << " % " << c.b;
    }
}

TEST_F(Bigint, LargeOperandsUpToTenThousandDigits)
{
    // Digits here are 32-bit, so 10000 of them are about 96,000 decimal ones. The pairs cover
    // equal lengths, dividends just over twice as long as the divisor (7001 = 2 * 3500 + 1), and a
    // divisor of a single digit.
    for (auto [na, nb] : {std::pair<word, word>{10000, 10000}, {10000, 4999}, {10000, 1}, {7001, 3500}}) {
        Z x = value(na), y = value(nb), want;
        descrip a = ours(x), b = ours(y), r;
        ASSERT_EQ(bignum_mul(&a, &b, &r), -7);
        mpz_mul(want.z, x.z, y.z);
        EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << na << " * " << nb;
        ASSERT_EQ(bignum_div(&a, &b, &r), -7);
        mpz_tdiv_q(want.z, x.z, y.z);
        EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << na << " / " << nb;
        ASSERT_EQ(bignum_mod(&a, &b, &r), -7);
        mpz_tdiv_r(want.z, x.z, y.z);
        EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << na << " % " << nb;
    }
    /* A square goes through its own path. */
    Z x = value(10000), want;
    descrip a = ours(x), r;
    ASSERT_EQ(bignum_mul(&a, &a, &r), -7);
    mpz_mul(want.z, x.z, x.z);
    EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0);
}

TEST_F(Bigint, ComparisonEdgeCases)
{
    // p64 and p64b hold the same value in different blocks, so equality has to be decided by the
    // digits.
    descrip p64 = ours(Z("18446744073709551616")), p64b = ours(Z("18446744073709551616")),
            p64p1 = ours(Z("18446744073709551617")), m64 = ours(Z("-18446744073709551616")),
            five = I(5);
    EXPECT_EQ(bignum_compare(&p64, &p64b), 0);
    EXPECT_LT(bignum_compare(&p64, &p64p1), 0);
    EXPECT_LT(bignum_compare(&m64, &p64), 0);
    EXPECT_GT(bignum_compare(&p64, &five), 0);
    EXPECT_LT(bignum_compare(&five, &p64), 0);
    // A large integer in normal form lies outside the word range, so its sign alone decides
    // against any word. Here the answer is exactly -1 or 1, even against the nearest end of the
    // range.
    EXPECT_EQ(bignum_compare_small(&m64, INT64_MIN), -1);
    EXPECT_EQ(bignum_compare_small(&p64, INT64_MAX), 1);
    descrip m65 = ours(Z("-18446744073709551617"));
    // Among negative numbers the greater magnitude is the smaller value: -2^64 is above -2^64 - 1.
    EXPECT_GT(bignum_compare(&m64, &m65), 0);
}

/* ---------------------------------------------------------------- powers */

TEST_F(Bigint, PowersAgreeWithGmp)
{
    for (int i = 0; i < 60; i++) {
        word nb = word(1 + rng() % 3);
        Z x = value(nb), want;
        // The exponent may be 0 but the base never is, since magnitude sees to that. The error for
        // zero to the power zero therefore cannot come up here. At most the result has 299 * 96
        // bits, or 897 digits.
        unsigned long e = (unsigned long)(rng() % 300);
        descrip b = ours(x), de = I(word(e)), r;
        ASSERT_EQ(bignum_pow(&b, &de, &r), -7);
        mpz_pow_ui(want.z, x.z, e);
        EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << x.str() << " ^ " << e;
    }
    /* Machine bases that overflow only late, both signs. */
    for (word base : std::initializer_list<word>{2, -2, 3, -3, 7, 1000003, -2147483648LL})
        for (word e : std::initializer_list<word>{1, 2, 39, 40, 62, 63, 64, 65, 1000}) {
            // The exponents sit where these bases leave the word range: 2^62 still fits and 2^63
            // does not, though (-2)^63 does. For 3 the last exponent that fits is 39.
            descrip b = I(base), de = I(e), r;
            Z want, zb;
            mpz_set_si(zb.z, base);
            mpz_pow_ui(want.z, zb.z, (unsigned long)e);
            ASSERT_EQ(bignum_pow(&b, &de, &r), -7);
            EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << base << " ^ " << e;
        }
}

TEST_F(Bigint, PowerSpecialCasesAndErrors)
{
    descrip big = ours(Z("340282366920938463463374607431768211457")),     /* 2^128 + 1 */
            bigneg = ours(Z("-340282366920938463463374607431768211457")),
            bigodd = ours(Z("18446744073709551617")), bigeven = ours(Z("18446744073709551616")),
            r;
    // A negative exponent means a reciprocal truncated to an integer, so 2 to the power -1 is 0.
    // Bases 0, 1 and -1 never grow, so even an exponent beyond a word has an answer, and for -1 it
    // depends just on whether the exponent is odd.
    struct Case { descrip base, exp; const char *want; } cases[] = {
        {I(1), I(-5), "1"},
        {I(-1), I(-3), "-1"},
        {I(-1), I(-4), "1"},
        {I(2), I(-1), "0"},
        {I(0), I(5), "0"},
        {I(7), I(0), "1"},
        {I(2), I(64), "18446744073709551616"},
        {I(3), I(39), "4052555153018976267"},
        {I(3), I(40), "12157665459056928801"},   /* just beyond a word */
        {I(-2), I(63), "-9223372036854775808"},
        {big, I(-1), "0"},
        {big, I(0), "1"},
        {I(0), bigodd, "0"},
        {I(1), bigodd, "1"},
        {I(-1), bigodd, "-1"},
        {I(-1), bigeven, "1"},
        {I(-1), ours(Z("-18446744073709551617")), "-1"},
        {I(5), ours(Z("-18446744073709551617")), "0"},
        {big, ours(Z("-18446744073709551617")), "0"},
    };
    for (auto &c : cases) {
        ASSERT_EQ(bignum_pow(&c.base, &c.exp, &r), -7) << c.want;
        EXPECT_EQ(gmp(r).str(), c.want);   /* gmp() also checks the normal form */
    }
    (void)bigneg;

    threadstate *ts = get_curtstate();
    // Zero to a power that is not positive gives 204, and a result too big to store gives 307. The
    // last case shows the scale: a base of over 128 bits to the power 2^40 needs more than 2^47
    // bits, or 16 TiB.
    struct Err { descrip base, exp; int err; } errs[] = {
        {I(0), I(-1), 204},
        {I(0), I(0), 204},
        {I(0), ours(Z("-18446744073709551617")), 204},
        {big, bigodd, 307},                       /* large to a large power */
        {I(2), bigodd, 307},                      /* at least 2^64 bits */
        {I(3), I(word(1) << 62), 307},           /* far beyond any memory */
        {bigneg, I(word(1) << 40), 307},
    };
    for (auto &c : errs) {
        // The result slot starts with a recognisable value, which shows whether a failing call has
        // written to it.
        descrip before = I(12345);
        r = before;
        ts->pend_errnum = 0;
        // The error code alone would not show a routine that multiplies for a long time and then
        // gives up. The time limit does, and it is generous so that a busy machine does not fail
        // it.
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(bignum_pow(&c.base, &c.exp, &r), -8);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(ts->pend_errnum, c.err);
        EXPECT_EQ(IntVal(r), 12345) << "the result is left alone on error";
        EXPECT_LT(secs, 0.5) << "the error is found before computing";
    }
}

TEST_F(Bigint, RealPower)
{
    // The negative exponent is odd. Converted to a double it would round to -2^64, which is even,
    // and -1.0 would come out as 1.0. The parity must therefore be taken from the integer itself.
    descrip n = ours(Z("18446744073709551616")), neg = ours(Z("-18446744073709551617")), r;
    ASSERT_EQ(bignum_real_pow(1.0, &n, &r), -7);
    EXPECT_EQ(RealVal(r), 1.0);
    ASSERT_EQ(bignum_real_pow(-1.0, &neg, &r), -7);
    EXPECT_EQ(RealVal(r), -1.0);
    // Underflow to 0 and overflow to infinity are ordinary results for reals. Of the cases here,
    // just zero to a negative power is an error.
    ASSERT_EQ(bignum_real_pow(0.5, &n, &r), -7);
    EXPECT_EQ(RealVal(r), 0.0);
    ASSERT_EQ(bignum_real_pow(2.0, &n, &r), -7);
    EXPECT_TRUE(std::isinf(RealVal(r)));
    get_curtstate()->pend_errnum = 0;
    EXPECT_EQ(bignum_real_pow(0.0, &neg, &r), -8);
    EXPECT_EQ(get_curtstate()->pend_errnum, 204);
}

/* ---------------------------------------------------------------- bitwise */

TEST_F(Bigint, BitwiseOperationsAgreeWithGmp)
{
    for (word na : Sizes)
        for (word nb : {word(1), word(2), word(3), word(40), word(500)}) {
            // The signs are random, and negative numbers behave as if written in two's complement
            // with endless ones to the left. GMP defines its bit operations in the same way.
            Z x = value(na), y = value(nb), want;
            descrip a = ours(x), b = ours(y), r;
            ASSERT_EQ(bignum_and(&a, &b, &r), -7);
            mpz_and(want.z, x.z, y.z);
            EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "and " << na << " " << nb;
            ASSERT_EQ(bignum_or(&a, &b, &r), -7);
            mpz_ior(want.z, x.z, y.z);
            EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "or " << na << " " << nb;
            ASSERT_EQ(bignum_xor(&a, &b, &r), -7);
            mpz_xor(want.z, x.z, y.z);
            EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "xor " << na << " " << nb;

            /* Shifts by whole digits, odd bit counts and past every digit. */
            for (word s : {word(0), word(1), word(31), word(32), word(33), word(na * 32 - 1), word(na * 32),
                           word(na * 32 + 5), word(rng() % 4000)}) {
                descrip ds = I(s);
                ASSERT_EQ(bignum_shift(&a, &ds, &r), -7);
                mpz_mul_2exp(want.z, x.z, (unsigned long)s);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "shift " << na << " by " << s;
                // A negative count shifts right and rounds down, hence the flooring division of
                // GMP. Once every digit is shifted out, at s = na * 32 and beyond, a positive
                // value gives 0 but a negative one gives -1.
                ds = I(-s);
                ASSERT_EQ(bignum_shift(&a, &ds, &r), -7);
                mpz_fdiv_q_2exp(want.z, x.z, (unsigned long)s);
                EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << "shift " << na << " by -" << s;
            }
        }
}

TEST_F(Bigint, BitwiseEdgeCases)
{
    // In the third row -2^63 has all bits from 63 upward set. Exclusive or with 2^63 clears bit 63
    // and leaves those from 64 upward, which is -2^64. In the fourth row the and of two negative
    // numbers has a greater magnitude than either of them: -(2^64 + 2^65 + 1).
    struct Case { int op; const char *a, *b, *want; } cases[] = {
        {0, "-1", "1180591620717411303424", "1180591620717411303424"},          /* iand(-1, 2^70) */
        {1, "-18446744073709551616", "1", "-18446744073709551615"},             /* ior(-(2^64), 1) */
        {2, "-9223372036854775808", "9223372036854775808", "-18446744073709551616"},
        {0, "-18446744073709551617", "-36893488147419103233", "-55340232221128654849"},
    };
    for (auto &c : cases) {
        descrip a = ours(Z(c.a)), b = ours(Z(c.b)), r;
        // The three routines have the same signature, so op picks one: 0 for and, 1 for or, 2 for
        // exclusive or.
        int (*f)(dptr, dptr, dptr) = c.op == 0 ? bignum_and : c.op == 1 ? bignum_or : bignum_xor;
        ASSERT_EQ(f(&a, &b, &r), -7);
        EXPECT_EQ(gmp(r).str(), c.want) << c.a << " op" << c.op << " " << c.b;
    }
    // Shifting -2^64 - 1 right by 64 gives a little less than -1, which rounds down to -2. The
    // count INT64_MIN in the last row cannot be negated within a word, so a routine that turns it
    // into a positive right shift has to treat it apart.
    struct Shift { const char *a; word n; const char *want; } shifts[] = {
        {"18446744073709551616", -64, "1"},
        {"18446744073709551616", -65, "0"},
        {"-18446744073709551616", -65, "-1"},
        {"-18446744073709551617", -64, "-2"},
        {"1", 64, "18446744073709551616"},
        {"-1", 64, "-18446744073709551616"},
        {"-18446744073709551616", INT64_MIN, "-1"},
    };
    for (auto &c : shifts) {
        descrip a = ours(Z(c.a)), n = I(c.n), r;
        ASSERT_EQ(bignum_shift(&a, &n, &r), -7);
        EXPECT_EQ(gmp(r).str(), c.want) << c.a << " shifted " << c.n;
    }
    /* A left shift no block could hold fails at once. */
    descrip a = ours(Z("18446744073709551616")), n = I(INT64_MAX), r = I(7);
    EXPECT_EQ(bignum_shift(&a, &n, &r), -8);
    EXPECT_EQ(get_curtstate()->pend_errnum, 307);
    EXPECT_EQ(IntVal(r), 7);
}

/* ---------------------------------------------------------------- text */

TEST_F(Bigint, DecimalTextAgreesWithGmp)
{
    for (word n : std::initializer_list<word>{2, 3, 17, 59, 60, 61, 200, 1000, 3000, 10000}) {
        Z x = value(n);
        descrip a = ours(x), s;
        // This routine returns no status, so there is nothing to assert but the text. What happens
        // when space runs out is tested at the end of the file.
        bignum_to_string(&a, &s);
        EXPECT_EQ(Txt(s), x.str()) << n << " digits";
    }
    // The input text doubles as the expected output. Long runs of inner zeros would come out too
    // short if a piece of the number were printed without padding.
    struct Case { const char *v; } cases[] = {
        {"-18446744073709551616"}, {"1000000000000000000000000000000"}, {"9223372036854775808"},
        {"100000000000000000000000000000000000000000000000001"},
    };
    for (auto &c : cases) {
        descrip a = ours(Z(c.v)), s;
        bignum_to_string(&a, &s);
        EXPECT_EQ(Txt(s), c.v);
    }
    /* Around powers of ten whose exponents sit at the chunk and split
       widths (9 * 2^k), where inner chunks must keep their leading zeros. */
    for (unsigned long k : {19ul, 36ul, 144ul, 576ul, 2304ul, 4608ul})
        for (unsigned long e : {k - 1, k, k + 1})
            for (int delta : {-1, 0, 1}) {
                // For e = 36 the three values are 36 nines, a 1 with 36 zeros, and the same ending
                // in 1. They differ by 1 but change length and nearly every digit. At e = 18 the
                // value fits a word, so the routine is also given ordinary integers here.
                Z v;
                mpz_ui_pow_ui(v.z, 10, e);
                // GMP's add takes an unsigned operand, so the step of -1 has to be a subtraction.
                if (delta < 0)
                    mpz_sub_ui(v.z, v.z, 1);
                else
                    mpz_add_ui(v.z, v.z, (unsigned long)delta);
                descrip a = ours(v), s;
                bignum_to_string(&a, &s);
                EXPECT_EQ(Txt(s), v.str()) << "10^" << e << " + " << delta;
            }
}

TEST_F(Bigint, RadixTextAgreesWithGmp)
{
    for (int radix = 2; radix <= 36; radix++)
        for (word n : std::initializer_list<word>{1, 2, 5, 61, 700, 10000}) {
            // The remainder test keeps radixes 3, 10, 17, 24 and 31 for the largest size.
            if (n == 10000 && radix % 7 != 3)
                continue;   /* the largest size in a few radixes only */
            Z x = value(n);
            std::string text = Z(x).str(radix);
            // The parser takes the sign as a separate argument, so it is cut off the text, which
            // must then hold digits alone.
            bool neg = text[0] == '-';
            if (neg)
                text.erase(0, 1);
            // GMP writes lower-case letters. Turning them to upper case about half the time covers
            // both forms that the parser has to accept.
            if (radix > 10 && rng() % 2)
                for (char &c : text)
                    c = char(toupper(static_cast<unsigned char>(c)));
            // One word carries either kind of answer: with code 1 it is the integer itself, and
            // with code 2 the address of a large-integer block. The code must be looked at before
            // the word is used.
            word out = 0;
            int code = bignum_from_radix(neg ? '-' : '+', radix, text.data(), text.data() + text.size(), &out);
            ASSERT_TRUE(code == 1 || code == 2) << radix;
            descrip d;
            if (code == 1)
                MakeInt(out, &d);
            else
                MakeDesc(D_Lrgint, reinterpret_cast<union block *>(out), &d);
            EXPECT_EQ(mpz_cmp(gmp(d).z, x.z), 0) << "radix " << radix << " digits " << n;
            // The code must agree with the size of the value. At two digits either answer can be
            // the right one, depending on the number drawn.
            EXPECT_EQ(code, mpz_fits_slong_p(x.z) ? 1 : 2);
        }
}

TEST_F(Bigint, RadixTextEdgeCases)
{
    // Blanks are accepted after the digits but not between them, and empty text counts as 0.
    // Leading zeros do not make a value large. The sign takes part in the range check:
    // 9223372036854775808 fits a word with '-' and not with '+'. Radixes outside 2 to 36 are
    // refused, as is a byte beyond ASCII.
    struct Case { int sign, radix; const char *text; int code; const char *want; } cases[] = {
        {'+', 16, "ff", 1, "255"},
        {'+', 16, "FF", 1, "255"},
        {'+', 16, "1g", -2, nullptr},
        {'+', 36, "zz", 1, "1295"},
        {'+', 36, "ZZ", 1, "1295"},
        {'+', 2, "101  ", 1, "5"},
        {'-', 2, "101", 1, "-5"},
        {'+', 2, "1 01", -2, nullptr},
        {'+', 2, "102", -2, nullptr},
        {'+', 10, "1234567890123456789012345678901234567890", 2, "1234567890123456789012345678901234567890"},
        {'-', 10, "9223372036854775808", 1, "-9223372036854775808"},
        {'+', 10, "9223372036854775808", 2, "9223372036854775808"},
        {'+', 10, "", 1, "0"},
        {'+', 10, "000000000000000000000000000000000000000000000000001", 1, "1"},
        {'+', 0, "10", -2, nullptr},
        {'+', 1, "0", -2, nullptr},
        {'+', 37, "10", -2, nullptr},
        {'+', 10, "12\xe9", -2, nullptr},
    };
    for (auto &c : cases) {
        word out = 0;
        int code = bignum_from_radix(c.sign, c.radix, c.text, c.text + strlen(c.text), &out);
        EXPECT_EQ(code, c.code) << c.text << " in radix " << c.radix;
        // The word is decoded just when the code is the expected one. After a wrong code a plain
        // number could otherwise be followed as an address.
        if (c.want && code == c.code) {
            descrip d;
            if (code == 1)
                MakeInt(out, &d);
            else
                MakeDesc(D_Lrgint, reinterpret_cast<union block *>(out), &d);
            EXPECT_EQ(gmp(d).str(), c.want);
        }
    }
}

/* ---------------------------------------------------------------- reals */

TEST_F(Bigint, RealConversions)
{
    descrip r;
    // Both 10^19 and 1.5 * 10^19 are exact as doubles and lie between 2^63 and 2^64, beyond an
    // ordinary integer but within two digits.
    ASSERT_EQ(real_to_bignum(1e19, &r), -7);
    EXPECT_EQ(gmp(r).str(), "10000000000000000000");
    ASSERT_EQ(real_to_bignum(-1.5e19, &r), -7);
    EXPECT_EQ(gmp(r).str(), "-15000000000000000000");
    // -2^63 is the one real in this group that fits a word, so it must come back as an ordinary
    // integer.
    ASSERT_EQ(real_to_bignum(-9223372036854775808.0, &r), -7);
    EXPECT_EQ(r.dword, D_Integer);
    /* Infinity and NaN have no integer part: the conversion fails. */
    EXPECT_EQ(real_to_bignum(HUGE_VAL, &r), -5);
    EXPECT_EQ(real_to_bignum(-HUGE_VAL, &r), -5);
    EXPECT_EQ(real_to_bignum(std::nan(""), &r), -5);

    /* Reals of 2^63 and more are exact integers: every one converts exactly. */
    for (int i = 0; i < 200; i++) {
        // The fraction has 52 random bits and the exponent runs from 63 to 1022. Every such number
        // is a multiple of 2^11, hence an integer, and stays below the largest double.
        double x = std::ldexp(1.0 + double(rng() % (uint64_t(1) << 52)) / 4503599627370496.0,
                              63 + int(rng() % 960));
        if (rng() % 2)
            x = -x;
        ASSERT_EQ(real_to_bignum(x, &r), -7);
        Z want;
        mpz_set_d(want.z, x);
        EXPECT_EQ(mpz_cmp(gmp(r).z, want.z), 0) << x;
        double back = 0;
        // A value that came from a double has at most 53 significant bits, so converting back must
        // give the same number with no rounding.
        ASSERT_EQ(bignum_to_real(&r, &back), 1);
        EXPECT_EQ(back, x);
    }
    Z p1023, p1024;
    // The largest finite double is just under 2^1024, so 2^1023 converts and 2^1024 must be
    // refused.
    mpz_ui_pow_ui(p1023.z, 2, 1023);
    mpz_ui_pow_ui(p1024.z, 2, 1024);
    descrip a = ours(p1023), b = ours(p1024);
    double d = 0;
    EXPECT_EQ(bignum_to_real(&a, &d), 1);
    EXPECT_EQ(d, std::ldexp(1.0, 1023));
    d = 42;
    EXPECT_EQ(bignum_to_real(&b, &d), 0);
    EXPECT_EQ(d, 42) << "nothing is stored";
}

/* ---------------------------------------------------------------- images */

std::string image_of(const descrip &d)
{
    // The stream owns the buffer while it is open. Pointer and length are settled by fclose, so
    // the string is made after it, and the buffer is then freed by hand.
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    descrip copy = d;
    bignum_image(f, &copy);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST_F(Bigint, ImagesShortenVeryLargeValues)
{
    Z p100, p29, p39;
    mpz_ui_pow_ui(p100.z, 2, 100);
    mpz_ui_pow_ui(p29.z, 10, 29);
    mpz_ui_pow_ui(p39.z, 10, 39);
    // 2^100 is about 1.27 * 10^30 and has 31 decimal digits, so it is shortened. 10^29 has 30 and
    // is printed in full. For 10^39 the exponent has to come out as exactly 39, where an estimate
    // slightly too low would give 38.
    EXPECT_EQ(image_of(ours(p100)), "integer(~10^30)");
    EXPECT_EQ(image_of(ours(p29)), "100000000000000000000000000000");
    EXPECT_EQ(image_of(ours(p39)), "integer(~10^39)");
    EXPECT_EQ(image_of(ours(Z("-1000000000000000000000"))), "-1000000000000000000000");

    // The digits are given most significant first: 232830643 * 2^32 + 2808348672 = 10^18. All but
    // the first character are zeros, so a chunk that lost its leading zeros would shorten the
    // text.
    digit d[2] = {232830643u, 2808348672u};   /* 10^18 */
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    bignum_print_chunks(f, d, 2);
    fclose(f);
    EXPECT_EQ(std::string(buf, len), "1000000000000000000");
    free(buf);
}

/* ---------------------------------------------------------------- random */

TEST_F(Bigint, RandomStaysInRangeAndAdvancesTheSeed)
{
    threadstate *ts = get_curtstate();
    for (word n : std::initializer_list<word>{2, 3, 50}) {
        Z bound = magnitude(n);
        descrip dn = ours(bound), r;
        for (int i = 0; i < 20; i++) {
            // The seed is read before the call and stepped by hand, so the test can foretell what
            // the routine must leave in k_random.
            uint32_t R = uint32_t(IntVal(ts->k_random));
            // The upper bound is included, so a bound of 2 digits advances the seed 3 times. The
            // arithmetic wraps at 32 bits and the mask keeps the low 31.
            for (word k = 0; k <= n; k++)
                R = (R * 1103515245u + 453816694u) & 0x7fffffffu;
            ASSERT_EQ(bignum_random(&dn, &r), -7);
            EXPECT_EQ(IntVal(ts->k_random), word(R)) << "L + 1 steps of the generator";
            Z v = gmp(r);
            // Results run from 1 to the bound, both included; 0 is not a valid answer.
            EXPECT_GE(mpz_cmp_ui(v.z, 1), 0);
            EXPECT_LE(mpz_cmp(v.z, bound.z), 0);
        }
    }
}

/* ---------------------------------------------------------------- failures */

/*
 * An allocator that fails as an exhausted block region does: every value
 * routine must answer -8, leave the allocator's error pending and leave its
 * result descriptor alone.
 */
b_bignum *failing_alclargeint(word)
{
    // The real allocators report a failure in the same way, with the error set as pending and a
    // null result, so the callers cannot tell the difference.
    set_pending_error(307);
    return nullptr;
}

TEST_F(Bigint, AllocationFailureLeavesTheErrorPending)
{
    // The operands are built before the hook is replaced, because ours also allocates through
    // alclargeint.
    descrip a = ours(Z("-340282366920938463463374607431768211457")), b = ours(Z("18446744073709551617"));
    descrip s = I(3);
    auto saved = curpstate->rt.alclargeint;
    curpstate->rt.alclargeint = failing_alclargeint;
    int (*binary[])(dptr, dptr, dptr) = {bignum_add, bignum_sub, bignum_mul, bignum_div, bignum_mod,
                                         bignum_and, bignum_or, bignum_xor, bignum_shift};
    for (auto f : binary) {
        descrip r = I(99);
        get_curtstate()->pend_errnum = 0;
        // The shift gets the small count 3, since its second operand is a number of bits and not a
        // value to combine.
        EXPECT_EQ(f(&a, f == bignum_shift ? &s : &b, &r), -8);
        EXPECT_EQ(get_curtstate()->pend_errnum, 307);
        EXPECT_EQ(IntVal(r), 99);
    }
    descrip r = I(99);
    EXPECT_EQ(bignum_copy(&a, &r), -8);
    EXPECT_EQ(bignum_random(&a, &r), -8);
    EXPECT_EQ(real_to_bignum(1e30, &r), -8);
    word out = 5;
    // The number has 30 digits and does not fit a word, so the parser has to ask for a block. The
    // word it would fill is checked for its old value below.
    EXPECT_EQ(bignum_from_radix('+', 10, "123456789012345678901234567890",
                                "123456789012345678901234567890" + 30, &out), -8);
    EXPECT_EQ(out, 5);
    // The program state is shared by the whole suite, so the hook must be put back. The checks
    // since it was replaced are all EXPECT, which carry on after a failure, so this line is
    // reached.
    curpstate->rt.alclargeint = saved;
}

char *failing_alcstr(const char *, word)
{
    set_pending_error(306);
    return nullptr;
}

/* The decimal text has no failure answer: running out of string space ends
   the program with the allocator's error, never a half-made string. */
TEST_F(Bigint, DecimalTextOutOfSpaceEndsTheProgram)
{
    // Built before the fork, while the normal allocators are still in place.
    descrip a = ours(Z("123456789012345678901234567890")), s;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Output still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        // The hook is changed in the child alone. The parent's program state is a separate copy
        // after the fork and needs no restoring.
        curpstate->rt.alcstr = failing_alcstr;
        bignum_to_string(&a, &s);
        // Reached just when bignum_to_string returns after all. The status 99 then differs from
        // the expected 1, and _exit avoids running the test program's exit handlers in the child.
        _exit(99);
    }
    // The parent must close its own writing end, or the read loop below would wait for ever for
    // the end of the data.
    close(fds[1]);
    std::string err;
    char buf[512];
    ssize_t n;
    // The pipe is emptied before waiting for the child. The other way round, a child with more to
    // say than the pipe holds would block and never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        err.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(err.find("Run-time error 306"), std::string::npos) << err;
}

} // namespace
