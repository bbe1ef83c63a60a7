/*
 * Names of variables: where a cell lies decides its name, and made names
 * (structure cells, substrings, table subscripts) come out whole.
 */
#include <gtest/gtest.h>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/interp.h"
#include "runtime/lists.h"
#include "runtime/traceback.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

/*
 * A program with globals zz and aa and one static, running procedure p(s, n)
 * with local t: the argument block, the frame and the co-expression are
 * laid out as invocation leaves them.
 */
class VarName : public ::testing::Test {
protected:
    descrip globals[2], gnames[2], statics[2];
    struct b_coexpr ce {};
    word stack[64] = {};
    struct b_proc *proc = nullptr;
    struct progstate saved {};
    struct b_coexpr *saved_c = nullptr;
    dptr saved_argp = nullptr;
    dptr argp = nullptr;
    struct proc_frame *pf = nullptr;

    void SetUp() override
    {
        vm_setup();
        saved = *curpstate;
        saved_c = roottstate.c;
        saved_argp = roottstate.glbl_argp;
        gnames[0] = S("zz");
        gnames[1] = S("aa");
        globals[0] = globals[1] = nulldesc;
        statics[0] = statics[1] = nulldesc;
        curpstate->globals = globals;
        curpstate->eglobals = globals + 2;
        curpstate->gnames = gnames;
        curpstate->egnames = gnames + 2;
        curpstate->statics = statics;
        curpstate->estatics = statics + 2;

        proc = static_cast<struct b_proc *>(calloc(1, ProcSize(4)));
        proc->title = T_Proc;
        proc->nparam = 2;
        proc->ndynam = 1;
        proc->nstatic = 1;
        proc->fstatic = 1;   /* p's static is the program's second */
        MakeStr(const_cast<char *>("p"), 1, &proc->pname);
        const char *names[] = {"s", "n", "t", "st"};
        for (int i = 0; i < 4; i++)
            MakeStr(const_cast<char *>(names[i]), word(strlen(names[i])), &proc->lnames[i]);

        argp = reinterpret_cast<dptr>(stack);
        MakeDesc(D_Proc, (union block *)proc, &argp[0]);
        argp[1] = S("hello");
        argp[2] = I(2);
        pf = reinterpret_cast<struct proc_frame *>(stack + 6);
        pf->nargs = 2;
        pf->locals[0] = nulldesc;
        ce.title = T_Coexpr;
        ce.pfp = pf;
        roottstate.c = &ce;
        roottstate.glbl_argp = argp;
    }
    void TearDown() override
    {
        *curpstate = saved;
        roottstate.c = saved_c;
        roottstate.glbl_argp = saved_argp;
        free(proc);
    }

    std::pair<int, std::string> name(descrip var)
    {
        descrip r;
        int code = get_name(&var, &r);
        return {code, code == -8 ? "" : Txt(r)};
    }
    descrip var_of(dptr cell)
    {
        descrip v;
        MakeVarDesc(cell, &v);
        return v;
    }
};

using Named = std::pair<int, std::string>;

TEST_F(VarName, PlainVariablesByWhereTheyLie)
{
    descrip elsewhere = nulldesc;
    EXPECT_EQ(name(var_of(&globals[1])), Named(0, "aa"));
    EXPECT_EQ(name(var_of(&statics[1])), Named(1, "st"));
    EXPECT_EQ(name(var_of(&argp[2])), Named(2, "n"));
    EXPECT_EQ(name(var_of(&pf->locals[0])), Named(3, "t"));
    EXPECT_EQ(name(var_of(&elsewhere)), Named(-5, "(temp)")) << "a cell of no current procedure";
    EXPECT_EQ(name(I(3)), Named(-5, "(non-variable)"));
    EXPECT_EQ(name(S("x")), Named(-5, "(non-variable)"));

    descrip kw;
    kw.dword = D_Kywdint;
    kw.vword.descptr = &curpstate->k_trace;
    EXPECT_EQ(name(kw), Named(-7, "&trace"));
    kw.dword = D_Kywdsubj;
    kw.vword.descptr = &roottstate.k_subject;
    EXPECT_EQ(name(kw), Named(-7, "&subject"));
}

/* The keyword builtin hands out the cells of other programs' states and
   &eventcount; a cell of no keyword is still an internal error. */
TEST_F(VarName, KeywordCellsOfEveryProgram)
{
    static struct progstate other {};
    struct progstate *next = rootpstate.next;
    rootpstate.next = &other;
    descrip kw;
    kw.dword = D_Kywdint;
    kw.vword.descptr = &other.k_error;
    EXPECT_EQ(name(kw), Named(-7, "&error"));
    kw.vword.descptr = &curpstate->eventcount;
    EXPECT_EQ(name(kw), Named(-7, "&eventcount"));
    kw.dword = D_Kywdevent;
    kw.vword.descptr = &other.eventval;
    EXPECT_EQ(name(kw), Named(-7, "&eventvalue"));
    rootpstate.next = next;

    static descrip stray;
    kw.dword = D_Kywdint;
    kw.vword.descptr = &stray;
    Outcome o = run_child([&] { name(kw); });
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("name: unknown integer keyword variable"), std::string::npos);
}

/* A static outside the current procedure's statics (variable hands out a
   caller's by level) is named like any variable of another procedure. */
TEST_F(VarName, ForeignStaticHasNoName)
{
    EXPECT_EQ(name(var_of(&statics[0])), Named(-5, "(temp)"));
}

TEST_F(VarName, MadeNames)
{
    /* s[2:4] of the parameter s. */
    descrip sv = var_of(&argp[1]);
    struct b_tvsubs *sub = alcsubstrtv(2, 2, &sv);
    descrip tv;
    MakeDesc(D_Tvsubs, (union block *)sub, &tv);
    EXPECT_EQ(name(tv), Named(-7, "s[2:4]"));

    /* The third element of a list whose first block holds two. */
    struct b_list *lp = alclist(2, 2);
    static descrip l;
    MakeDesc(D_List, (union block *)lp, &l);
    for (int i = 3; i <= 5; i++) {
        descrip v = I(i);
        ASSERT_EQ(list_append(&l, &v, 3), 1);
    }
    union block *second = BlkLoc(l)->list.listhead->lelem.listnext;
    ASSERT_EQ(second->title, T_Lelem);
    descrip ev;
    ev.dword = D_Var | uword(offsetof(b_lelem, lslots) / 8 + 2 * second->lelem.first);
    ev.vword.bptr = second;
    EXPECT_EQ(name(ev), Named(-7, "list_" + std::to_string(BlkLoc(l)->list.id) + "[3]"));

    /* Field y of a record of type point. */
    struct b_proc *con = static_cast<struct b_proc *>(calloc(1, ProcSize(2)));
    con->title = T_Proc;
    con->nparam = 2;
    con->ndynam = -2;
    con->fstatic = 1;
    MakeStr(const_cast<char *>("point"), 5, &con->pname);
    MakeStr(const_cast<char *>("x"), 1, &con->lnames[0]);
    MakeStr(const_cast<char *>("y"), 1, &con->lnames[1]);
    struct b_record *rp = alcrecd(2, (union block *)con);
    descrip fv;
    fv.dword = D_Var | uword(offsetof(b_record, fields) / 8 + 2);
    fv.vword.bptr = (union block *)rp;
    EXPECT_EQ(name(fv), Named(-7, "record point_" + std::to_string(rp->id) + ".y"));
    free(con);
}

/* A table subscript is named with the key's complete image, however long. */
TEST_F(VarName, TableSubscripts)
{
    std::string key(1000, 'k');
    descrip t = make_hashed(T_Table, {{S("a"), 0}, {S(key.c_str()), 0}});
    std::string prefix = "table_" + std::to_string(BlkLoc(t)->table.id) + "[";
    union block *first = BlkLoc(t)->table.hdir[0]->slots.hslots[0];
    union block *elem = first->telem.clink;
    ASSERT_EQ(elem->title, T_Telem);
    descrip ev;
    ev.dword = D_Var | uword(offsetof(b_telem, tval) / 8);
    ev.vword.bptr = elem;
    EXPECT_EQ(name(ev), Named(-7, prefix + "\"" + key + "\"]")) << "found through the chain to the header";

    descrip k = R(1.5);
    struct b_tvtbl *tv = alctabletv(&t, &k, 0);
    descrip tvd;
    MakeDesc(D_Tvtbl, (union block *)tv, &tvd);
    EXPECT_EQ(name(tvd), Named(-7, prefix + "1.5]"));
}

}  // namespace
