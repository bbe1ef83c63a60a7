/*
 * Lists at the level of their blocks: how element blocks are sized and
 * chained as a list grows at either end, the circular run inside a block,
 * and the packed-array conversions and sections, none of which a program
 * can see directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// Builds lists straight from the allocators, works on them with the runtime's list functions and
// then inspects the blocks. vm_setup runs before each test. new_list, int_array_list and
// real_array_list make the two kinds of list, one with descriptors in element blocks and one with
// a single packed array, and L wraps a header in a descriptor. block_slots reports how the
// elements are spread over blocks, while ints reports the values whatever the layout.
class Lists : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

descrip L(struct b_list *lp)
{
    descrip d;
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &d);
    return d;
}

/* The slot counts of a list's blocks, first to last. */
std::vector<word> block_slots(const descrip &l)
{
    std::vector<word> v;
    struct b_list *lp = &BlkLoc(l)->list;
    // The chain doesn't end in a null pointer but in a block with another title, so the title is
    // the loop's stop test. A packed list has no element blocks and gives an empty vector.
    for (union block *b = lp->listhead; b->title == T_Lelem; b = b->lelem.listnext)
        v.push_back(b->lelem.nslots);
    return v;
}

/* The integers of a list in order, through cpslots. */
std::vector<word> ints(descrip l)
{
    word n = BlkLoc(l)->list.size;
    // One spare element keeps the buffer non-empty for a list of size 0. The range given to
    // cpslots counts from 1 and excludes its end, so 1 to n + 1 is the whole list.
    std::vector<descrip> d(size_t(n) + 1);
    cpslots(&l, d.data(), 1, n + 1);
    std::vector<word> v;
    // -999 marks an element that isn't a plain integer, so a wrong type shows up as a wrong value.
    for (word k = 0; k < n; k++)
        v.push_back(d[size_t(k)].dword == D_Integer ? IntVal(d[size_t(k)]) : -999);
    return v;
}

// Holds 1 to n in one block, written straight into its slots, so n must not exceed slots. With n
// equal to slots the block is full and the next put needs a new one.
descrip new_list(word n, word slots)
{
    struct b_list *lp = alclist(n, slots);
    for (word k = 0; k < n; k++)
        MakeInt(k + 1, &lp->listhead->lelem.lslots[k]);
    return L(lp);
}

/* argv for a builtin: result slot, then the arguments. */
int call_put(std::vector<descrip> args, int (*fn)(int, dptr))
{
    // The count passed on leaves out the result slot. args is a copy, so the result is lost to the
    // caller, while changes to the list itself are seen through its shared block.
    args.insert(args.begin(), nulldesc);
    return fn(int(args.size()) - 1, args.data());
}

TEST_F(Lists, NewBlocksAreHalfTheSizeAndAtLeastEight)
{
    descrip l = new_list(5, 5);
    descrip v = I(6);
    c_put(&l, &v);
    // Half of 5 is below the minimum, so the new block gets 8 slots; for the list of 100 below,
    // half is 50 and is used as it is.
    EXPECT_EQ(block_slots(l), (std::vector<word>{5, 8}));

    descrip big = new_list(100, 100);
    c_put(&big, &v);
    EXPECT_EQ(block_slots(big), (std::vector<word>{100, 50}));

    /* A put of many values gets one block that holds them all. */
    descrip m = new_list(2, 2);
    std::vector<descrip> args = {m};
    for (int k = 0; k < 30; k++)
        args.push_back(I(k));
    ASSERT_EQ(call_put(args, Zput), A_Continue);
    EXPECT_EQ(block_slots(m), (std::vector<word>{2, 30}));

    /* push puts its new block in front, and the value in its last slot. */
    descrip p = new_list(3, 3);
    ASSERT_EQ(call_put({p, I(0)}, Zpush), A_Continue);
    EXPECT_EQ(block_slots(p), (std::vector<word>{8, 3}));
    // first is 7, the last of 8 slots, so later pushes can fill the block downwards.
    EXPECT_EQ(BlkLoc(p)->list.listhead->lelem.first, 7);
    EXPECT_EQ(ints(p), (std::vector<word>{0, 1, 2, 3}));
}

TEST_F(Lists, RotationWrapsInsideOneBlockWithoutAllocating)
{
    descrip l = L(alclist(0, 8));
    for (word k = 1; k <= 5; k++) {
        descrip v = I(k);
        c_put(&l, &v);
    }
    // The region's free pointer moves with any block allocation, so finding it unchanged shows
    // that the rotations allocated none.
    char *before = roottstate.blockregion->free;
    descrip x;
    for (int r = 0; r < 11; r++) {   /* 11 rotations: the run wraps the slot array */
        ASSERT_EQ(c_get(&BlkLoc(l)->list, &x), 1);
        c_put(&l, &x);
    }
    EXPECT_EQ(roottstate.blockregion->free, before);
    EXPECT_EQ(block_slots(l), (std::vector<word>{8}));
    // Five values return to their starting order after 5 rotations, so 11 have the effect of one:
    // 2 comes first and 1 last.
    EXPECT_EQ(ints(l), (std::vector<word>{2, 3, 4, 5, 1}));
    struct b_list *lp = &BlkLoc(l)->list;
    for (word p = 0; p < 5; p++) {
        // Positions count from 0 here, so p = 0 gives 2, p = 4 gives 1, and 5 is past the end and
        // returns 0.
        ASSERT_EQ(c_traverse(lp, &x, p), 1);
        EXPECT_EQ(IntVal(x), (p + 1) % 5 + 1);
    }
    EXPECT_EQ(c_traverse(lp, &x, 5), 0);
}

/* Emptied blocks stay linked until a removal at their end finds them
   empty; the last one is reused by the next put. */
TEST_F(Lists, EmptiedBlocksAreSkippedAndReused)
{
    descrip l = new_list(3, 3);
    for (word k = 4; k <= 12; k++) {
        descrip v = I(k);
        c_put(&l, &v);
    }
    // The first block is full with 1 to 3, the second takes 4 to 11, and 12 opens the third.
    ASSERT_EQ(block_slots(l), (std::vector<word>{3, 8, 8}));
    descrip x;
    for (int k = 0; k < 3; k++)
        c_get(&BlkLoc(l)->list, &x);
    EXPECT_EQ(block_slots(l), (std::vector<word>{3, 8, 8})) << "the empty first block stays";
    descrip var;
    // Position 1 has to pass over the empty first block to reach 4. The next c_get makes the same
    // move but also unlinks that block.
    ASSERT_TRUE(list_element_var(&BlkLoc(l)->list, 1, &var));
    deref(&var, &x);
    EXPECT_EQ(IntVal(x), 4);
    c_get(&BlkLoc(l)->list, &x);
    EXPECT_EQ(block_slots(l), (std::vector<word>{8, 8}));
    while (c_get(&BlkLoc(l)->list, &x)) {
    }
    EXPECT_EQ(BlkLoc(l)->list.size, 0);
    descrip v = I(99);
    c_put(&l, &v);
    EXPECT_EQ(block_slots(l), (std::vector<word>{8})) << "no new block while the last one has room";
    EXPECT_EQ(ints(l), (std::vector<word>{99}));
}

descrip int_array_list(std::vector<word> v)
{
    struct b_intarray *a = alcintarray(word(v.size()));
    for (size_t k = 0; k < v.size(); k++)
        a->a[k] = v[k];
    // A packed list is a header whose listhead is the array itself; no element block is involved.
    return L(alclisthdr(word(v.size()), reinterpret_cast<union block *>(a)));
}

descrip real_array_list(std::vector<double> v)
{
    struct b_realarray *a = alcrealarray(word(v.size()));
    for (size_t k = 0; k < v.size(); k++)
        a->a[k] = v[k];
    return L(alclisthdr(word(v.size()), reinterpret_cast<union block *>(a)));
}

TEST_F(Lists, CopiesAndSectionsOfPackedAndOrdinaryLists)
{
    descrip r = real_array_list({1.5, 2.5, 3.5, 4.5, 5.5});
    descrip d[3];
    // The range 2 to 5 excludes its end, so three elements are copied, as many as d holds. Each
    // packed double comes out as a full real descriptor.
    cpslots(&r, d, 2, 5);
    EXPECT_EQ(d[0].dword, D_Real);
    EXPECT_EQ(RealVal(d[0]), 2.5);
    EXPECT_EQ(RealVal(d[2]), 4.5);

    descrip ia = int_array_list({10, 20, 30, 40, 50});
    descrip s;
    ASSERT_EQ(intarray_section_0(&ia, &s, 2, 4), Succeeded);
    // A null listtail marks the section as packed too, and the array's listp must point to the new
    // header, not to that of the source.
    EXPECT_EQ(BlkLoc(s)->list.listtail, nullptr);
    EXPECT_EQ(BlkLoc(s)->list.size, 2);
    EXPECT_EQ(BlkLoc(s)->list.listhead->intarray.listp, BlkLoc(s));
    EXPECT_EQ(ints(s), (std::vector<word>{20, 30}));
    ASSERT_EQ(realarray_section_0(&r, &s, 3, 3), Succeeded);
    EXPECT_EQ(BlkLoc(s)->list.size, 0);

    /* copy_list gives descriptors in one ordinary block; an empty range
       gets room for 8. */
    ASSERT_EQ(copy_list_0(&ia, &s, 4, 6), Succeeded);
    EXPECT_EQ(ints(s), (std::vector<word>{40, 50}));
    EXPECT_EQ(block_slots(s), (std::vector<word>{2}));
    ASSERT_EQ(copy_list_0(&ia, &s, 3, 3), Succeeded);
    EXPECT_EQ(block_slots(s), (std::vector<word>{8}));
    EXPECT_EQ(BlkLoc(s)->list.size, 0);
}

TEST_F(Lists, PackingAndUnpacking)
{
    auto make = [](std::vector<descrip> v) {
        struct b_list *lp = alclist(word(v.size()), word(v.size()));
        for (size_t k = 0; k < v.size(); k++)
            lp->listhead->lelem.lslots[k] = v[k];
        return L(lp);
    };
    descrip out;
    descrip a = make({I(1), I(2), I(3)});
    list_to_array(&out, &a);
    // Packing makes a new list and leaves the source alone, so a can still be used as an ordinary
    // list further down.
    ASSERT_NE(BlkLoc(out), BlkLoc(a));
    EXPECT_EQ(BlkLoc(out)->list.listhead->title, T_Intarray);
    EXPECT_EQ(ints(out), (std::vector<word>{1, 2, 3}));

    descrip b = make({R(1.0), R(2.5)});
    list_to_array(&out, &b);
    EXPECT_EQ(BlkLoc(out)->list.listhead->title, T_Realarray);

    // 2^70 doesn't fit a machine word, so it becomes a large integer, which an integer array can't
    // hold.
    descrip text = S("1180591620717411303424"), big;
    ASSERT_TRUE(cnv_int(&text, &big));
    ASSERT_EQ(big.dword, D_Lrgint);
    // A mix of types, a string, a large integer or no elements at all rules out packing, and the
    // result is then the same list.
    for (descrip c : {make({I(1), R(2.5)}), make({S("a")}), make({I(1), big}), make({})}) {
        list_to_array(&out, &c);
        EXPECT_EQ(BlkLoc(out), BlkLoc(c));
    }

    /* Unpacking in place: same header, one block of descriptors. */
    EXPECT_EQ(array_to_list(&a), Succeeded) << "an ordinary list stays as it is";
    descrip p = int_array_list({7, 8, 9});
    // The header's address must survive unpacking, since other descriptors may refer to the list
    // through it.
    union block *hdr = BlkLoc(p);
    ASSERT_EQ(array_to_list(&p), Succeeded);
    EXPECT_EQ(BlkLoc(p), hdr);
    EXPECT_EQ(block_slots(p), (std::vector<word>{3}));
    EXPECT_EQ(ints(p), (std::vector<word>{7, 8, 9}));
    descrip notlist = I(3);
    EXPECT_EQ(array_to_list(&notlist), RunError);

    /* A 2 by 3 real array: two rows, each a packed list of three reals. */
    descrip m = real_array_list({1, 2, 3, 4, 5, 6});
    // The dimensions multiply to the 6 elements of the array. Position 1, counted from 0, is then
    // the second row, which starts with 4.0.
    struct b_intarray *dims = alcintarray(2);
    dims->a[0] = 2;
    dims->a[1] = 3;
    BlkLoc(m)->list.listhead->realarray.dims = reinterpret_cast<union block *>(dims);
    ASSERT_EQ(array_to_list(&m), Succeeded);
    EXPECT_EQ(BlkLoc(m)->list.size, 2);
    descrip row;
    ASSERT_EQ(c_traverse(&BlkLoc(m)->list, &row, 1), 1);
    ASSERT_EQ(row.dword, D_List);
    EXPECT_EQ(BlkLoc(row)->list.size, 3);
    EXPECT_EQ(BlkLoc(row)->list.listhead->title, T_Realarray);
    EXPECT_EQ(BlkLoc(row)->list.listhead->realarray.a[0], 4.0);
}

TEST_F(Lists, RealArraysFromListsAndDescriptors)
{
    struct b_list *lp = alclist(4, 4);
    lp->listhead->lelem.lslots[0] = I(1);
    lp->listhead->lelem.lslots[1] = R(2.5);
    lp->listhead->lelem.lslots[2] = S("3e1");
    lp->listhead->lelem.lslots[3] = I(4);
    descrip l = L(lp), out;
    // The range 1 to 4 counts from 0 and excludes its end, so the integer in slot 0 is left out.
    // The string "3e1" is converted to 30.0.
    ASSERT_EQ(list_to_realarray(&l, &out, 1, 4, 0), Succeeded);
    struct b_realarray *ra = &BlkLoc(out)->list.listhead->realarray;
    EXPECT_EQ(BlkLoc(out)->list.size, 3);
    EXPECT_EQ(ra->a[0], 2.5);
    EXPECT_EQ(ra->a[1], 30.0);
    EXPECT_EQ(ra->a[2], 4.0);

    // The source can also be a bare array of descriptors. With the range 0 to 1 the unconvertible
    // "x" isn't reached; with 0 to 2 it is, and the call fails and leaves error 102 pending.
    descrip vec[2] = {I(5), S("x")};
    EXPECT_EQ(list_to_realarray(vec, &out, 0, 1, 0), Succeeded);
    EXPECT_EQ(BlkLoc(out)->list.listhead->realarray.a[0], 5.0);
    EXPECT_EQ(list_to_realarray(vec, &out, 0, 2, 0), RunError);
    EXPECT_EQ(roottstate.pend_errnum, 102);
}

}  // namespace
