/*
 * The value order, identity, lexical comparison and the binary search; and
 * the overflow-checked integer arithmetic the operators rely on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/alloc.h"
#include "runtime/arith.h"
#include "runtime/bigint.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

class Compare : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

// Goes through the integer conversion, so the digits decide the kind of result: text beyond 64
// bits, such as 2^64 = 18446744073709551616, gives a large integer, while shorter text would give
// an ordinary one. A failed conversion is reported, but d is still returned, unset.
descrip Big(const char *text)
{
    descrip s = S(text), d;
    EXPECT_EQ(cnv_int_0(&s, &d), 1);
    return d;
}

// Order and repetition in the text are lost: "abc" and "cba" give equal sets, which the identity
// test relies on.
descrip Cs(const char *members)
{
    descrip s = S(members), d;
    EXPECT_EQ(cnv_cset_0(&s, &d), 1);
    return d;
}

TEST_F(Compare, LexicalOrder)
{
    const struct { descrip a, b; int r; } cases[] = {
        {S("ab"), S("abc"), -1},
        {S("abc"), S("ab"), 1},
        {S("abc"), S("abd"), -1},
        {S("\xe9"), S("z"), 1},           /* bytes compare unsigned */
        {emptystr, S("\x01"), -1},
        {S(""), emptystr, 0},
        {S("same"), S("same"), 0},
    };
    for (const auto &c : cases) {
        descrip a = c.a, b = c.b;
        EXPECT_EQ(lex_compare(&a, &b), c.r) << Txt(a) << " vs " << Txt(b);
        // Equality is checked on the same pairs, so it cannot drift away from the ordering: it
        // must hold exactly where the order gives 0.
        EXPECT_EQ(str_equal(&a, &b), c.r == 0);
    }
}

TEST_F(Compare, CsetOrderFollowsTheirStrings)
{
    /* '' < 'a' < 'ab' < 'b', and 'abc' > 'ab' */
    const char *ordered[] = {"", "a", "ab", "abc", "abz", "b", "\xff"};
    // All 49 ordered pairs are tried, so antisymmetry and equality with itself are covered as well
    // as neighbours.
    for (size_t i = 0; i < std::size(ordered); i++)
        for (size_t j = 0; j < std::size(ordered); j++) {
            descrip a = Cs(ordered[i]), b = Cs(ordered[j]);
            // The expected result is read from the positions alone, so a new entry must be
            // inserted at its sorted place in the array.
            int want = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(cset_compare(BlkLoc(a)->cset.bits, BlkLoc(b)->cset.bits), want)
                << '\'' << ordered[i] << "' vs '" << ordered[j] << '\'';
            EXPECT_EQ(anycmp(&a, &b, 1), want);
        }
}

/* Numbers: integers, large integers and reals sort together by value; a
   NaN compares as less than every number both ways. */
TEST_F(Compare, NumericOrder)
{
    // The double nearest 1.8446744073709552e19 is exactly 2^64, which is why that pair is equal
    // and not merely close.
    const struct { descrip a, b; int r; } cases[] = {
        {I(2), R(2.0), 0},
        {I(1), R(1.5), -1},
        {R(1.5), I(2), -1},
        {I(-5), I(3), -1},
        {Big("18446744073709551616"), I(5), 1},
        {I(5), Big("18446744073709551616"), -1},
        {Big("-18446744073709551616"), Big("18446744073709551616"), -1},
        {Big("18446744073709551616"), R(1.8446744073709552e19), 0},
        {R(NAN), I(0), -1},
        {I(0), R(NAN), -1},
        {R(HUGE_VAL), R(HUGE_VAL), -1},   /* inf - inf is not a number */
        {R(-0.0), R(0.0), 0},
    };
    for (const auto &c : cases) {
        descrip a = c.a, b = c.b;
        EXPECT_EQ(sort_compare(&a, &b), c.r);
    }

    /* A large integer beyond the double range still orders against reals:
       above every finite real, below +inf. */
    descrip two = I(2), e = I(1100), huge, neg;
    // 2^1100 lies far above the largest double, just under 2^1024. Both bignum calls are asserted
    // to return -7 because huge and neg are used below only if they were filled.
    ASSERT_EQ(bignum_pow(&two, &e, &huge), -7);
    ASSERT_EQ(bignum_neg(&huge, &neg), -7);
    descrip r = R(1e308), inf = R(HUGE_VAL), minf = R(-HUGE_VAL);
    EXPECT_EQ(sort_compare(&huge, &r), 1);
    EXPECT_EQ(sort_compare(&r, &huge), -1);
    // Turning the large integer into a double would overflow to infinity and make this a tie; the
    // order has to come from its sign and size instead.
    EXPECT_EQ(sort_compare(&huge, &inf), -1);
    EXPECT_EQ(sort_compare(&inf, &huge), 1);
    EXPECT_EQ(sort_compare(&neg, &minf), 1);
    EXPECT_EQ(sort_compare(&neg, &r), -1);
}

TEST_F(Compare, ClassesComeFirst)
{
    /* null < numbers < strings < csets < lists < records */
    struct b_list *l = alclist(0, 8);
    ASSERT_NE(l, nullptr);
    descrip lst;
    MakeDesc(D_List, (union block *)l, &lst);
    // Each entry must sort directly below the next, within a class as well as between classes:
    // -1000 < 5.5 < 10^20 - 1 among the numbers, and the string "a" before the cset of the same
    // text.
    descrip seq[] = {nulldesc, I(-1000), R(5.5), Big("99999999999999999999"), S(""), S("a"), Cs("a"), lst};
    for (size_t i = 0; i + 1 < std::size(seq); i++) {
        EXPECT_EQ(sort_compare(&seq[i], &seq[i + 1]), -1) << i;
        EXPECT_EQ(sort_compare(&seq[i + 1], &seq[i]), 1) << i;
    }
    /* Structures of one kind by serial number, i.e. creation order. */
    struct b_list *l2 = alclist(0, 8);
    descrip lst2;
    MakeDesc(D_List, (union block *)l2, &lst2);
    EXPECT_EQ(sort_compare(&lst, &lst2), -1);

    /* Records by type name, then serial. */
    static struct b_proc ra, rb;
    // Only the title and name are filled in; the static blocks start zeroed, and the records made
    // from them have no fields.
    ra.title = rb.title = T_Proc;
    MakeStr(const_cast<char *>("alpha"), 5, &ra.pname);
    MakeStr(const_cast<char *>("beta"), 4, &rb.pname);
    // The beta record is allocated first on purpose: its serial is the lowest, so ordering by
    // serial alone would put it ahead of both alpha records and fail the first check below.
    struct b_record *r1 = alcrecd(0, (union block *)&rb), *r2 = alcrecd(0, (union block *)&ra),
                    *r3 = alcrecd(0, (union block *)&ra);
    ASSERT_TRUE(r1 && r2 && r3);
    descrip d1, d2, d3;
    MakeDesc(D_Record, (union block *)r1, &d1);
    MakeDesc(D_Record, (union block *)r2, &d2);
    MakeDesc(D_Record, (union block *)r3, &d3);
    EXPECT_EQ(sort_compare(&d2, &d1), -1) << "alpha before beta, whatever the serials";
    EXPECT_EQ(sort_compare(&d2, &d3), -1);
    EXPECT_EQ(sort_compare(&d3, &d3), 0);
}

TEST_F(Compare, Identity)
{
    struct b_list *l1 = alclist(0, 8), *l2 = alclist(0, 8);
    descrip a, b;
    MakeDesc(D_List, (union block *)l1, &a);
    MakeDesc(D_List, (union block *)l2, &b);
    // Two separate arrays with the same characters, so identity of strings has to come from length
    // and contents and not from the address.
    char s1[] = "text", s2[] = "text";
    const struct { descrip a, b; int r; } cases[] = {
        {R(0.0), R(-0.0), 1},
        {R(NAN), R(NAN), 1},          /* the same bit pattern */
        {I(7), I(7), 1},
        {I(7), R(7.0), 0},            /* different types */
        {S(s1), S(s2), 1},
        {S(s1), S("texts"), 0},
        {Big("18446744073709551616"), Big("18446744073709551616"), 1},
        {Big("18446744073709551616"), Big("18446744073709551617"), 0},
        {Cs("abc"), Cs("cba"), 1},
        {Cs("abc"), Cs("ab"), 0},
        {a, b, 0},                    /* equal contents, different blocks */
        {a, a, 1},
        {nulldesc, nulldesc, 1},
    };
    for (const auto &c : cases) {
        descrip x = c.a, y = c.b;
        EXPECT_EQ(equiv(&x, &y), c.r);
    }
}

int cmp_int(const void *elem, const void *key)
{
    // The element comes first and the key second, the order qsearch passes them in. Comparing
    // instead of subtracting avoids overflow for distant values.
    int e = *(const int *)elem, k = *(const int *)key;
    return e < k ? -1 : (e > k ? 1 : 0);
}

TEST_F(Compare, BinarySearch)
{
    int calls = 0;
    // A lambda without captures converts to a plain function pointer, which is what qsearch takes;
    // a static pointer lets it reach the counter without capturing it.
    static int *counter;
    counter = &calls;
    auto counting = [](const void *e, const void *k) {
        (*counter)++;
        return cmp_int(e, k);
    };
    int key = 1;
    EXPECT_EQ(qsearch(&key, nullptr, 0, sizeof(int), counting), nullptr);
    EXPECT_EQ(calls, 0) << "an empty table never calls the comparator";

    const int table[] = {2, 3, 5, 7, 11, 13, 17};
    // The keys 0 to 19 fall below the first element, on each element, in each gap and above the
    // last one, 17.
    for (int k = 0; k < 20; k++) {
        const int *hit = (const int *)qsearch(&k, table, 7, sizeof(int), cmp_int);
        // A linear search gives the expected element, and addresses are compared, so a hit must be
        // the very element in the table.
        const int *want = std::find(std::begin(table), std::end(table), k);
        EXPECT_EQ(hit, want == std::end(table) ? nullptr : want) << k;
    }
}

/* ---------------------------------------------------- overflow arithmetic */

TEST(Arith, OverflowFlags)
{
    const word MAX = LLONG_MAX, MIN = LLONG_MIN;
    // The cases sit on either side of the limits. MAX / 3 + 1 times -3 is one below MIN and
    // overflows, while MAX / 3 times -3 fits; 3037000500 squared is 9223372037000250000, just
    // above MAX. An overflowing case expects the result 0 along with the flag. MIN / -1 overflows,
    // but MIN % -1 is a plain 0.
    struct { char op; word a, b, r; int over; } cases[] = {
        {'*', MIN, -1, 0, 1},
        {'*', word(1) << 62, -2, MIN, 0},
        {'*', MAX / 3 + 1, -3, 0, 1},
        {'*', MAX / 3, -3, -(MAX / 3) * 3, 0},
        {'*', -1, MIN, 0, 1},
        {'*', MIN, 1, MIN, 0},
        {'*', 0, MIN, 0, 0},
        {'*', 3037000500, 3037000500, 0, 1},
        {'*', -3037000499, 3037000499, -9223372030926249001, 0},
        {'/', MIN, -1, 0, 1},
        {'/', -7, 2, -3, 0},
        {'/', 7, -2, -3, 0},
        {'/', 5, MIN, 0, 0},
        {'/', MIN, MIN, 1, 0},
        {'/', 1, 0, 0, 1},
        {'%', MIN, -1, 0, 0},
        {'%', 7, -3, 1, 0},
        {'%', -7, 3, -1, 0},
        {'%', 5, MIN, 5, 0},
        {'%', MIN, MIN, 0, 0},
        {'%', 5, 0, 0, 1},
        {'+', MAX, 1, 0, 1},
        {'+', MIN, -1, 0, 1},
        {'+', MAX, MIN, -1, 0},
        {'-', MIN, 1, 0, 1},
        {'-', 0, MIN, 0, 1},
        {'-', -1, MIN, MAX, 0},
        {'n', MIN, 0, 0, 1},
        {'n', MAX, 0, -MAX, 0},
    };
    for (const auto &c : cases) {
        // Starting from -1, which no case expects, shows that each operation writes the flag on
        // success too and does not only raise it on overflow.
        int over = -1;
        word r = 0;
        switch (c.op) {
        case '*': r = mul_overflow(c.a, c.b, &over); break;
        case '/': r = div_overflow(c.a, c.b, &over); break;
        case '%': r = mod_overflow(c.a, c.b, &over); break;
        case '+': r = add_overflow(c.a, c.b, &over); break;
        case '-': r = sub_overflow(c.a, c.b, &over); break;
        case 'n': r = neg_overflow(c.a, &over); break;
        }
        EXPECT_EQ(over, c.over) << c.a << ' ' << c.op << ' ' << c.b;
        EXPECT_EQ(r, c.r) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

}  // namespace
