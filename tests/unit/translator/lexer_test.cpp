// The lexer on small sources: tokens, their texts and positions, inserted
// semicolons, literals of every kind and the lexical errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "grammar.hpp"
#include "tests/unit/translator/capture.h"
#include "translator/lexer.h"
#include "translator/preproc.h"

namespace {

struct Tok {
    int type;
    std::string text;   // the leaf's text (or yytext for operators)
    int line;
    int col;
};

struct Lexed {
    std::vector<Tok> toks;
    std::string err;
    int errors;
};

// Writes the source to a file in the scratch directory and runs the lexer
// over it to the end, the way the driver does for one file.
Lexed lex(const std::string &src, const char *name = "t.qnt")
{
    const std::string &dir = scratch_dir();
    std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr)
        return {};
    fwrite(src.data(), 1, src.size(), f);
    fclose(f);

    init_str();
    tfatals = 0;
    nocode = 0;
    in_line = 1;
    incol = 0;
    peekc = 0;
    tok_loc.file = name;
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    Capture err(stderr);
    Lexed r;
    EXPECT_EQ(ppinit(name, "", 0), 1);
    for (int i = 0; i < 1000000; i++) {
        int t = yylex();
        if (t == 0)
            break;
        Tok k{t, yytext, yylineno, 0};
        if (yylval != nullptr) {
            k.col = yylval->col;
            if (yylval->kind == NK_ID || yylval->kind == NK_INT || yylval->kind == NK_REAL)
                k.text = Str0(yylval);
            else if (yylval->kind == NK_STR || yylval->kind == NK_CSET)
                k.text = std::string(Str0(yylval), Val1(yylval));
        }
        r.toks.push_back(k);
    }
    r.err = err.text();
    r.errors = tfatals;
    EXPECT_EQ(chdir(cwd), 0);
    remove(path.c_str());
    return r;
}

std::vector<int> types(const Lexed &l)
{
    std::vector<int> v;
    for (const Tok &t : l.toks)
        v.push_back(t.type);
    return v;
}

}  // namespace

TEST(Lexer, NewlineBetweenEnderAndBeginnerIsSemicolon)
{
    struct Case {
        const char *src;
        std::vector<int> want;
    } cases[] = {
        {"x := 1\ny := 2\n", {IDENT, ASSIGN, INTLIT, SEMICOL, IDENT, ASSIGN, INTLIT, EOFX}},
        // "+" cannot end an expression: the line goes on.
        {"x +\ny\n", {IDENT, PLUS, IDENT, EOFX}},
        // "else" cannot begin one.
        {"x\nelse y\n", {IDENT, ELSE, IDENT, EOFX}},
        // Comments and blank lines between them still count as a line end.
        {"f()  # call\n\n  return\n", {IDENT, LPAREN, RPAREN, SEMICOL, RETURN, EOFX}},
        // A last line without a newline still ends.
        {"a\nb", {IDENT, SEMICOL, IDENT, EOFX}},
        // Line ends written CR LF read as LF.
        {"x := 1\r\ny := 2\r\n", {IDENT, ASSIGN, INTLIT, SEMICOL, IDENT, ASSIGN, INTLIT, EOFX}},
        {"", {EOFX}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(types(lex(c.src)), c.want) << c.src;
}

TEST(Lexer, InsertedSemicolonPositionAndText)
{
    Lexed l = lex("abc\n   def\n");
    ASSERT_EQ(l.toks.size(), 4u);
    EXPECT_EQ(l.toks[1].type, SEMICOL);
    EXPECT_EQ(l.toks[1].text, ";");
    EXPECT_EQ(l.toks[1].line, 1);   // the line it ends
    EXPECT_EQ(l.toks[1].col, 0);
    EXPECT_EQ(l.toks[2].text, "def");   // yytext restored for the held token
    EXPECT_EQ(l.toks[2].line, 2);
    EXPECT_EQ(l.toks[2].col, 4);
}

TEST(Lexer, ReservedWordsAndIdentifiers)
{
    Lexed l = lex("procedure main(Args) while End end _x9\n");
    EXPECT_EQ(types(l), (std::vector<int>{PROCEDURE, IDENT, LPAREN, IDENT, RPAREN, WHILE, IDENT, END, IDENT, EOFX}));
    EXPECT_EQ(l.toks[1].text, "main");
    EXPECT_EQ(l.toks[6].text, "End");
    EXPECT_EQ(l.toks[7].text, "end");
    EXPECT_EQ(l.toks[8].text, "_x9");
    for (const tokrec *t = &toktab[6]; t->t_word != nullptr; t++) {
        Lexed w = lex(std::string(t->t_word) + "\n");
        ASSERT_EQ(w.toks.size(), 2u) << t->t_word;
        EXPECT_EQ(w.toks[0].type, t->t_type) << t->t_word;
        EXPECT_EQ(w.toks[0].text, t->t_word);
    }
}

// Every operator spelling alone gives its own token.
TEST(Lexer, EveryOperator)
{
    for (int i = 0; optab[i].t_word != nullptr; i++) {
        Lexed l = lex(std::string(optab[i].t_word) + " \n");
        ASSERT_GE(l.toks.size(), 1u) << optab[i].t_word;
        EXPECT_EQ(l.toks[0].type, optab[i].t_type) << optab[i].t_word;
        EXPECT_EQ(l.errors, 0) << optab[i].t_word;
    }
    EXPECT_EQ(types(lex("a+:b")), (std::vector<int>{IDENT, PCOLON, IDENT, EOFX}));
    EXPECT_EQ(types(lex("a+:=b")), (std::vector<int>{IDENT, AUGPLUS, IDENT, EOFX}));
    EXPECT_EQ(types(lex("x:=:y")), (std::vector<int>{IDENT, SWAP, IDENT, EOFX}));
    EXPECT_EQ(types(lex("a<->b")), (std::vector<int>{IDENT, REVSWAP, IDENT, EOFX}));
    EXPECT_EQ(types(lex("$(x$)")), (std::vector<int>{LBRACE, IDENT, RBRACE, EOFX}));
    EXPECT_EQ(types(lex("x.y")), (std::vector<int>{IDENT, DOT, IDENT, EOFX}));
}

TEST(Lexer, InvalidCharacters)
{
    struct Case {
        const char *src;
        std::vector<int> want;
        int errors;
    } cases[] = {
        {"a %:b", {IDENT, EOFX}, 1},            // the letter read after "%:" goes too
        {"a <<=:1", {IDENT, EOFX}, 1},
        {"a $x", {IDENT, IDENT, EOFX}, 1},       // after "$" it stays
        {"`x", {IDENT, EOFX}, 1},
        {"x\n`y\n", {IDENT, SEMICOL, IDENT, EOFX}, 1},
        {"\x80\x01 x", {IDENT, EOFX}, 2},
    };
    for (const Case &c : cases) {
        Lexed l = lex(c.src);
        EXPECT_EQ(types(l), c.want) << c.src;
        EXPECT_EQ(l.errors, c.errors) << c.src;
    }
    Lexed l = lex(std::string("a\0b", 3));
    EXPECT_EQ(types(l), (std::vector<int>{IDENT, IDENT, EOFX}));
    EXPECT_EQ(l.err, "File t.qnt; Line 1 # invalid character\n");
}

TEST(Lexer, Numbers)
{
    struct Case {
        const char *src;
        int type;
        const char *text;
    } cases[] = {
        {"42", INTLIT, "42"},
        {"007", INTLIT, "007"},
        {"2k", INTLIT, "2048"},
        {"1m", INTLIT, "1048576"},
        {"3G", INTLIT, "3221225472"},
        {"1t", INTLIT, "1099511627776"},
        {"1P", INTLIT, "1125899906842624"},
        {"0k", INTLIT, "0"},
        {"007k", INTLIT, "7168"},
        {"99999999999999999999999k", INTLIT, "102399999999999999999998976"},
        {"36rZZ", INTLIT, "36rZZ"},
        {"16rff", INTLIT, "16rff"},
        {"2r1010", INTLIT, "2r1010"},
        {"1.5", REALLIT, "1.5"},
        {"1.5k", REALLIT, "1.5"},
        {".5", REALLIT, ".5"},
        {"1.", REALLIT, "1."},
        {"1e10", REALLIT, "1e10"},
        {"2.5E-3", REALLIT, "2.5E-3"},
        {"1e+7", REALLIT, "1e+7"},
    };
    for (const Case &c : cases) {
        Lexed l = lex(c.src);
        ASSERT_EQ(l.toks.size(), 2u) << c.src;
        EXPECT_EQ(l.toks[0].type, c.type) << c.src;
        EXPECT_EQ(l.toks[0].text, c.text) << c.src;
        EXPECT_EQ(l.errors, 0) << c.src << l.err;
    }
    // A multiplier letter that does not end the word is not one.
    Lexed l = lex("3km 1.5km 2k_");
    EXPECT_EQ(types(l), (std::vector<int>{INTLIT, IDENT, REALLIT, IDENT, INTLIT, IDENT, EOFX}));
    EXPECT_EQ(l.toks[0].text, "3");
    EXPECT_EQ(l.toks[1].text, "km");
    EXPECT_EQ(l.toks[3].text, "km");
    EXPECT_EQ(l.toks[5].text, "k_");
}

TEST(Lexer, NumberErrors)
{
    struct Case {
        const char *src;
        const char *err;
        std::vector<int> want;
    } cases[] = {
        {"37r1", "File t.qnt; Line 1 # \"37r\": invalid radix for integer literal\n", {INTLIT, EOFX}},
        {"1r0", "File t.qnt; Line 1 # \"1r\": invalid radix for integer literal\n", {INTLIT, EOFX}},
        {"99999999999999999999999r1", "File t.qnt; Line 1 # \"99999999999999999999999r\": invalid radix for integer literal\n",
         {INTLIT, EOFX}},
        {"8r9", "File t.qnt; Line 1 # \"8r9\": invalid integer literal\n", {INTLIT, EOFX}},
        {"8r;", "File t.qnt; Line 1 # \"8r\": invalid integer literal\n", {INTLIT, SEMICOL, EOFX}},
        {"8r19", "File t.qnt; Line 1 # \"8r19\": invalid digit in integer literal\n", {INTLIT, EOFX}},
        // After a bad digit the radix counts as 35, so only z is still wrong.
        {"8r19y9z", "File t.qnt; Line 1 # \"8r19\": invalid digit in integer literal\n"
                    "File t.qnt; Line 1 # \"8r19y9z\": invalid digit in integer literal\n", {INTLIT, EOFX}},
        {"1e", "File t.qnt; Line 1 # \"1e\": invalid real literal\n", {REALLIT, EOFX}},
        {"1e+x", "File t.qnt; Line 1 # \"1e+\": invalid real literal\n", {REALLIT, IDENT, EOFX}},
    };
    for (const Case &c : cases) {
        Lexed l = lex(c.src);
        EXPECT_EQ(l.err, c.err) << c.src;
        EXPECT_EQ(types(l), c.want) << c.src;
    }
}

TEST(Lexer, StringsAndCsets)
{
    struct Case {
        const char *src;
        int type;
        std::string text;
    } cases[] = {
        {R"("abc")", STRINGLIT, "abc"},
        {R"('abc')", CSETLIT, "abc"},
        {R"("")", STRINGLIT, ""},
        {R"("\x41\^c\q")", STRINGLIT, "A\x03q"},
        {R"("\x4G\x")", STRINGLIT, std::string("\x04G\0", 3)},
        {R"("\101\0z\777")", STRINGLIT, std::string("A\0z\xff", 4)},
        {R"("\1234")", STRINGLIT, "S4"},
        {R"("\b\d\e\f\l\n\r\t\v\N\T")", STRINGLIT, "\b\x7f\x1b\f\n\n\r\t\v\n\t"},
        {R"("\"\'\\\8\9")", STRINGLIT, "\"'\\\x08\x09"},
        {R"('"#')", CSETLIT, "\"#"},
        // Continuation: underscore, then nothing but blanks to the line end.
        {"\"abc_  \n    def\"", STRINGLIT, "abcdef"},
        {"\"abc_\r\n\tdef\"", STRINGLIT, "abcdef"},
        {"\"a_b_ c\"", STRINGLIT, "a_b_ c"},
        {"\"a__\n_\n b\"", STRINGLIT, "a_b"},
    };
    for (const Case &c : cases) {
        Lexed l = lex(c.src);
        ASSERT_EQ(l.toks.size(), 2u) << c.src;
        EXPECT_EQ(l.toks[0].type, c.type) << c.src;
        EXPECT_EQ(l.toks[0].text, c.text) << c.src;
        EXPECT_EQ(l.errors, 0) << c.src << l.err;
    }
    // A line end inside a literal leaves it unclosed; the line end still
    // counts, so the next line begins a new expression.
    Lexed l = lex("s := \"abc\nt\n");
    EXPECT_EQ(l.err, "File t.qnt; Line 1 # unclosed quote\n");
    EXPECT_EQ(types(l), (std::vector<int>{IDENT, ASSIGN, STRINGLIT, SEMICOL, IDENT, EOFX}));
    for (const char *src : {"\"abc", "'ab\\", "\"\\^", "\"x\\\ny\""}) {
        Lexed u = lex(src);
        EXPECT_NE(u.err.find("unclosed quote"), std::string::npos) << src;
    }
}

TEST(Lexer, Positions)
{
    Lexed l = lex("\tx\n  y\n\"\b\" z\n");
    ASSERT_EQ(l.toks.size(), 7u);
    EXPECT_EQ(l.toks[0].col, 9);    // after a tab
    EXPECT_EQ(l.toks[2].line, 2);
    EXPECT_EQ(l.toks[2].col, 3);
    EXPECT_EQ(l.toks[4].col, 1);
    EXPECT_EQ(l.toks[5].col, 3);    // the backspace stepped back one column
    EXPECT_EQ(l.toks[6].type, EOFX);
    EXPECT_EQ(l.toks[6].line, 0);   // the end of a file ending in a newline
}

// The lexer's own form of the directive: "#line" right after a line end.
// (With a blank after "#line" the preprocessor takes the line itself.)
TEST(Lexer, LineDirectives)
{
    Lexed l = lex("#line10 \"foo.qnt\"\nx\n#line3\ny #line 50\n%\n");
    ASSERT_EQ(l.toks.size(), 5u);
    EXPECT_EQ(l.toks[0].line, 11);
    EXPECT_EQ(l.toks[2].line, 4);
    EXPECT_EQ(l.errors, 0);
    // Not "line": a comment.
    EXPECT_EQ(types(lex("#lin\nx\n#\n")), (std::vector<int>{IDENT, EOFX}));

    Lexed e = lex("x\n#line\n#lineq\n#line7 f\n#line8 \"g\ny\n");
    EXPECT_EQ(e.err, "File t.qnt; Line 2 # no line number in #line directive\n"
                     "File t.qnt; Line 3 # no line number in #line directive\n"
                     "File t.qnt; Line 4 # '\"' missing from file name in #line directive\n"
                     "File t.qnt; Line 8 # '\"' missing from file name in #line directive\n");
    ASSERT_EQ(e.toks.size(), 4u);
    EXPECT_EQ(e.toks[2].line, 9);

    // The file named becomes the one messages name.
    Lexed f = lex("#line4\"other.qnt\"\n`\n");
    EXPECT_EQ(f.err, "File other.qnt; Line 5 # invalid character\n");
}

// Sources of any size end in tokens: nothing here has a fixed limit.
TEST(Lexer, HugeTokens)
{
    std::string id(300000, 'q');
    std::string str = "\"" + std::string(2000000, 'z') + "\"";
    std::string num(100000, '7');
    Lexed l = lex(id + "\n" + str + "\n" + num + "k\n#line 12 \"" + std::string(5000, 'f') + "\"\nx\n");
    ASSERT_EQ(l.toks.size(), 8u);
    EXPECT_EQ(l.toks[0].text, id);
    EXPECT_EQ(l.toks[2].text.size(), 2000000u);
    EXPECT_EQ(l.toks[4].text.size(), 100003u);
    EXPECT_EQ(l.toks[6].line, 13);
    EXPECT_EQ(l.errors, 0) << l.err;

    Lexed big = lex("#line 99999999999999999999\nx\ny\n");
    EXPECT_EQ(big.errors, 0);
    ASSERT_EQ(big.toks.size(), 4u);
    EXPECT_GT(big.toks[2].line, 0);
}

TEST(StringTable, InterningIsByLengthAndBytes)
{
    init_str();
    auto install = [](const std::string &s) {
        for (char c : s)
            AppendChar(&lex_sbuf, c);
        return str_install(&lex_sbuf);
    };
    const char *a = install("hello");
    const char *b = install("hello");
    const char *c = install(std::string("hello\0", 6));
    const char *d = install("");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_STREQ(d, "");
    // Strings stay put while the buffer grows under them.
    std::vector<std::pair<const char *, std::string>> kept;
    for (int i = 0; i < 3000; i++) {
        std::string s = "name" + std::to_string(i) + std::string(i % 50, 'x');
        kept.emplace_back(install(s), s);
    }
    for (auto &[p, s] : kept) {
        EXPECT_EQ(std::string(p), s);
        EXPECT_EQ(install(s), p);
    }
}

// Random and mutated sources through the preprocessor and the lexer: each
// ends in tokens and counted errors, with the end-of-file token last.
TEST(Lexer, RandomSourcesEnd)
{
    const char *pieces[] = {
        "$define A B\n", "$define B A A\n", "$undef A\n", "$ifdef A\n", "$ifndef B\n", "$else\n",
        "$endif\n", "$include \"t.qnt\"\n", "$include x\n", "$line 2147483647 \"f\"\n", "$error e\n",
        "#line 99999999999 \"g\"\n", "#line", "\"str_\n  ing\\x4\\^", "'cs\\", "16rZZ", "36r", "1e+",
        "2k", "3km", ".5", "x.y", ":=:", "<<=:=", "%:", "$(", "$", "\t", "\b", "\r\n", "\n", "#", " ",
        "procedure", "end", "_", "\\", "\0", "\xff", "A", "B", "(", ")", ";",
    };
    unsigned seed = 12345;
    auto rnd = [&seed](unsigned n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    };
    for (int run = 0; run < 1500; run++) {
        std::string src;
        int n = rnd(60);
        for (int i = 0; i < n; i++) {
            if (rnd(4) == 0) {
                src += static_cast<char>(rnd(256));
            } else {
                const char *p = pieces[rnd(sizeof pieces / sizeof pieces[0])];
                src += *p != '\0' ? std::string(p) : std::string(1, '\0');
            }
        }
        Lexed l = lex(src);
        ASSERT_FALSE(l.toks.empty()) << run;
        EXPECT_EQ(l.toks.back().type, EOFX) << run;
    }
}
