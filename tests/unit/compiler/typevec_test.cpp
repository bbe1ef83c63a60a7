/*
 * Type vectors: one vector for one set however it was built, the memo and
 * short cuts of unions, clearing by whole words, and the intern table's
 * growth.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compiler/typevec.h"

using namespace qc;

namespace {

/* 40 first-class bits in runs of 8 (five types), 30 variable bits. */
void setup(bool inference_on = true)
{
    tv_init(inference_on, 40, 70);
    static const tv_run runs[] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 8}};
    tv_set_runs(runs, 5, 70);
}

TEST(TypeVec, OneVectorForOneSetHoweverBuilt)
{
    setup();
    tv_slot *a = tv_new(), *b = tv_new(), *c = tv_new();
    for (int i = 8; i < 16; i++)
        tv_set_bit(a, i);
    tv_set_range(b, 1);
    tv_set_bit(c, 8);
    tv_slot *d = tv_new();
    tv_set_range(d, 1);
    tv_clear_bit(d, 8);
    tv_union(c, d, 70);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
    /* Setting a bit twice, or a run already set, makes nothing new. */
    long n = tv_interned();
    tv_set_bit(a, 9);
    tv_set_range(a, 1);
    EXPECT_EQ(tv_interned(), n);
    /* Clearing every bit gives an empty set, not the empty record. */
    tv_has_type(a, 1, true);
    EXPECT_TRUE(tv_is_empty(a));
    EXPECT_NE(*a, tv_empty_vec());
}

TEST(TypeVec, UnionShortCutsMemoAndCounts)
{
    setup();
    tv_slot *p = tv_new(), *q = tv_new(), *e = tv_new();
    tv_set_bit(p, 1);
    tv_set_bit(p, 40);
    tv_set_bit(q, 1);
    tv_changes = 0;
    EXPECT_EQ(tv_union_count(p, e, 70), 0u);   /* start vector operand */
    long n = tv_interned();
    EXPECT_EQ(tv_union_count(p, q, 70), 0u);   /* a subset: nothing interned */
    EXPECT_EQ(tv_interned(), n);
    tv_set_bit(q, 33);
    tv_set_bit(q, 69);
    type_vec *before = *p;
    EXPECT_EQ(tv_union_count(p, q, 70), 2u);   /* words 1 and 2 changed */
    EXPECT_EQ(tv_changes, 2u);
    type_vec *after = *p;
    /* The same union asked again of the old vector answers from its memo. */
    *p = before;
    EXPECT_EQ(tv_union_words(p, q, tv_nwords()), 2u);
    EXPECT_EQ(*p, after);
    /* Within a bound of one word only the first word is joined. */
    tv_slot *r = tv_new();
    tv_set_bit(r, 2);
    tv_union(r, q, 32);
    EXPECT_EQ(tv_word(r, 0), (1u << 1) | (1u << 2));
    EXPECT_EQ(tv_word(r, 2), 0u);
    /* An empty target simply takes the operand's vector. */
    tv_union(e, q, 70);
    EXPECT_EQ(*e, *q);
    /* The first-class union leaves the variable bits out. */
    tv_slot *t = tv_new();
    tv_set_bit(t, 5);
    EXPECT_EQ(tv_union_types(t, q), 2u);
    EXPECT_FALSE(tv_has_type(t, -3, false));
    EXPECT_TRUE(tv_has_type(t, 4, false));
}

TEST(TypeVec, ClearBelowWholeWordsAndRangeBits)
{
    setup();
    tv_slot *h = tv_new();
    for (int b : {3, 33, 40, 63, 64})
        tv_set_bit(h, b);
    tv_clear_below(h, 33);   /* words 0 and 1: bits 0-63 */
    const int *bits;
    ASSERT_EQ(tv_range_bits(h, 0, 69, &bits), 1);
    EXPECT_EQ(bits[0], 64);
    EXPECT_EQ(tv_range_bits(h, 10, 5, &bits), 0);
    EXPECT_EQ(tv_range_bits(h, 0, 63, &bits), 0);
    tv_clear_below(h, 70);   /* every word: the start vector */
    EXPECT_EQ(*h, tv_start_vec());
    /* A full vector's whole range fits the buffer. */
    tv_slot *u = tv_new();
    for (int b = 0; b < 70; b++)
        tv_set_bit(u, b);
    EXPECT_EQ(tv_range_bits(u, 0, 69, &bits), 70);
    EXPECT_EQ(bits[69], 69);
}

TEST(TypeVec, UniversalAndRanges)
{
    setup();
    tv_slot *u = tv_new_universal();
    tv_set_bit(u, 7);
    EXPECT_EQ(*u, tv_universal_vec());
    tv_clear_bit(u, 7);
    EXPECT_NE(*u, tv_universal_vec());
    EXPECT_EQ(tv_word(u, 0), ~(1u << 7));
    tv_slot *h = tv_new();
    tv_set_range(h, -1);
    EXPECT_EQ(tv_word(h, 1), 0xFFu);   /* 40 first-class bits */
    tv_slot *v = tv_new();
    tv_set_range(v, -3);
    EXPECT_TRUE(tv_has_type(v, -3, false));
    EXPECT_FALSE(tv_outside_range(v, -3));
    tv_set_bit(v, 0);
    EXPECT_TRUE(tv_outside_range(v, -3));
    /* With inference off a new handle holds an all-ones start vector. */
    setup(false);
    tv_slot *s = tv_new();
    EXPECT_EQ(*s, tv_start_vec());
    EXPECT_NE(*s, tv_universal_vec());
    EXPECT_FALSE(tv_is_empty(s));
}

TEST(TypeVec, TableGrowsAndFindsEveryVector)
{
    setup();
    long b0 = tv_buckets();
    EXPECT_EQ(b0, 1024);   /* 8 x 70 bits rounded up to a power of two */
    std::vector<type_vec *> made;
    for (int i = 0; i < 70; i++)
        for (int j = i + 1; j < 70; j++) {
            tv_slot *h = tv_new();
            tv_set_bit(h, i);
            tv_set_bit(h, j);
            made.push_back(*h);
        }
    EXPECT_GT(tv_buckets(), b0);
    size_t k = 0;
    for (int i = 0; i < 70; i++)
        for (int j = i + 1; j < 70; j++) {
            tv_slot *h = tv_new();
            tv_set_bit(h, j);
            tv_set_bit(h, i);
            EXPECT_EQ(*h, made[k++]);
        }
}

} // namespace
