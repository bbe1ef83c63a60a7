/*
 * Assignment through variables into packed arrays, which no program can
 * reach yet without the array builtin: a number of the array's kind stays
 * packed, a value that converts is stored converted, anything else turns
 * the list into an ordinary one, and a variable made before the list
 * changed shape can only ever store inside the list it now is.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/ops/opassign.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

class PackedAssign : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

descrip int_array_list(std::vector<word> v)
{
    struct b_intarray *a = alcintarray(word(v.size()));
    for (size_t k = 0; k < v.size(); k++)
        a->a[k] = v[k];
    descrip d;
    MakeDesc(D_List, reinterpret_cast<union block *>(alclisthdr(word(v.size()), reinterpret_cast<union block *>(a))), &d);
    return d;
}

descrip real_array_list(std::vector<double> v)
{
    struct b_realarray *a = alcrealarray(word(v.size()));
    for (size_t k = 0; k < v.size(); k++)
        a->a[k] = v[k];
    descrip d;
    MakeDesc(D_List, reinterpret_cast<union block *>(alclisthdr(word(v.size()), reinterpret_cast<union block *>(a))), &d);
    return d;
}

/* The variable a subscript l[p] makes. */
descrip element(descrip l, word p)
{
    descrip v;
    EXPECT_EQ(list_element_var(&BlkLoc(l)->list, p, &v), 1);
    return v;
}

bool packed(descrip l) { return BlkLoc(l)->list.listtail == nullptr; }

/* Element p of the list as a descriptor. */
descrip at(descrip l, word p)
{
    descrip v = element(l, p), d;
    deref(&v, &d);
    return d;
}

TEST_F(PackedAssign, NumbersOfTheArraysKindStayPacked)
{
    descrip l = int_array_list({10, 20, 30});
    descrip v = element(l, 2), x = I(5);
    ASSERT_EQ(general_assign(&v, &x), A_Continue);
    EXPECT_TRUE(packed(l));
    EXPECT_EQ(BlkLoc(l)->list.listhead->intarray.a[1], 5);

    descrip r = real_array_list({1.5, 2.5});
    descrip w = element(r, 1), y = R(-4.25);
    ASSERT_EQ(general_assign(&w, &y), A_Continue);
    EXPECT_TRUE(packed(r));
    EXPECT_EQ(BlkLoc(r)->list.listhead->realarray.a[0], -4.25);
}

TEST_F(PackedAssign, ValuesThatConvertAreStoredConverted)
{
    descrip l = int_array_list({10, 20, 30});
    descrip v = element(l, 3), s = S("7");
    ASSERT_EQ(general_assign(&v, &s), A_Continue);
    EXPECT_TRUE(packed(l));
    EXPECT_EQ(BlkLoc(l)->list.listhead->intarray.a[2], 7);

    descrip r = real_array_list({1.5, 2.5});
    descrip w = element(r, 2), i = I(3), t = S("0.5");
    ASSERT_EQ(general_assign(&w, &i), A_Continue);
    EXPECT_EQ(BlkLoc(r)->list.listhead->realarray.a[1], 3.0);
    ASSERT_EQ(general_assign(&w, &t), A_Continue);
    EXPECT_TRUE(packed(r));
    EXPECT_EQ(BlkLoc(r)->list.listhead->realarray.a[1], 0.5);
}

/* A string that is no number, and a real into an integer array, have no
   packed form: the list becomes ordinary and keeps every other element. */
TEST_F(PackedAssign, OtherValuesMakeTheListOrdinary)
{
    descrip l = int_array_list({10, 20, 30});
    descrip v = element(l, 2), s = S("x");
    ASSERT_EQ(general_assign(&v, &s), A_Continue);
    ASSERT_FALSE(packed(l));
    EXPECT_EQ(BlkLoc(l)->list.size, 3);
    EXPECT_EQ(Txt(at(l, 2)), "x");
    EXPECT_EQ(IntVal(at(l, 1)), 10);
    EXPECT_EQ(IntVal(at(l, 3)), 30);

    descrip m = int_array_list({1, 2});
    descrip w = element(m, 1), r = R(2.5);
    ASSERT_EQ(general_assign(&w, &r), A_Continue);
    ASSERT_FALSE(packed(m));
    EXPECT_EQ(at(m, 1).dword, D_Real);
    EXPECT_EQ(RealVal(at(m, 1)), 2.5);
    EXPECT_EQ(IntVal(at(m, 2)), 2);
}

/*
 * Variables made while the list was packed, used after it became ordinary
 * and changed length: an element the list still has is found by position;
 * one it no longer has fails the assignment and nothing is written.
 */
TEST_F(PackedAssign, VariablesIntoAReshapedListStayInside)
{
    descrip l = int_array_list({1, 2, 3});
    descrip first = element(l, 1), last = element(l, 3), s = S("x");
    ASSERT_EQ(general_assign(&first, &s), A_Continue);
    ASSERT_FALSE(packed(l));

    descrip zero = I(0);
    ASSERT_EQ(list_prepend(&l, &zero), 1);   /* [0, "x", 2, 3] */
    descrip nine = I(9);
    ASSERT_EQ(general_assign(&last, &nine), A_Continue);
    EXPECT_EQ(BlkLoc(l)->list.size, 4);
    EXPECT_EQ(IntVal(at(l, 3)), 9);
    EXPECT_EQ(IntVal(at(l, 4)), 3);

    descrip gone;
    ASSERT_EQ(list_take_back(&BlkLoc(l)->list, &gone), 1);
    ASSERT_EQ(list_take_back(&BlkLoc(l)->list, &gone), 1);   /* [0, "x"] */
    descrip seven = I(7);
    EXPECT_EQ(general_assign(&last, &seven), A_Resume);
    EXPECT_EQ(BlkLoc(l)->list.size, 2);
    EXPECT_EQ(IntVal(at(l, 1)), 0);
    EXPECT_EQ(Txt(at(l, 2)), "x");
}

/* A shared list is never stored into directly; the locked path stores the
   same values. */
TEST_F(PackedAssign, SharedListsTakeTheLockedPath)
{
    descrip l = int_array_list({1, 2, 3});
    BlkLoc(l)->list.flags = 1;
    descrip v = element(l, 2), x = I(42), s = S("43");
    ASSERT_EQ(general_assign(&v, &x), A_Continue);
    EXPECT_EQ(BlkLoc(l)->list.listhead->intarray.a[1], 42);
    ASSERT_EQ(general_assign(&v, &s), A_Continue);
    EXPECT_TRUE(packed(l));
    EXPECT_EQ(BlkLoc(l)->list.listhead->intarray.a[1], 43);
}

}  // namespace
