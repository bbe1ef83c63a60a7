// The search for the line that ends the batch text of an icode file: a
// line feed, the sentinel, a carriage return, wherever the bytes lie.
#include <gtest/gtest.h>

#include <string>

#include "runtime/interp.h"

TEST(SentinelLine, FindsTheFirstWholeLine)
{
    struct {
        std::string text;
        word expected;
    } cases[] = {
        {std::string("\nEND\r"), 1},
        {std::string("abc\nEND\rrest"), 4},
        {std::string("\nEN\r\nEND\r"), 5},            // a shorter line first
        {std::string("\nENDX\r\nEND\r"), 7},          // a longer one first
        {std::string("x\nEND\n\nEND\r"), 7},          // line feed, not return
        {std::string("\n\n\nEND\r\nEND\r"), 3},       // the first one counts
        {std::string("END\r"), -1},                   // no line feed before it
        {std::string("\nEND"), -1},                   // cut short
        {std::string(""), -1},
        {std::string("\0\n\0END\r\nEND\r", 12), 8},   // binary bytes around it
    };
    for (const auto &c : cases)
        EXPECT_EQ(find_sentinel_line("END", c.text.data(), word(c.text.size())), c.expected) << c.text;
}
