// The code generator on trees built by hand: the instructions of a small
// procedure, and that the walk frees every node it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "grammar.hpp"
#include "tests/unit/translator/capture.h"
#include "translator/codegen.h"
#include "translator/lexer.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/ucode.h"

namespace {

const char *intern(const std::string &s)
{
    for (char c : s)
        AppendChar(&lex_sbuf, c);
    return str_install(&lex_sbuf);
}

class Codegen : public testing::Test {
protected:
    tnode pos{};

    void SetUp() override
    {
        tmalloc();
        tminit();
        tfatals = nocode = 0;
        pos.file = "p.qnt";
        pos.line = 2;
        pos.col = 4;
        codefile = memory_file();
        ASSERT_NE(codefile, nullptr);
    }
    void TearDown() override
    {
        std::fclose(codefile);
        codefile = nullptr;
        tmfree();
    }

    tnode *at(int line, int col)
    {
        pos.line = line;
        pos.col = col;
        return &pos;
    }

    // The procedure `main` with the given body, walked; answers the code.
    std::string generate(tnode *body)
    {
        tnode *name = c_str_leaf(NK_ID, at(1, 11), intern("main"));
        tnode *endw = int_leaf(NK_RES, at(3, 1), END);
        {
            Capture quiet(stderr);
            codegen(tree6(NK_PROC, name, name, tree1(NK_EMPTY), body, endw));
        }
        std::fflush(codefile);
        std::rewind(codefile);
        std::string out;
        for (int c; (c = std::fgetc(codefile)) != EOF;)
            out += static_cast<char>(c);
        return out;
    }
};

// x := 1 as the whole body, followed by the empty rest of it.
TEST_F(Codegen, AssignmentInASequence)
{
    tnode *x = c_str_leaf(NK_ID, at(2, 4), intern("x"));
    Val0(x) = putloc(intern("x"), 0);
    tnode *one = c_str_leaf(NK_INT, at(2, 9), intern("1"));
    Val0(one) = putlit(intern("1"), F_IntLit, 0);
    tnode *op = int_leaf(NK_OP, at(2, 6), ASSIGN);
    tnode *asg = tree5(NK_BINOP, op, op, x, one);
    tnode *semi = int_leaf(NK_OP, at(2, 10), SEMICOL);
    tnode *body = tree4(NK_SEQ, semi, asg, tree1(NK_EMPTY));
    treefree(semi);

    EXPECT_EQ(generate(body),
              "proc main\n"
              "\tlocal\t0,000000,x\n"
              "\tcon\t0,002000,1,1\n"
              "\tdeclend\n"
              "\tfilen\tp.qnt\n\tline\t1\n\tcolm\t11\n\tsynt\tany\n"
              "\tmark\tL1\n"
              "\tpnull\n\tvar\t0\n\tint\t0\n"
              "\tline\t2\n\tcolm\t6\n\tsynt\tany\n"
              "\tasgn\n"
              "\tunmark\n"
              "lab L1\n"
              "\tpnull\n"
              "\tline\t3\n\tcolm\t1\n\tsynt\tany\n"
              "\tpfail\n"
              "\tend\n");
    EXPECT_EQ(tree_live_count(), 0);
    EXPECT_EQ(tfatals, 0);
}

// Loops nested far deeper than any fixed stack would hold: the innermost
// break still leaves by the innermost loop's label, and nothing is left.
TEST_F(Codegen, DeeplyNestedLoopsAndFreeing)
{
    const int depth = 300;
    tnode *body = tree3(NK_BREAK, at(2, 4), tree1(NK_EMPTY));
    for (int i = 0; i < depth; i++) {
        tnode *word = int_leaf(NK_RES, at(2, 4), REPEAT);
        body = tree5(NK_LOOP, word, word, body, tree1(NK_EMPTY));
    }
    std::string out = generate(body);
    // The innermost repeat owns labels L898..L900 (three per loop).
    EXPECT_NE(out.find("\tmark\tL898\n\tunmark\n\tpnull\n\tgoto\tL900\n"), std::string::npos);
    EXPECT_EQ(tfatals, 0);
    EXPECT_EQ(tree_live_count(), 0);
}

}  // namespace
