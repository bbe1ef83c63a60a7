/*
 * Source positions of code addresses, read from line and file-name tables
 * laid out as the loader leaves them, and the position prefix of trace
 * lines.
 */
#include <gtest/gtest.h>

#include "runtime/coexpr.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/trace.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

constexpr uint32_t Pos(uint32_t line, uint32_t syntax, int32_t column)
{
    return line | (syntax << 16) | (uint32_t(column) << 21);
}

/* 64 bytes of code; lines from offset 8, two entries sharing offset 24,
   and a second source file from offset 32. */
class SrcPos : public ::testing::Test {
protected:
    char code[64] = {};
    struct ipc_line lines[4] = {
        {8, Pos(10, 3, 5), 0},
        {24, Pos(11, 0, 0), 0},
        {24, Pos(12, 7, -3), 0},
        {40, Pos(70000, 31, 1023), 0},
    };
    char strings[16] = "a.qnt\0b.qnt";
    struct ipc_fname files[2] = {{0, 0}, {32, 6}};
    struct progstate saved {};

    void SetUp() override
    {
        vm_setup();
        saved = *curpstate;
        curpstate->code_base = code;
        curpstate->ecode = code + sizeof code;
        curpstate->ilines = lines;
        curpstate->elines = lines + 4;
        curpstate->filenms = files;
        curpstate->efilenms = files + 2;
        curpstate->string_space = strings;
    }
    void TearDown() override { *curpstate = saved; }
};

TEST_F(SrcPos, LinesColumnsAndSyntax)
{
    const struct { int off; word line, column; int syntax, exact; } cases[] = {
        {0, 10, 5, 3, 0},          /* before the first entry: the first entry */
        {8, 10, 5, 3, 3},
        {9, 10, 5, 3, 0},          /* one byte past an entry starts nothing */
        {24, 12, -3, 7, 7},        /* two entries at one offset: the later */
        {39, 12, -3, 7, 0},
        {40, 70000 % 65536, 1023, 31, 31},
        {63, 70000 % 65536, 1023, 31, 0},   /* after the last entry */
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.off);
        EXPECT_EQ(ipc_line(code + c.off), c.line);
        EXPECT_EQ(ipc_column(code + c.off), c.column);
        EXPECT_EQ(ipc_syntax(code + c.off), c.syntax);
        EXPECT_EQ(ipc_syntax_exact(code + c.off), c.exact);
    }
    /* The end of the code and anything outside it has no position. */
    for (const char *p : {static_cast<const char *>(code + sizeof code), static_cast<const char *>(code - 1),
                          static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(ipc_line(p), 0);
        EXPECT_EQ(ipc_line_info(p), 0u);
        EXPECT_STREQ(ipc_file_name(p), "?");
    }
}

TEST_F(SrcPos, FileNames)
{
    EXPECT_STREQ(ipc_file_name(code), "a.qnt");
    EXPECT_STREQ(ipc_file_name(code + 31), "a.qnt");
    EXPECT_STREQ(ipc_file_name(code + 32), "b.qnt");
    EXPECT_STREQ(ipc_file_name(code + 63), "b.qnt");

    /* A table that starts after the address names no file: damaged icode. */
    files[0].ipc = 4;
    Outcome o = run_child([&] { ipc_file_name(code + 2); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "bad ipc/file name table\n");
}

/* Procedures called at one interpreter level: level 1 is the newest
   call's return address, level 2 the one before; level 0 and levels above
   &level have none. */
TEST_F(SrcPos, PositionOfALevel)
{
    word stack[32] = {};
    auto *outer = reinterpret_cast<struct proc_frame *>(stack);
    auto *inner = reinterpret_cast<struct proc_frame *>(stack + 16);
    outer->ilevel = 1;
    outer->ipc = code + 8;
    inner->ilevel = 1;
    inner->ipc = code + 40;
    inner->pfp = outer;
    struct b_coexpr ce {};
    ce.pfp = inner;
    ce.program = curpstate;
    struct b_coexpr *saved_c = roottstate.c;
    int32_t saved_level = roottstate.k_level;
    roottstate.c = &ce;
    roottstate.k_level = 2;
    curpstate->tstate = &roottstate;
    EXPECT_EQ(ipc_at_level(&ce, 1), code + 40);
    EXPECT_EQ(ipc_at_level(&ce, 2), code + 8);
    EXPECT_EQ(ipc_at_level(&ce, 0), nullptr);
    EXPECT_EQ(ipc_at_level(&ce, 3), nullptr);
    roottstate.c = saved_c;
    roottstate.k_level = saved_level;
}

std::string prefix(const char *fname, word line)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    trace_location_prefix(f, fname, line);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(TracePrefix, FileNameAndLine)
{
    EXPECT_EQ(prefix("t.qnt", 12), "t.qnt        :   12  ");
    EXPECT_EQ(prefix("thirteen.qnt1", 5), "thirteen.qnt1:    5  ") << "13 characters are written whole";
    EXPECT_EQ(prefix("fourteen.qnt12", 5), "ourteen.qnt12:    5  ") << "14 lose the first";
    EXPECT_EQ(prefix("averylongname.qnt", 12), "ylongname.qnt:   12  ");
    EXPECT_EQ(prefix("t.qnt", 65535), "t.qnt        : 65535  ");
    EXPECT_EQ(prefix("?", 0), "             :       ");
}

}  // namespace
