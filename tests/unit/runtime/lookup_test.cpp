/*
 * Record constructors made at run time, lookup of variables and keyword
 * csets by name, and the dereferencing of returned variables.
 */
#include <gtest/gtest.h>

#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// Checks the runtime's by-name lookups against state laid out by hand, so the address a result
// should point to is known beforehand. vm_setup runs before each test; a test then fills
// descriptors, a procedure block or a frame, calls the routine, and compares the returned code as
// well as the descriptor it filled in. The variable and mask tests store their own data in the
// shared curpstate and roottstate, and take it out again before they end.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

TEST_F(Lookup, DynamicRecordsAreMadeOnce)
{
    descrip name = S("point"), f1[] = {S("x"), S("y")}, f2[] = {S("x"), S("z")};
    struct b_proc *a = dynrecord(&name, f1, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title, T_Proc);
    EXPECT_EQ(a->nparam, 2);
    EXPECT_EQ(a->ndynam, -2) << "marked as a record constructor";
    EXPECT_EQ(a->fstatic, 1);
    EXPECT_EQ(a->blksize, word(ProcSize(2)));
    EXPECT_EQ(Txt(a->pname), "point");
    EXPECT_EQ(StrLoc(a->pname)[5], '\0');
    EXPECT_NE(StrLoc(a->pname), StrLoc(name)) << "the names are copies";
    EXPECT_EQ(Txt(a->lnames[1]), "y");

    // A second array with equal names must find the same block, so the match cannot go by the
    // address of the array.
    descrip same[] = {S("x"), S("y")};
    EXPECT_EQ(dynrecord(&name, same, 2), a);
    // f2 differs from f1 in its last field name alone, so a comparison that stopped early would
    // hand back a.
    struct b_proc *b = dynrecord(&name, f2, 2);
    EXPECT_NE(b, a);
    EXPECT_EQ(dynrecord(&name, f2, 2), b);
    // The old name is a prefix of this one; a comparison that ignored the lengths could take the
    // two for one.
    descrip other = S("pointx");
    EXPECT_NE(dynrecord(&other, f1, 2), a);
    EXPECT_EQ(dynrecord(&name, f1, -1), nullptr);

    /* Far more fields than the cache was made for. */
    std::vector<descrip> many(40, S("f"));
    struct b_proc *c = dynrecord(&name, many.data(), 40);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dynrecord(&name, many.data(), 40), c);
    descrip none = S("empty");
    struct b_proc *e = dynrecord(&none, nullptr, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nparam, 0);
}

TEST_F(Lookup, KeywordCsets)
{
    descrip d;
    EXPECT_EQ(cset_keyword_lookup("&digits", &d), -7);
    EXPECT_EQ(BlkLoc(d), (union block *)&k_digits);
    EXPECT_EQ(cset_keyword_lookup("&letters", &d), -7);
    EXPECT_EQ(BlkLoc(d)->cset.size, 52);
    // A cset word covers 32 codes, so word 2 starts at 64: A is 65, bit 1, and Z is 90, bit 26,
    // which gives 0x07fffffe. Word 3 starts at 96 and gives the same pattern.
    EXPECT_EQ(BlkLoc(d)->cset.bits[2], 0x07fffffeu);   /* A-Z */
    EXPECT_EQ(BlkLoc(d)->cset.bits[3], 0x07fffffeu);   /* a-z */
    EXPECT_EQ(cset_keyword_lookup("&cset", &d), -7);
    EXPECT_EQ(BlkLoc(d)->cset.bits[7], 0xffffffffu);
    EXPECT_EQ(cset_keyword_lookup("digits", &d), -5);
    EXPECT_EQ(cset_keyword_lookup("&digit", &d), -5);
    EXPECT_EQ(cset_keyword_lookup("&pos", &d), -5);
}

/*
 * Inside a procedure p(x) with a local y and a static z, and globals x and
 * g: the argument shadows the global of the same name.
 */
TEST_F(Lookup, VariablesByName)
{
    static struct b_proc *proc = (struct b_proc *)calloc(1, ProcSize(3));
    proc->title = T_Proc;
    proc->nparam = 1;
    proc->ndynam = 1;
    proc->nstatic = 1;
    // Statics are counted from this index, so z, the procedure's first static, belongs in
    // statics[1] and not in statics[0].
    proc->fstatic = 1;
    proc->pname = S("p");
    proc->lnames[0] = S("x");
    proc->lnames[1] = S("y");
    proc->lnames[2] = S("z");

    static descrip globals[2], gnames[2], statics[2];
    gnames[0] = S("x");
    gnames[1] = S("g");
    curpstate->globals = globals;
    curpstate->eglobals = curpstate->gnames = gnames;
    curpstate->egnames = gnames + 2;
    curpstate->statics = statics;
    curpstate->estatics = statics + 2;

    // Slot 0 holds the procedure itself, so the first argument, x, is args[1].
    static descrip args[2];
    MakeDesc(D_Proc, (union block *)proc, &args[0]);
    // Nine words come before the locals and a descriptor takes two, so y starts at frame + 9.
    static word frame[9 + 2 * 1] = {};
    struct b_coexpr ce {};
    ce.pfp = (struct proc_frame *)frame;
    roottstate.c = &ce;
    roottstate.glbl_argp = args;

    descrip v;
    // The code tells the kind of variable: 2 argument, 3 local, 1 static, 0 global.
    EXPECT_EQ(find_variable("x", &v), 2);
    EXPECT_EQ(v.dword, D_Var);
    EXPECT_EQ(v.vword.descptr, &args[1]);
    EXPECT_EQ(find_variable("y", &v), 3);
    EXPECT_EQ(v.vword.descptr, (dptr)(frame + 9));
    EXPECT_EQ(find_variable("z", &v), 1);
    EXPECT_EQ(v.vword.descptr, &statics[1]);
    EXPECT_EQ(find_variable("g", &v), 0);
    EXPECT_EQ(v.vword.descptr, &globals[1]);
    EXPECT_EQ(find_variable("nope", &v), -5);

    EXPECT_EQ(find_variable("&progname", &v), -7);
    EXPECT_EQ(v.dword, D_Kywdstr);
    EXPECT_EQ(v.vword.descptr, &curpstate->k_progname);
    EXPECT_EQ(find_variable("&dump", &v), -7);
    EXPECT_EQ(v.dword, D_Kywdint);
    EXPECT_EQ(v.vword.descptr, &k_dump);
    EXPECT_EQ(find_variable("&eventvalue", &v), -7);
    EXPECT_EQ(v.dword, D_Var);
    EXPECT_EQ(find_variable("&line", &v), -5);

    /* Outside any procedure only the globals are visible. */
    roottstate.c = nullptr;
    // With the argument out of reach, the same name now falls through to the global it hid.
    EXPECT_EQ(find_variable("x", &v), 0);
    EXPECT_EQ(find_variable("y", &v), -5);

    roottstate.glbl_argp = nullptr;
    curpstate->globals = curpstate->eglobals = curpstate->gnames = curpstate->egnames = nullptr;
    curpstate->statics = curpstate->estatics = nullptr;
}

/* The value mask: a table from one-character event codes to the sets of
   values for which those events are reported. */
TEST_F(Lookup, ValueMask)
{
    static char codeE[] = "E", codeF[] = "F";
    descrip wanted = make_hash_of(T_Set, {I(3), S("x")});
    descrip mask = make_hash_of(T_Table, {S(codeE, 1), S(codeF, 1)});
    /* 'E' maps to the set, 'F' to a value that is not a set. */
    descrip e = S(codeE, 1);
    int found;
    // hash_find returns the address of the link to the element, so one dereference gives the
    // element itself and its value can be replaced in place.
    union block *te = *hash_find(BlkLoc(mask), &e, hash_value(&e), &found);
    ASSERT_EQ(found, 1);
    te->telem.tval = wanted;
    descrip three = I(3), four = I(4), x = S("x");
    curpstate->valuemask = mask;
    EXPECT_EQ(in_value_mask(curpstate, 'E', &three), -7);
    EXPECT_EQ(in_value_mask(curpstate, 'E', &x), -7);
    EXPECT_EQ(in_value_mask(curpstate, 'E', &four), -5);
    EXPECT_EQ(in_value_mask(curpstate, 'G', &four), -7) << "a code without an entry is always reported";
    EXPECT_EQ(in_value_mask(curpstate, 'F', &three), -8);
    curpstate->valuemask = nulldesc;
    EXPECT_EQ(in_value_mask(curpstate, 'E', &three), -8);
}

TEST_F(Lookup, ReturnedVariablesOfAVanishingFrame)
{
    word frame[8] = {};
    dptr local = (dptr)(frame + 2);
    *local = I(42);
    descrip v, outside = I(1), w;
    MakeVarDesc(local, &v);
    MakeVarDesc(&outside, &w);
    // The two bounds enclose words 0 to 7 and local fills words 2 and 3, so v points inside and is
    // replaced by the 42 it names.
    retderef(&v, frame, frame + 8);
    EXPECT_EQ(v.dword, D_Integer);
    EXPECT_EQ(IntVal(v), 42);
    retderef(&w, frame, frame + 8);
    EXPECT_EQ(w.dword, D_Var) << "a variable outside the frame stays a variable";
    retderef(&v, frame, frame + 8);
    EXPECT_EQ(IntVal(v), 42) << "a value is left alone";
}

}  // namespace
