// Literal values and the C text written for literals and names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "compiler/literals.h"
#include "compiler/options.h"
#include "translator/lexer.h"

using namespace qc;

namespace {

template <typename F> std::string written(F f)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    f(m);
    std::fclose(m);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

TEST(IntLiteral, MachineWordWithOverflowMark)
{
    struct {
        const char *text;
        std::int64_t value;
        bool overflow;
    } cases[] = {
        {"0", 0, false},
        {"2147483647", 2147483647, false},
        {"2147483648", 2147483648LL, false},
        {"9223372036854775807", INT64_MAX, false},
        {"9223372036854775808", 0, true},
        {"99999999999999999999", 0, true},
        {"16rFF", 255, false},
        {"36rZ", 35, false},
        {"2r1011", 11, false},
        {"16r7fffffffffffffff", INT64_MAX, false},
        {"16r8000000000000000", 0, true},
        {"36rzzzzzzzzzzzzzz", 0, true},
    };
    for (const auto &c : cases) {
        bool overflow;
        std::int64_t v = int_literal_scan(c.text, &overflow);
        EXPECT_EQ(overflow, c.overflow) << c.text;
        if (!c.overflow)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(IntLiteral, TooLargeNeedsTheOption)
{
    init_str();
    flag_large_integers = 1;
    EXPECT_EQ(int_literal_value("9223372036854775808"), -1);
    EXPECT_EQ(int_literal_value("2147483648"), 2147483648LL);
    flag_large_integers = 0;
    int before = tfatals;
    testing::internal::CaptureStderr();
    int_literal_value("9223372036854775808");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tfatals, before + 1);
    EXPECT_NE(err.find("\"9223372036854775808\": large integer option required"), std::string::npos);
}

TEST(Escapes, Decoding)
{
    struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"\\x41", "A"},       {"\\x4g", "\x04g"},   {"\\x", std::string(1, '\0')},
        {"\\^c", "\x03"},     {"\\101", "A"},       {"\\777", "\xff"},
        {"\\d", "\x7f"},      {"\\N\\t", "\n\t"},   {"\\q", "q"},
        {"\\8\\9", "\x08\x09"}, {"a\\", "a\\"},     {"\\^", std::string(1, '\0')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode_literal(c.text.c_str(), static_cast<long>(c.text.size())), c.bytes) << c.text;
}

TEST(Csets, BitsAndBlock)
{
    cset_value cs = cset_bits("abc", 3);
    EXPECT_EQ(cs.w[6], 0xe);
    for (int i = 0; i < 16; i++)
        if (i != 6)
            EXPECT_EQ(cs.w[i], 0) << i;
    EXPECT_EQ(written([&](FILE *f) { out_cset_block(f, cs); }),
              "{T_Cset, 3,\n   cset_display(0x0,0x0,0x0,0x0,0x0,0x0,0xe,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0)\n"
              "    };\n");
    // Escapes name members too, and a member named twice counts once.
    cset_value e = cset_bits("\\x00\\377a\\141", 13);
    EXPECT_EQ(e.w[0], 1);
    EXPECT_EQ(e.w[15], 0x8000);
    EXPECT_EQ(written([&](FILE *f) { out_cset_block(f, e); }).substr(0, 13), "{T_Cset, 3,\n ");
}

TEST(CString, Body)
{
    struct {
        std::string text;
        std::string c;
        long count;
    } cases[] = {
        {"\\n\\310", "\\n\\310", 2},
        {"a??!b", "a?\\?!b", 5},
        {"???", "?\\?\\?", 3},
        {"q\"\\\\", "q\\\"\\\\", 3},
        {"\\b\\t\\v\\f\\r\\e", "\\b\\t\\v\\f\\r\\033", 6},
        {"\\x00", "\\000", 1},
        {"~ ", "~ ", 2},
    };
    for (const auto &c : cases) {
        long n = -1;
        std::string out = written([&](FILE *f) { n = out_c_string(f, c.text.c_str(), static_cast<long>(c.text.size())); });
        EXPECT_EQ(out, c.c) << c.text;
        EXPECT_EQ(n, c.count) << c.text;
    }
}

TEST(CIdent, IdentifiersStayOthersEscapeWithoutCollisions)
{
    EXPECT_EQ(c_ident("abc"), "abc");
    EXPECT_EQ(c_ident("a_b9"), "a_b9");
    EXPECT_EQ(c_ident("_x20"), "_x20");
    EXPECT_EQ(c_ident("a b"), "a$20b");
    EXPECT_EQ(c_ident("1x"), "$31x");
    EXPECT_EQ(c_ident("a$"), "a$24");
    EXPECT_EQ(c_ident(std::string("\xe9", 1)), "$e9");
    EXPECT_EQ(c_ident(""), "$$");
    const char *names[] = {"a b", "a$20b", "a_20b", "a20b", "", "$", "$$", "a$", "a$24", "1x", "$31x", "x1",
                           "p.q", "p_q", "p$2eq", "__m", "a\tb", "a\nb"};
    std::set<std::string> seen;
    for (const char *n : names) {
        std::string id = c_ident(n);
        EXPECT_TRUE(seen.insert(id).second) << n << " -> " << id;
        for (size_t i = 0; i < id.size(); i++) {
            unsigned char c = static_cast<unsigned char>(id[i]);
            EXPECT_TRUE(std::isalpha(c) || c == '_' || c == '$' || (i > 0 && std::isdigit(c))) << id;
        }
    }
}
