/*
 * Hash numbers, the segmented hash tables (growth, shrinking, copies), the
 * iteration that must survive growth, and the sort order's consistency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/builtins/fsort.h"
#include "runtime/hash.h"
#include "runtime/builtin.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

class Hash : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

descrip Big(const char *text)
{
    descrip s = S(text), d;
    EXPECT_EQ(cnv_int_0(&s, &d), 1);
    return d;
}

TEST_F(Hash, StringsAndNumbers)
{
    EXPECT_EQ(hash_value(&emptystr), 0u);
    descrip a = S("a"), abc = S("abc");
    EXPECT_EQ(hash_value(&a), 0xFFFFFFFFFFFFFF9Full);
    EXPECT_EQ(hash_value(&abc), 0x1F0000000187B6EEull);
    descrip hi = S("\xe9");
    EXPECT_EQ(hash_value(&hi), uword(23)) << "bytes enter sign-extended: -(-23)";

    /* Beyond 20 characters only the first ten, the last ten and the length
       count. */
    std::string s1 = "0123456789abcdefghij0123456789", s2 = s1, s3 = s1 + "x";
    s2[12] = 'Z';
    descrip d1 = S(s1.c_str()), d2 = S(s2.c_str()), d3 = S(s3.c_str());
    EXPECT_EQ(hash_value(&d1), hash_value(&d2));
    EXPECT_NE(hash_value(&d1), hash_value(&d3));

    const struct { descrip v; uword h; } cases[] = {
        {I(1), 12},
        {I(10), 129},
        {I(-1), (uword(0) - 13255) >> 10},       /* the product wraps, the shift is logical */
        {R(1.0), 1129},
        {R(-1.0), uword(0) - 1129},
        {R(NAN), uword(1) << 63},
        {R(-1e300), uword(1) << 63},
        {R(1e300), uword(1) << 63},
        {R(1e16), uword(1e16 * 1129.2758620689656)},   /* at or above 2^63: unsigned */
        {Big("18446744073709551616"), (uword(2) << 16) ^ (uword(1) << 8)},   /* 2^64: digits 1 0 0 */
        {nulldesc, 0},
    };
    for (const auto &c : cases) {
        descrip v = c.v;
        EXPECT_EQ(hash_value(&v), c.h) << "case hash " << c.h;
    }

    descrip cs, s = S("a");
    ASSERT_EQ(cnv_cset_0(&s, &cs), 1);
    EXPECT_EQ(hash_value(&cs), 602573u);   /* ((2 * 37) * 37 * 37) * 37 mod 1048583 */
}

/* Structures hash by serial number, arithmetically shifted: internal lists
   have negative serials. */
TEST_F(Hash, Structures)
{
    descrip l1, l2;
    MakeDesc(D_List, (union block *)alclist(0, 4), &l1);
    MakeDesc(D_List, (union block *)alclist(-1, 4), &l2);
    word id1 = BlkLoc(l1)->list.id, id2 = BlkLoc(l2)->list.id;
    ASSERT_LT(id2, 0);
    EXPECT_EQ(hash_value(&l1), uword((id1 * 13255) >> 10));
    EXPECT_EQ(hash_value(&l2), uword((id2 * 13255) >> 10));
    EXPECT_GT(hash_value(&l2), uword(1) << 63);
}

/* Element values of a set in the order a walk of its chains gives. */
std::vector<word> chain_order(dptr s)
{
    std::vector<word> v;
    struct hash_walk w;
    for (union block *e = hash_walk_first(BlkLoc(*s), &w); e; e = hash_walk_next(BlkLoc(*s), &w, e))
        v.push_back(IntVal(e->selem.setmem));
    return v;
}

/* Every chain sorted by hash number and every element in the slot its hash
   number names: the invariant growth, shrinking and copies must keep. */
void expect_well_formed(dptr s)
{
    union block *h = BlkLoc(*s);
    word n = 0, slots = 0;
    for (int i = 0; i < HSegs && h->set.hdir[i]; i++) {
        for (word j = 0; j < hash_seg_size(i); j++, slots++) {
            uword last = 0;
            for (union block *e = h->set.hdir[i]->slots.hslots[j]; !hash_chain_end(e); e = e->selem.clink) {
                EXPECT_GE(e->selem.hashnum, last);
                last = e->selem.hashnum;
                EXPECT_EQ(e->selem.hashnum & uword(h->set.mask), uword(slots)) << "element in the wrong slot";
                n++;
            }
        }
    }
    EXPECT_EQ(slots, h->set.mask + 1);
    EXPECT_EQ(n, h->set.size);
}

descrip int_set(word from, word to)
{
    descrip s;
    MakeDesc(D_Set, make_hash(T_Set, 0, 0), &s);
    for (word i = from; i <= to; i++) {
        descrip v = I(i);
        EXPECT_EQ(set_insert_member(&s, &v), 0);
    }
    return s;
}

TEST_F(Hash, GrowthShrinkAndCopy)
{
    descrip s = int_set(1, 80);
    EXPECT_EQ(BlkLoc(s)->set.mask, 15);
    descrip v = I(81);
    set_insert_member(&s, &v);
    EXPECT_EQ(BlkLoc(s)->set.mask, 31) << "the 81st member doubles the slots";
    EXPECT_NE(BlkLoc(s)->set.hdir[1], nullptr);
    for (word i = 82; i <= 2000; i++) {
        v = I(i);
        set_insert_member(&s, &v);
    }
    expect_well_formed(&s);
    for (word i = 1; i <= 2000; i++) {
        v = I(i);
        int found;
        hash_find(BlkLoc(s), &v, hash_value(&v), &found);
        ASSERT_EQ(found, 1) << i;
    }
    v = I(2001);
    int found;
    hash_find(BlkLoc(s), &v, hash_value(&v), &found);
    EXPECT_EQ(found, 0);

    /* A copy keeps the order; a sparse one shrinks to the fewest slots that
       are not more than its elements, merging the chains in order. */
    descrip c;
    ASSERT_EQ(copy_set_0(&s, &c, 2000), Succeeded);
    EXPECT_EQ(chain_order(&c), chain_order(&s));
    expect_well_formed(&c);

    descrip sparse;
    MakeDesc(D_Set, make_hash(T_Set, 64, 0), &sparse);
    EXPECT_EQ(BlkLoc(sparse)->set.mask, 63);
    for (word i = 1; i <= 10; i++) {
        v = I(i * 7);
        set_insert_member(&sparse, &v);
    }
    ASSERT_EQ(copy_set_0(&sparse, &c, 10), Succeeded);
    EXPECT_EQ(BlkLoc(c)->set.mask, 15);
    EXPECT_EQ(BlkLoc(c)->set.hdir[1], nullptr);
    expect_well_formed(&c);
    std::vector<word> a = chain_order(&c), b = chain_order(&sparse);
    EXPECT_EQ(std::multiset<word>(a.begin(), a.end()), std::multiset<word>(b.begin(), b.end()));
}

/* A table's chains end at its header, so an absent key in an empty table
   is found at the slot itself. */
TEST_F(Hash, TableChainsEndAtTheHeader)
{
    descrip t;
    MakeDesc(D_Table, make_hash(T_Table, 0, 0), &t);
    descrip k = S("k");
    int found = 1;
    union block **link = hash_find(BlkLoc(t), &k, hash_value(&k), &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(*link, BlkLoc(t));
    descrip pairs[] = {S("k"), I(1), S("j"), I(2), S("k"), I(3)};
    ASSERT_EQ(table_insert_pairs(&t, 6, pairs), 0);
    EXPECT_EQ(BlkLoc(t)->table.size, 2);
    link = hash_find(BlkLoc(t), &k, hash_value(&k), &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(IntVal((*link)->telem.tval), 3) << "a repeated key takes the later value";
}

/* Values that all hash alike (co-expressions, files) share one chain. */
TEST_F(Hash, EqualHashNumbersKeepInsertionOrder)
{
    descrip s;
    MakeDesc(D_Set, make_hash(T_Set, 0, 0), &s);
    static b_file files[5];
    for (int i = 0; i < 5; i++) {
        files[i].title = T_File;
        descrip f;
        MakeDesc(D_File, (union block *)&files[i], &f);
        EXPECT_EQ(hash_value(&f), 5u);
        set_insert_member(&s, &f);
        set_insert_member(&s, &f);
    }
    EXPECT_EQ(BlkLoc(s)->set.size, 5);
    union block *e = BlkLoc(s)->set.hdir[0]->slots.hslots[5];
    for (int i = 0; i < 5; i++, e = e->selem.clink)
        EXPECT_EQ(BlkLoc(e->selem.setmem), (union block *)&files[i]);
}

/* The largest table does not grow further; insertion still works. */
TEST_F(Hash, AllEighteenSegments)
{
    descrip s;
    MakeDesc(D_Set, make_hash(T_Set, word(1) << 21, 0), &s);
    EXPECT_EQ(BlkLoc(s)->set.mask, (word(1) << 21) - 1);
    EXPECT_NE(BlkLoc(s)->set.hdir[HSegs - 1], nullptr);
    hash_grow(BlkLoc(s));
    EXPECT_EQ(BlkLoc(s)->set.mask, (word(1) << 21) - 1);
    descrip v = I(12345);
    EXPECT_EQ(set_insert_member(&s, &v), 0);
    int found;
    hash_find(BlkLoc(s), &v, hash_value(&v), &found);
    EXPECT_EQ(found, 1);
}

/*
 * The iteration produces every element that was there at the start exactly
 * once, however often the set grows or loses other members between steps:
 * a randomised run over many interleavings, since the faults hide in the
 * split bookkeeping of particular positions.
 */
TEST_F(Hash, IterationSurvivesGrowthAndDeletion)
{
    std::mt19937_64 rng(42);
    for (int round = 0; round < 60; round++) {
        word n0 = word(rng() % 300) + 1;
        descrip s = int_set(1, n0);
        std::set<word> original;
        for (word i = 1; i <= n0; i++)
            original.insert(i);
        std::map<word, int> produced;
        std::set<word> deleted;
        word next_new = 100000;
        int bursts = 0;
        struct hash_iter it;
        union block *e = hash_first(BlkLoc(s), &it);
        while (e != nullptr) {
            word m = IntVal(e->selem.setmem);
            produced[m]++;
            /* Sometimes add a burst that doubles the set once or twice,
               sometimes delete the current or another member. */
            unsigned r = unsigned(rng() % 16);
            if (r == 0 && bursts < 3) {
                bursts++;
                word burst = BlkLoc(s)->set.size * (1 + word(rng() % 4));
                for (word k = 0; k < burst; k++) {
                    descrip v = I(next_new++);
                    set_insert_member(&s, &v);
                }
            } else if (r == 1) {
                word victim = word(rng() % uint64_t(n0)) + 1;
                if (victim != m && !produced.count(victim) && !deleted.count(victim)) {
                    descrip v = I(victim);
                    int found;
                    union block **link = hash_find(BlkLoc(s), &v, hash_value(&v), &found);
                    if (found) {
                        *link = (*link)->selem.clink;
                        BlkLoc(s)->set.size--;
                        deleted.insert(victim);
                    }
                }
            }
            e = hash_next(BlkLoc(s), &it, e);
        }
        for (word i : original) {
            if (deleted.count(i))
                EXPECT_EQ(produced.count(i), 0u) << "a member deleted before its turn came";
            else
                EXPECT_EQ(produced[i], 1) << "round " << round << " member " << i;
        }
        for (auto &p : produced)
            EXPECT_EQ(p.second, 1) << "produced twice: " << p.first;
        expect_well_formed(&s);
    }
}

/* Without growth the iteration goes by segment, slot and chain. */
TEST_F(Hash, IterationOrder)
{
    descrip s = int_set(1, 10);
    std::vector<word> order;
    struct hash_iter it;
    for (union block *e = hash_first(BlkLoc(s), &it); e; e = hash_next(BlkLoc(s), &it, e))
        order.push_back(IntVal(e->selem.setmem));
    /* (i * 13255) >> 10 mod 16 for i = 1 .. 10 is 12 9 6 3 0 13 10 7 4 1. */
    EXPECT_EQ(order, (std::vector<word>{5, 10, 4, 9, 3, 8, 2, 7, 1, 6}));
}

/*
 * sort_order must be a strict weak ordering over every pair and triple of
 * values, the awkward numbers included, or a sort may misplace elements.
 */
TEST_F(Hash, SortOrderIsAStrictWeakOrdering)
{
    std::string huge = "1" + std::string(400, '0');     /* beyond the range of a double */
    descrip two53 = I(word(1) << 53), two53p1 = I((word(1) << 53) + 1);
    std::vector<descrip> v = {
        R(NAN), R(-NAN), R(HUGE_VAL), R(HUGE_VAL), R(-HUGE_VAL), R(-1e308), R(1e308),
        two53, two53p1, R(9007199254740992.0), R(9007199254740994.0),
        I(INT64_MAX), I(INT64_MIN), R(9223372036854775808.0), R(-9223372036854775808.0),
        Big("9223372036854775808"), Big("18446744073709551617"), Big("-18446744073709551616"),
        R(18446744073709551616.0), R(-18446744073709551616.0),
        Big(huge.c_str()), Big(("-" + huge).c_str()),
        I(0), R(0.0), R(-0.0), R(0.5), R(-0.5), I(1), I(-1), R(2.0), I(2),
        S("a"), emptystr, nulldesc,
    };
    auto cmp = [&](size_t i, size_t j) { return sort_order(&v[i], &v[j]); };
    size_t n = v.size();
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(cmp(i, i), 0) << i;
        for (size_t j = 0; j < n; j++) {
            EXPECT_EQ(cmp(i, j), -cmp(j, i)) << i << " " << j;
            for (size_t k = 0; k < n; k++) {
                if (cmp(i, j) < 0 && cmp(j, k) < 0) {
                    EXPECT_LT(cmp(i, k), 0) << i << " " << j << " " << k;
                }
                if (cmp(i, j) == 0 && cmp(j, k) == 0) {
                    EXPECT_EQ(cmp(i, k), 0) << i << " " << j << " " << k;
                }
            }
        }
    }
    /* The order itself where the plain comparison already had one. */
    descrip one = I(1), half = R(1.5), two = I(2), tworeal = R(2.0), nan = R(NAN), minf = R(-HUGE_VAL);
    EXPECT_EQ(sort_order(&one, &half), -1);
    EXPECT_EQ(sort_order(&half, &two), -1);
    EXPECT_EQ(sort_order(&two, &tworeal), 0);
    EXPECT_EQ(sort_order(&nan, &minf), -1) << "a NaN sorts before every number";
    EXPECT_EQ(sort_order(&two53, &v[9]), 0);
    EXPECT_EQ(sort_order(&two53p1, &v[9]), 1) << "exact, not after rounding to a double";
}

}  // namespace
