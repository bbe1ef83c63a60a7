// The translator's symbol tables, table growth, the keyword numbers and the
// subscript trees the parser builds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/keywords.h"
#include "grammar.hpp"
#include "tests/unit/translator/capture.h"
#include "translator/lexer.h"
#include "translator/symtab.h"
#include "translator/tree.h"

namespace {

// Names reach the tables interned, as the lexer hands them over.
const char *intern(const std::string &s)
{
    for (char c : s)
        AppendChar(&lex_sbuf, c);
    return str_install(&lex_sbuf);
}

class Symtab : public testing::Test {
protected:
    void SetUp() override
    {
        tmalloc();
        tminit();
        tfatals = 0;
        nocode = 0;
        tok_loc.file = "t.qnt";
        tok_loc.line = 1;
    }
    void TearDown() override { tmfree(); }

    // Runs `f`, answering what it wrote to standard error.
    template <class F> std::string errors_of(F f)
    {
        Capture err(stderr);
        f();
        return err.text();
    }
};

TEST_F(Symtab, GlobalDeclarationCompletedByProcedure)
{
    const char *x = intern("x");
    install(x, F_Global, 0);
    install(x, F_Global | F_Proc, 2);
    ASSERT_NE(glocate(x), nullptr);
    EXPECT_EQ(glocate(x)->g_flag, F_Global | F_Proc);
    EXPECT_EQ(glocate(x)->g_nargs, 2);
    EXPECT_EQ(glocate(x)->g_index, 0);
    EXPECT_EQ(gfirst, glast);

    // A procedure and then a record of one name cannot both stand.
    std::string err = errors_of([&] { install(x, F_Global | F_Record, 1); });
    EXPECT_EQ(err, "File t.qnt; Line 1 # \"x\": inconsistent redeclaration\n");
    EXPECT_EQ(tfatals, 1);
    EXPECT_EQ(nocode, 1);

    // A record completes a name that was only declared global, too.
    const char *r = intern("r");
    install(r, F_Global, 0);
    install(r, F_Global | F_Record, 3);
    EXPECT_EQ(glocate(r)->g_flag, F_Global | F_Record);
    EXPECT_EQ(glocate(r)->g_index, 1);
}

TEST_F(Symtab, LocalRedeclarations)
{
    const char *a = intern("a"), *b = intern("b");
    install(a, F_Argument, 0);
    install(b, F_Dynamic, 0);
    std::string err = errors_of([&] {
        install(b, F_Dynamic, 0);    // local twice
        install(a, F_Dynamic, 0);    // parameter, then local
        install(b, F_Static, 0);     // local, then static
    });
    EXPECT_EQ(err,
              "File t.qnt; Line 1 # \"b\": redeclared identifier\n"
              "File t.qnt; Line 1 # \"a\": inconsistent redeclaration\n"
              "File t.qnt; Line 1 # \"b\": inconsistent redeclaration\n");
    EXPECT_EQ(tfatals, 3);
    // Used names join the table once, after the declared ones.
    EXPECT_EQ(putloc(intern("c"), 0), 2);
    EXPECT_EQ(putloc(a, 0), 0);
    EXPECT_EQ(llast->l_index, 2);

    // A new declaration starts numbering again.
    loc_init();
    EXPECT_EQ(putloc(b, 0), 0);
}

TEST_F(Symtab, ConstantsMatchByTextAndKind)
{
    const char *twelve = intern("12"), *abc = intern("abc");
    EXPECT_EQ(putlit(twelve, F_IntLit, 0), 0);
    EXPECT_EQ(putlit(twelve, F_IntLit, 0), 0);
    EXPECT_EQ(putlit(abc, F_StrLit, 3), 1);
    EXPECT_EQ(putlit(abc, F_CsetLit, 3), 2);
    EXPECT_EQ(putlit(abc, F_StrLit, 3), 1);
    EXPECT_EQ(putlit(twelve, F_RealLit, 0), 3);
}

TEST_F(Symtab, TablesRestartPerFile)
{
    putglob(intern("g"), F_Global, 0);
    putloc(intern("l"), 0);
    tminit();
    EXPECT_EQ(gfirst, nullptr);
    EXPECT_EQ(lfirst, nullptr);
    EXPECT_EQ(putglob(intern("h"), F_Global, 0)->g_index, 0);
}

// Far more names than the tables start with: every one is still found with
// its number, and a table emptied after growing holds none of them (a chain
// head left behind would lead into freed entries).
TEST_F(Symtab, LargeTablesGrowAndEmpty)
{
    constexpr int n = 5000;
    auto text = [](int i) {
        std::string t = "n";
        return t += std::to_string(i);
    };
    std::vector<const char *> names;
    for (int i = 0; i < n; i++)
        names.push_back(intern(text(i)));
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(putloc(names[i], F_Dynamic), i);
            ASSERT_EQ(putlit(names[i], F_StrLit, 1), i);
            ASSERT_EQ(putglob(names[i], F_Global, 0)->g_index, i);
        }
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(putloc(names[i], 0), i);
            ASSERT_EQ(putlit(names[i], F_StrLit, 1), i);
            ASSERT_EQ(glocate(names[i])->g_index, i);
        }
        loc_init();
        tminit();
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(llocate(names[i]), nullptr);
            ASSERT_EQ(glocate(names[i]), nullptr);
        }
        ASSERT_EQ(putlit(names[n - 1], F_StrLit, 1), 0);
        loc_init();
    }
    // Interning many texts keeps each one once.
    for (int i = 0; i < n; i++)
        ASSERT_EQ(intern(text(i)), names[i]);
}

TEST(Alloc, TableGrowth)
{
    struct {
        int units, min, want;
    } cases[] = {{100, 1, 150}, {100, 80, 180}, {1, 1, 2}, {0, 5, 5}};
    for (auto &c : cases) {
        int size = c.units;
        auto *t = static_cast<int *>(tcalloc(c.units ? c.units : 1, sizeof(int)));
        for (int i = 0; i < c.units; i++)
            t[i] = i + 1;
        int *freep = t + c.units / 2;
        auto *n = static_cast<int *>(trealloc(t, &freep, &size, sizeof(int), c.min, "test table"));
        EXPECT_EQ(size, c.want) << c.units << " + " << c.min;
        EXPECT_EQ(freep, n + c.units / 2);
        for (int i = 0; i < c.units; i++)
            EXPECT_EQ(n[i], i + 1);
        for (int i = c.units; i < size; i++)
            EXPECT_EQ(n[i], 0);
        free(n);
        // The old block stays allocated: callers may still read through it.
        EXPECT_EQ(t[0], c.units ? 1 : t[0]);
    }
    EXPECT_EQ(round2(0), 1);
    EXPECT_EQ(round2(1), 1);
    EXPECT_EQ(round2(100), 128);
    EXPECT_EQ(round2(128), 128);
}

TEST(Keywords, NumbersAreThoseOfTheVirtualMachine)
{
    struct {
        const char *name;
        int number;
    } cases[] = {{"allocated", 1}, {"errno", 15}, {"fail", 24}, {"null", 43},
                 {"subject", 60}, {"y", 67}, {"foo", 0}, {"Fail", 0}, {"", 0}};
    for (auto &c : cases)
        EXPECT_EQ(klookup(c.name), c.number) << c.name;
    EXPECT_EQ(keytab[NKEYWORDS].number, -1);
}

TEST(Tree, SubscriptListsNestFromTheLeft)
{
    tnode pos{};
    pos.file = "t.qnt";
    pos.line = 3;
    pos.col = 7;
    long before = tree_live_count();
    tnode *e = c_str_leaf(NK_ID, &pos, "a");
    tnode *lb = int_leaf(NK_OP, &pos, LBRACK);
    tnode *s1 = c_str_leaf(NK_INT, &pos, "1"), *s2 = c_str_leaf(NK_INT, &pos, "2"),
          *s3 = c_str_leaf(NK_INT, &pos, "3");
    tnode *subs = tree4(NK_ELIST, &pos, tree4(NK_ELIST, &pos, s1, s2), s3);
    tnode *t = buildarray(e, lb, subs, nullptr);

    // a[1,2,3] is ((a[1])[2])[3]; each level has its own "[" leaf.
    ASSERT_EQ(t->kind, NK_BINOP);
    EXPECT_EQ(Tree2(t), s3);
    tnode *mid = Tree1(t);
    ASSERT_EQ(mid->kind, NK_BINOP);
    EXPECT_EQ(Tree2(mid), s2);
    tnode *in = Tree1(mid);
    ASSERT_EQ(in->kind, NK_BINOP);
    EXPECT_EQ(Tree0(in), lb);
    EXPECT_EQ(Tree1(in), e);
    EXPECT_EQ(Tree2(in), s1);
    EXPECT_NE(Tree0(t), lb);
    EXPECT_NE(Tree0(mid), Tree0(t));
    EXPECT_EQ(Val0(Tree0(t)), LBRACK);
    EXPECT_EQ(t->line, 3);
    EXPECT_EQ(t->col, 7);
    // Five leaves and two list nodes went in; the list nodes are gone, and
    // three binops and two copies of "[" are new.
    EXPECT_EQ(tree_live_count(), before + 5 + 2 - 2 + 5);

    treefree_all();
    EXPECT_EQ(tree_live_count(), 0);
}

}  // namespace
