/*
 * Records whose constructor was made at run time: no program declares
 * them, so the field table has no row for them and a field reference must
 * find the field by its name, at whatever position the constructor has it.
 */
#include <gtest/gtest.h>

#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/builtin.h"
#include "runtime/lookup.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

class RunTimeRecord : public ::testing::Test {
protected:
    /* The program's field names: 0 "x", 1 "y", and -1 "w", a name no
       record of the program declares. */
    descrip names[3] = {S("x"), S("y"), S("w")};
    dptr saved_fnames = nullptr, saved_efnames = nullptr;
    descrip saved_error;
    int saved_started = 0;
    /* A procedure frame to run in: &error converts errors only there. */
    struct b_coexpr ce {};
    word frame[16] = {};
    struct b_coexpr *saved_ce = nullptr;

    void SetUp() override
    {
        vm_setup();
        saved_fnames = curpstate->fnames;
        saved_efnames = curpstate->efnames;
        saved_error = curpstate->k_error;
        curpstate->fnames = names;
        curpstate->efnames = names + 3;
        saved_started = started_flag;
        started_flag = 1;
        ce.title = T_Coexpr;
        ce.pfp = reinterpret_cast<struct proc_frame *>(frame);
        saved_ce = roottstate.c;
        roottstate.c = &ce;
        MakeInt(-1, &curpstate->k_error);
    }
    void TearDown() override
    {
        curpstate->fnames = saved_fnames;
        curpstate->efnames = saved_efnames;
        curpstate->k_error = saved_error;
        started_flag = saved_started;
        roottstate.c = saved_ce;
    }

    /* r.f as the interpreter calls it: the result slot, r, the number. */
    int field(const descrip &r, word f, descrip *result)
    {
        descrip v[3] = {nulldesc, r, I(f)};
        int rc = operator_field(v);
        *result = v[0];
        return rc;
    }
};

TEST_F(RunTimeRecord, FieldsAreFoundByName)
{
    descrip name = S("pt"), fields[] = {S("y"), S("w"), S("x")};
    struct b_proc *c = dynrecord(&name, fields, 3);
    ASSERT_NE(c, nullptr);

    descrip v[3];
    MakeDesc(D_Proc, (union block *)c, &v[0]);
    v[1] = I(10);
    v[2] = I(20);
    ASSERT_EQ(mkrec(2, v), A_Continue);
    ASSERT_EQ(v[0].dword, D_Record);
    descrip rec = v[0];
    struct b_record *rp = &BlkLoc(rec)->record;
    EXPECT_EQ(rp->fields[2].dword, D_Null) << "a missing value leaves the field null";

    descrip r;
    ASSERT_EQ(field(rec, 0, &r), A_Continue);
    EXPECT_EQ(r.dword, D_Var | (offsetof(b_record, fields) / 8 + 4)) << "x is the third field";
    EXPECT_EQ(BlkLoc(r), BlkLoc(rec));
    ASSERT_EQ(field(rec, 1, &r), A_Continue);
    EXPECT_EQ(r.dword, D_Var | (offsetof(b_record, fields) / 8));
    ASSERT_EQ(field(rec, -1, &r), A_Continue) << "a name no declared record has";
    EXPECT_EQ(r.dword, D_Var | (offsetof(b_record, fields) / 8 + 2));

    descrip other = S("pq"), two[] = {S("x"), S("z")};
    struct b_proc *c2 = dynrecord(&other, two, 2);
    MakeDesc(D_Proc, (union block *)c2, &v[0]);
    ASSERT_EQ(mkrec(0, v), A_Continue);
    EXPECT_EQ(field(v[0], 1, &r), A_Resume);
    EXPECT_EQ(get_curtstate()->k_errornumber, 207) << "pq has no field y";
    EXPECT_EQ(field(I(3), 0, &r), A_Resume);
    EXPECT_EQ(get_curtstate()->k_errornumber, 107);
}

}  // namespace
