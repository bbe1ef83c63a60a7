// The prefix counter and the operator table's arity flags.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "compiler/database.h"
#include "translator/lexer.h"

using namespace qc;

TEST(UniquePrefix, AllThreeCharacterNamesWithADigitInOrder)
{
    prefix_counter_t c = {{'0', '0', '0', '\0'}};
    char p[4];
    std::string prev;
    std::vector<std::string> got;
    for (int i = 0; i < 29080; i++) {
        unique_prefix(p, &c);
        std::string s(p);
        ASSERT_EQ(s.size(), 3u);
        ASSERT_NE(s.find_first_of("0123456789"), std::string::npos) << s;
        ASSERT_TRUE(prev < s) << prev << " " << s;
        for (char ch : s)
            ASSERT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z')) << s;
        prev = s;
        got.push_back(s);
    }
    EXPECT_EQ(got[0], "000");
    EXPECT_EQ(got[9], "009");
    EXPECT_EQ(got[10], "00a");
    EXPECT_EQ(got[35], "00z");
    EXPECT_EQ(got[36], "010");
    EXPECT_EQ(got.back(), "zz9");
    EXPECT_EXIT(unique_prefix(p, &c), testing::ExitedWithCode(1), "out of unique prefixes");
}

/*
 * The arity flags, row by row, from what the grammar does with each operator
 * token: the tokens it hands to binop_node (assignments, comparisons,
 * concatenations, arithmetic, "^", the message operators and "&") are
 * binary; of the tokens it hands to unop_node, those of one character are
 * unary and the longer ones are split into such characters.
 */
TEST(OptabArity, RowByRow)
{
    const std::set<std::string_view> binary = {
        ":=", ":=:", "<-", "<->",                                                       // assign
        "==", ">>=", ">>", "<<=", "<<", "~==", "=", ">=", ">", "<=", "<", "~=", "===", "~===",  // compop
        "||", "|||", "+", "--", "++", "-", "*", "**", "/", "%", "^",                    // concat .. power
        "@>", "@>>", "<@", "<<@", "&",
    };
    const std::set<std::string_view> unop_tokens = {".", "!", "--", "+", "*", "/", "^", "**", "~", "-",
                                                    "=", "~=", "==", "~==", "===", "++", "?", "~===", "\\"};
    for (int row = 0; row < optab_rows(); row++) {
        std::string_view s = optab[row].t_word;
        int want = (binary.count(s) ? ArBinary : 0) | (unop_tokens.count(s) && s.size() == 1 ? ArUnary : 0);
        EXPECT_EQ(optab_arity(row), want) << "row " << row << " " << s;
    }
    // Every character of a prefix operator token has a unary row.
    for (std::string_view t : unop_tokens)
        for (char ch : t) {
            bool found = false;
            for (int row = 0; row < optab_rows(); row++)
                found |= optab[row].t_word[0] == ch && (optab_arity(row) & ArUnary);
            EXPECT_TRUE(found) << t;
        }
}

/* An augmented assignment takes the binary operator of the row before it. */
TEST(OptabArity, RowBeforeAnAugmentedRowIsItsOperator)
{
    int n = 0;
    for (int row = 0; row < optab_rows(); row++) {
        std::string_view s = optab[row].t_word;
        if (s.size() < 3 || s.substr(s.size() - 2) != ":=" || s == ":=")
            continue;
        std::string_view op = s.substr(0, s.size() - 2);
        if (op == "&" || op == "?" || op == "@")
            continue;   // conjunction, scanning and activation, not operators of the table
        ASSERT_GT(row, 0);
        EXPECT_EQ(std::string_view(optab[row - 1].t_word), op) << s;
        EXPECT_TRUE(optab_arity(row - 1) & ArBinary) << s;
        n++;
    }
    EXPECT_EQ(n, 25);
}

TEST(OptabArity, TokenRows)
{
    for (int row = 0; row < optab_rows(); row++) {
        int r = optab_row_of_token(optab[row].t_type);
        ASSERT_GE(r, 0);
        EXPECT_EQ(optab[r].t_type, optab[row].t_type);
        EXPECT_LE(r, row);
    }
}
