// The class method tables: which globals are operations globals, the class
// of a record or operations name, and where a method lives.
#include <gtest/gtest.h>

#include "compiler/classtbl.h"
#include "compiler/symbols.h"
#include "translator/lexer.h"

using namespace qc;

namespace {

const char *I(const char *s) { return str_intern(s); }

void record(const char *name, std::initializer_list<const char *> fields)
{
    declare_record(I(name), nullptr);
    for (const char *f : fields)
        install(I(f), F_Field, nullptr);
    cur_record = nullptr;
}

class ClassTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_tables();
        record("Point__state", {"__s", "__m", "x", "y"});
        record("Point__methods", {"move", "draw"});
        record("Shape__state", {"__s", "__m", "area"});
        record("Shape__methods", {"area", "draw"});
        record("plain", {"move", "x"});
        install(I("Point__oprec"), F_Global, nullptr);
        install(I("Shape__oprec"), F_Global, nullptr);
    }
};

}  // namespace

TEST(ClassTableNames, OprecSuffix)
{
    EXPECT_EQ(is_oprec("Point__oprec"), 1);
    EXPECT_EQ(is_oprec("P__oprec"), 1);
    EXPECT_EQ(is_oprec("__oprec"), 0);    // nothing before the suffix
    EXPECT_EQ(is_oprec("Point__oprecx"), 0);
    EXPECT_EQ(is_oprec("Point"), 0);
}

TEST_F(ClassTables, FindsTheClassOfEveryName)
{
    vtbl_entry *p = vtbl_find("Point__oprec");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(vtbl_name(p), "Point__oprec");
    EXPECT_EQ(vtbl_find("Point__state"), p);
    EXPECT_EQ(vtbl_find("Point__methods"), p);
    // The prefix ends before the first "__methods", whatever follows.
    EXPECT_EQ(vtbl_find("Point__methods__state"), p);
    EXPECT_STREQ(vtbl_name(vtbl_find("Shape__state")), "Shape__oprec");
    EXPECT_EQ(vtbl_find("plain"), nullptr);
    EXPECT_EQ(vtbl_find("Circle__state"), nullptr);
    EXPECT_STREQ(vtbl_name(nullptr), "vtbl_name: invalid arg.");
}

TEST_F(ClassTables, MethodPositionsInTheMethodsRecord)
{
    vtbl_entry *p = vtbl_find("Point__state"), *s = vtbl_find("Shape__state");
    EXPECT_EQ(vtbl_index(p, I("move")), 0);
    EXPECT_EQ(vtbl_index(p, I("draw")), 1);
    EXPECT_EQ(vtbl_index(s, I("draw")), 1);
    EXPECT_EQ(vtbl_index(s, I("area")), 0);
    // A field only a plain record or the state record has is no method.
    EXPECT_EQ(vtbl_index(s, I("move")), -1);
    EXPECT_EQ(vtbl_index(p, I("x")), -1);
    EXPECT_EQ(vtbl_index(p, I("nowhere")), -1);
    EXPECT_EQ(vtbl_index(nullptr, I("move")), -1);
}

TEST_F(ClassTables, SizeIsTheGlobalsTableIndex)
{
    // The index the globals table gives the global, whatever the order in
    // which globals were declared.
    glob_lookup(I("Point__oprec"))->index = 7;
    EXPECT_EQ(vtbl_size(vtbl_find("Point__state")), 7);
    EXPECT_EQ(vtbl_size(nullptr), -1);
}

TEST(ClassTableAdd, UndeclaredGlobalIsRefused)
{
    init_tables();
    EXPECT_EQ(vtbl_add(I("Nothing__oprec")), -1);
    EXPECT_EQ(vtbl_find("Nothing__state"), nullptr);
}
