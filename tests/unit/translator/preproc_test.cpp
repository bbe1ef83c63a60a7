// The preprocessor through its own entry points: the text it delivers and the
// messages it writes, for the directives, expansion and includes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/unit/translator/capture.h"
#include "translator/lexer.h"
#include "translator/preproc.h"

namespace {

struct Pre {
    std::string out;
    std::string err;
    int errors;
};

// A scratch directory holding the files of one test; the test runs in it so
// that messages name the files by their plain names.
class PreprocTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch_dir() + "/ppXXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(cwd), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void write(const std::string &name, const std::string &text)
    {
        FILE *f = fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    static Pre run(const std::string &name, const char *lpath = "")
    {
        tfatals = 0;
        nocode = 0;
        Capture err(stderr);
        Pre p;
        EXPECT_EQ(ppinit(name.c_str(), lpath, 0), 1);
        int c;
        while ((c = ppch()) != -1)
            p.out += static_cast<char>(c);
        EXPECT_EQ(ppch(), -1);  // and again after the end
        p.err = err.text();
        p.errors = tfatals;
        return p;
    }

    // The text of one file t.qnt, without the #line line that opens it.
    static Pre text(const std::string &src)
    {
        write("t.qnt", src);
        Pre p = run("t.qnt");
        const std::string head = "#line 0 \"t.qnt\"\n";
        EXPECT_EQ(p.out.compare(0, head.size(), head), 0) << p.out;
        p.out.erase(0, head.size());
        return p;
    }

    std::string dir;
    char cwd[4096];
};

}  // namespace

TEST_F(PreprocTest, PlainLines)
{
    EXPECT_EQ(text("a\n\nb").out, "a\n\nb\n");          // a last line gains its newline
    EXPECT_EQ(text("a\r\nb\r\n\r\n").out, "a\nb\n\n");  // CR LF reads as LF
    EXPECT_EQ(text(std::string("a\0b\n", 4)).out, std::string("a\0b\n", 4));
    EXPECT_EQ(text("").out, "");
}

TEST_F(PreprocTest, DefineAndExpand)
{
    struct Case {
        const char *src;
        const char *out;
    } cases[] = {
        {"$define X 42\nX+X1+_X\n", "\n42+X1+_X\n"},
        {"$define X   a b  \t\nX;\n", "\na b;\n"},
        {"$define E\n[E]\n", "\n[]\n"},                                   // empty value
        {"$define A B\n$define B A\nA B\n", "\n\nA B\n"},                 // busy: no endless loop
        {"$define A x A y\nA\n", "\nx A y\n"},
        {"$define F G G\n$define G 1\nF\n", "\n\n1 1\n"},                 // names in values expand
        {"$define X 1\n\"X\" 'X' 16rXX 1e10 X # X\n", "\n\"X\" 'X' 16rXX 1e10 1 # X\n"},
        {"$define X 1\n\"a\\\"X\" X\n", "\n\"a\\\"X\" 1\n"},
        {"$define S \"a#b\" # c\nS\n", "\n\"a#b\"\n"},
        {"$define X 1\n$undef X\nX\n", "\n\nX\n"},
        {"$define X 1\n$define X 1\nX\n", "\n\n1\n"},                     // same value: silent
        {"  $  define X 1\nX\n", "\n1\n"},                                // blanks before and after "$"
        {"$(X$)\n", "$(X$)\n"},                                           // not a directive
        {"$define _UNIX 0\n_UNIX _V9 _SQL _MS_WINDOWS_NT\n", "\n1 1 1 _MS_WINDOWS_NT\n"},
    };
    for (const Case &c : cases) {
        Pre p = text(c.src);
        EXPECT_EQ(p.out, c.out) << c.src;
        if (std::string(c.src).find("_UNIX 0") == std::string::npos) {
            EXPECT_EQ(p.err, "") << c.src;
        }
    }
}

TEST_F(PreprocTest, DirectiveErrors)
{
    struct Case {
        const char *src;
        const char *err;
    } cases[] = {
        {"$define\n", "File t.qnt; Line 1 # $define: missing name\n"},
        {"$define 1x 2\n", "File t.qnt; Line 1 # $define: missing name\n"},
        {"$define f(x) x\n", "File t.qnt; Line 1 # $define: \"(\" after name requires preceding space\n"},
        {"$define s \"abc\n", "File t.qnt; Line 1 # $define: unterminated literal\n"},
        {"$define X 1\n$define X 2\n", "File t.qnt; Line 2 # \"X\": value redefined\n"},
        {"$undef\n", "File t.qnt; Line 1 # $undef: missing name\n"},
        {"$undef X Y\n", "File t.qnt; Line 1 # $undef: too many arguments\n"},
        {"$ifdef\n$endif\n", "File t.qnt; Line 1 # $ifdef/$ifndef: missing name\n"},
        {"$ifndef X Y\n$endif\n", "File t.qnt; Line 1 # $ifdef/$ifndef: too many arguments\n"},
        {"$else\n", "File t.qnt; Line 1 # unexpected $else\n"},
        {"$endif\n", "File t.qnt; Line 1 # unexpected $endif\n"},
        {"$ifdef _V9\n$endif x\n", "File t.qnt; Line 2 # extraneous arguments on $else/$endif\n"},
        {"$ifdef _V9\n$else x\n$endif\n", "File t.qnt; Line 2 # extraneous arguments on $else/$endif\n"},
        {"$ifdef NO\n$else y\n$endif\n", "File t.qnt; Line 2 # extraneous arguments on $else/$endif\n"},
        {"$ifdef NO\n$ifdef NO\n$endif z\n$endif\n",
         "File t.qnt; Line 3 # extraneous arguments on $else/$endif\n"},
        {"$frob x\n", "File t.qnt; Line 1 # \"frob\": invalid preprocessing directive\n"},
        {"$ # nothing\n", "File t.qnt; Line 1 # invalid preprocessing directive\n"},
        {"$include\n", "File t.qnt; Line 1 # $include: invalid file name\n"},
        {"$include \"\"\n", "File t.qnt; Line 1 # $include: invalid file name\n"},
        {"$include a b\n", "File t.qnt; Line 1 # $include: too many arguments\n"},
        {"$include nosuch\n", "File t.qnt; Line 1 # \"nosuch\": cannot open\n"},
        {"$include \"/\"\n", "File t.qnt; Line 1 # \"/\": cannot open\n"},
        {"$line x\n", "File t.qnt; Line 1 # $line: no line number\n"},
        {"$line 5 \"f\n", "File t.qnt; Line 1 # $line: invalid file name\n"},
        {"$line 5 f g\n", "File t.qnt; Line 1 # $line: too many arguments\n"},
        {"$error stop here  \n", "File t.qnt; Line 1 # \"stop here  \": explicit $error\n"},
        {"$error\n", "File t.qnt; Line 1 # explicit $error\n"},
        {"$ifdef _V9\nx\n", "File t.qnt; Line 2 # unterminated $if\n"},
        {"$ifdef NO\nx\ny\n", "File t.qnt; Line 3 # unterminated $if\n"},
        // The first-column "#line" form is obeyed, but its errors are not reported.
        {"#line x\n#line 4 a b\n", ""},
    };
    for (const Case &c : cases) {
        Pre p = text(c.src);
        EXPECT_EQ(p.err, c.err) << c.src;
        int lines = 0;
        for (const char *e = c.err; *e; e++)
            lines += *e == '\n';
        EXPECT_EQ(p.errors, lines) << c.src;
    }
    // A redefinition keeps the first value.
    EXPECT_EQ(text("$define X 1\n$define X 2\nX\n").out, "\n\n1\n");
}

TEST_F(PreprocTest, Conditionals)
{
    struct Case {
        const char *src;
        const char *out;
    } cases[] = {
        {"$ifdef _V9\na\n$else\nb\n$endif\nc\n", "\na\n#line 5 \"t.qnt\"\nc\n"},
        {"$ifdef NO\na\n$else\nb\n$endif\nc\n", "#line 3 \"t.qnt\"\nb\n\nc\n"},
        {"$ifndef NO\na\n$endif\n", "\na\n\n"},
        {"$ifndef _POSIX\na\n$endif\n", "#line 3 \"t.qnt\"\n"},
        // Nested sections in skipped text are skipped whole, $else and all.
        {"$ifdef NO\n$ifdef _V9\nx\n$else\ny\n$endif\nz\n$else\nw\n$endif\n",
         "#line 8 \"t.qnt\"\nw\n\n"},
        // $line inside skipped text keeps the numbers right.
        {"$ifdef NO\n$line 100\nx\n$endif\ny\n", "#line 102 \"t.qnt\"\ny\n"},
        // A directive's "# comment" is no argument.
        {"$ifdef _V9 # yes\na\n$endif # done\n", "\na\n\n"},
        {"$ifdef NO\n$bogus\n$endif\n", "#line 3 \"t.qnt\"\n"},
    };
    for (const Case &c : cases) {
        Pre p = text(c.src);
        EXPECT_EQ(p.out, c.out) << c.src;
        EXPECT_EQ(p.err, "") << c.src;
    }
}

TEST_F(PreprocTest, LineDirective)
{
    Pre p = text("$line 20\na\n$line 7 \"x y.qnt\"\nb\n#line 3 z # c\nc\n$error e\n");
    EXPECT_EQ(p.out, "#line 20 \"t.qnt\"\na\n#line 7 \"x y.qnt\"\nb\n#line 3 \"z\"\nc\n\n");
    EXPECT_EQ(p.err, "File z; Line 5 # \"e\": explicit $error\n");
    // No limit on the length of the text: a long file name comes out whole.
    std::string name(3000, 'n');
    Pre l = text("$line 1 " + name + "\n");
    EXPECT_EQ(l.out, "#line 1 \"" + name + "\"\n");
}

TEST_F(PreprocTest, Includes)
{
    mkdir("inc", 0777);
    write("inc/a.qnt", "A1\n$include \"b.qnt\"\nA3");
    write("b.qnt", "B1\n");
    write("top.qnt", "T1\n$include \"inc/a.qnt\"\nT3\n");
    Pre p = run("top.qnt");
    EXPECT_EQ(p.out, "#line 0 \"top.qnt\"\nT1\n#line 0 \"inc/a.qnt\"\nA1\n#line 0 \"b.qnt\"\nB1\n"
                     "#line 2 \"inc/a.qnt\"\nA3\n#line 2 \"top.qnt\"\nT3\n");
    EXPECT_EQ(p.err, "");

    // Along the search list, by a plain name; quotes take a backslash
    // literally.
    write("x.qnt", "$include a\n$include \"inc/\\a.qnt\"\n");
    write("inc/a", "plain\n");
    Pre s = run("x.qnt", "nowhere:inc");
    EXPECT_EQ(s.out.find("#line 0 \"inc/a\"\nplain\n"), 16u) << s.out;
    EXPECT_NE(s.out.find("#line 0 \"inc/a.qnt\"\n"), std::string::npos) << s.out;

    // A file already open is reported once, and nothing more.
    write("c1.qnt", "$include c2\n");
    write("c2", "$include \"c1.qnt\"\nok\n");
    Pre c = run("c1.qnt");
    EXPECT_EQ(c.err, "File c2; Line 1 # \"c1.qnt\": circular include\n");
    EXPECT_EQ(c.errors, 1);
    // Also when $line has renamed it, or it is named another way.
    write("r.qnt", "$line 1 \"other\"\n$include \"r.qnt\"\n$include \"./r.qnt\"\n");
    Pre r = run("r.qnt");
    EXPECT_EQ(r.err, "File other; Line 2 # \"r.qnt\": circular include\n"
                     "File other; Line 3 # \"./r.qnt\": circular include\n");

    // Definitions made in an included file hold in its includer; a file's
    // unclosed $if is its own and leaves the includer's conditionals alone.
    write("d.qnt", "$define D 4\n$ifdef _V9\n");
    write("u.qnt", "$ifdef _V9\n$include \"d.qnt\"\nD\n$endif\n");
    Pre u = run("u.qnt");
    EXPECT_EQ(u.err, "File d.qnt; Line 2 # unterminated $if\n");
    EXPECT_NE(u.out.find("\n4\n"), std::string::npos) << u.out;
}

TEST_F(PreprocTest, StartingFiles)
{
    write("a.qnt", "$define Q 1\n");
    write("b.qnt", "Q _UNIX\n");
    run("a.qnt");
    // Definitions of one file never reach the next.
    EXPECT_EQ(run("b.qnt").out, "#line 0 \"b.qnt\"\nQ 1\n");
    Capture err(stderr);
    EXPECT_EQ(ppinit("missing.qnt", "", 0), 0);
    EXPECT_EQ(ppinit("a.qnt", "", 1), 0);      // no outside macro processor
    EXPECT_EQ(ppinit(".", "", 0), 0);          // a directory is no source
    EXPECT_EQ(err.text(), "");

    // ppdef and dlookup, as drivers use them.
    EXPECT_EQ(ppinit("b.qnt", "", 0), 1);
    ppdef("Q", "7");
    EXPECT_STREQ(cdefn_value(dlookup("Q", -1, "Q")), "7");
    ppdef("Q", nullptr);
    EXPECT_EQ(dlookup("Q", -1, "Q"), nullptr);
    EXPECT_EQ(dlookup("", 0, "x"), nullptr);   // the empty name is never defined
}

// Input of any size ends in text or counted errors: long lines, long names
// and values, deep nesting.
TEST_F(PreprocTest, NoSizeLimits)
{
    std::string name(40000, 'N');
    std::string value(70000, 'v');
    std::string line(300000, 'x');
    Pre p = text("$define " + name + " " + value + "\n" + name + "\n" + line + "\n");
    EXPECT_EQ(p.out, "\n" + value + "\n" + line + "\n");
    EXPECT_EQ(p.err, "");

    std::string deep;
    for (int i = 0; i < 100000; i++)
        deep += "$ifdef NO\n";
    Pre d = text("$ifdef NO\n" + deep + "$endif\n");
    EXPECT_EQ(d.err, "File t.qnt; Line 100002 # unterminated $if\n");
    EXPECT_EQ(d.errors, 1);

    // Nesting in kept text, and closing it again.
    std::string kept, closes;
    for (int i = 0; i < 20000; i++) {
        kept += "$ifdef _V9\n";
        closes += "$endif\n";
    }
    Pre k = text(kept + "z\n" + closes);
    EXPECT_EQ(k.err, "");
    EXPECT_NE(k.out.find("z"), std::string::npos);
}
