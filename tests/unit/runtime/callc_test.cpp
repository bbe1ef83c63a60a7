/*
 * The instruction sequence of a call from native code: its layout is what
 * the interpreter's argvalue, invoke and leave opcodes rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/opcodes.h"
#include "runtime/callc.h"

namespace {

int32_t op_at(const std::vector<word> &code, size_t off)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char *>(code.data()) + off, 4);
    return v;
}

word word_at(const std::vector<word> &code, size_t off)
{
    word v;
    std::memcpy(&v, reinterpret_cast<const char *>(code.data()) + off, 8);
    return v;
}

TEST(CallFromC, SequenceLayoutForEachArgumentCount)
{
    for (int n : {0, 1, 3, 20}) {
        SCOPED_TRACE(n);
        std::vector<word> code(size_t(12 + 2 * n), -1);
        EXPECT_EQ(callc_write_sequence(reinterpret_cast<char *>(code.data()), n), 68 + 16 * n);
        EXPECT_EQ(op_at(code, 0), Op_Noop);
        EXPECT_EQ(op_at(code, 4), Op_Mark);
        /* The label, relative to the word after it, is leave_fail's. */
        EXPECT_EQ(16 + word_at(code, 8), 64 + 16 * n);
        EXPECT_EQ(op_at(code, size_t(64 + 16 * n)), Op_LeaveFail);
        for (int i = 0; i <= n; i++) {
            size_t at = size_t(16 + 16 * i);
            EXPECT_EQ(op_at(code, at), Op_Noop);
            EXPECT_EQ(op_at(code, at + 4), Op_Argvalue);
            EXPECT_EQ(word_at(code, at + 8), -(n + 1 - i)) << "procedure first, then the arguments";
        }
        size_t tail = size_t(32 + 16 * n);
        EXPECT_EQ(op_at(code, tail + 4), Op_Invoke);
        EXPECT_EQ(word_at(code, tail + 8), n);
        EXPECT_EQ(op_at(code, tail + 16), Op_Eret);
        EXPECT_EQ(op_at(code, tail + 24), Op_LeaveResult);
        /* Nothing is written beyond the sequence's last opcode. */
        EXPECT_EQ(op_at(code, size_t(68 + 16 * n)), -1);
    }
}

} // namespace
