// The words of the C build's command: how -C and -p texts split, how -nO
// drops optimisation words, and the command line that -v 3 prints.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "compiler/cbuild.h"
#include "compiler/options.h"

using namespace qc;

TEST(CBuild, SplitWordsKeepsQuotedBlanksAndDropsQuotes)
{
    struct Case {
        const char *text;
        std::vector<std::string> words;
    };
    // Quotes may open in the middle of a word, so -DN="a b"x stays one word. An empty pair makes
    // an empty word, while blanks alone make none, and an unclosed quote runs to the end. A ';' is
    // an ordinary character, since no shell reads the text.
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"-g  -Wall\t-DX", {"-g", "-Wall", "-DX"}},
        {"'a b' c", {"a b", "c"}},
        {"-DN=\"a b\"x", {"-DN=a bx"}},
        {"\"q\\\"uote\" \"back\\\\slash\"", {"q\"uote", "back\\slash"}},
        {"'it\\'s", {"it\\s"}},   // no escapes inside single quotes
        {"a\\ b", {"a\\", "b"}},        // nor outside quotes
        {"'' x", {"", "x"}},
        {"'open quote", {"open quote"}},
        {"a;rm -rf x", {"a;rm", "-rf", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST(CBuild, StripOOptionsDropsWholeWordsOnly)
{
    struct Case {
        const char *text, *want;
    };
    // The blanks around a dropped word stay, hence the two in "gcc  -g". A word is judged by how
    // it begins once its quotes are off: '-O2 x' goes, "-DA=-O1" does not. Kept words retain their
    // quotes, because the text is split later.
    const Case cases[] = {
        {"-O2", ""},
        {"gcc -O3 -g", "gcc  -g"},
        {"-Os -fno-O", " -fno-O"},
        {"cc '-O2 x' \"-DA=-O1\"", "cc  \"-DA=-O1\""},   // a quoted blank stays inside its word
        {"-DX='a -O2'", "-DX='a -O2'"},
        {"-o out", "-o out"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strip_O_options(c.text), c.want) << c.text;
}

TEST(CBuild, QuotedWordsReadBackAsThemselves)
{
    const std::vector<std::string> words = {"plain", "", "a b", "it's", "x\"y\\z", "tab\there", "a;b"};
    std::string line;
    // The blank after each word only separates; the empty word survives because quote_word() gives
    // it quotes.
    for (const std::string &w : words)
        line += quote_word(w) + " ";
    EXPECT_EQ(split_words(line), words);
    EXPECT_EQ(quote_word("plain"), "plain");
}

TEST(CBuild, CommandOrderAndOptions)
{
    // The options are globals shared by all tests in the program, which is why the lists are
    // emptied again at the end.
    runtime_path = "/r oot";
    link_libraries = {"/db/one.a", "/r oot/rt/lib/rt.a", "-lm"};
    flag_c_compiler_given = 1;
    c_compiler_name = "ccache 'my cc' -O3";
    c_compiler_options = " -g '-DNAME=a b'";
    // Drops the -O3 from the compiler's text and leaves out the -O2 that the second half expects.
    enable_hc_opts = 0;
    flag_debug_symbols = 1;
    // Both names begin with '-', so they get "./" in front; otherwise the compiler would read them
    // as options.
    std::vector<std::string> cmd = c_command("-dir/x.c", "-x");
    // Each element is one finished argument, so "/r oot" needs no quotes. The first -g comes from
    // the debug flag, the second from the option text. Libraries follow the source, as the linker
    // resolves symbols from left to right.
    const std::vector<std::string> want = {
        "ccache", "my cc", "-std=c11", "-m64", "-fno-omit-frame-pointer", "-fno-strict-aliasing", "-Wall",
        "-Wextra", "-Wno-unused-value", "-Wno-return-type", "-Wno-unused-variable",
        "-Wno-unused-but-set-variable", "-Wno-unused-parameter", "-Wno-unused-but-set-parameter",
        "-Wno-unused-function", "-Wno-missing-field-initializers", "-g", "-g",
        "-DNAME=a b", "-I/r oot/rt/include", "-o", "./-x", "./-dir/x.c", "/db/one.a", "/r oot/rt/lib/rt.a", "-lm"};
    EXPECT_EQ(cmd, want);

    // Without -C the compiler is gcc and -O2 stays; -p words are never filtered.
    flag_c_compiler_given = 0;
    enable_hc_opts = 1;
    flag_debug_symbols = 0;
    c_compiler_options = " -O0";
    cmd = c_command("x.c", "x");
    ASSERT_GE(cmd.size(), 3u);
    EXPECT_EQ(cmd[0], "gcc");
    EXPECT_EQ(cmd[3], "-O2");
    EXPECT_NE(std::find(cmd.begin(), cmd.end(), "-O0"), cmd.end());
    c_compiler_options.clear();
    link_libraries.clear();
}

TEST(CBuild, RunCommandAnswersTheExitStatus)
{
    EXPECT_EQ(run_command({"true"}), 0);
    EXPECT_EQ(run_command({"false"}), 1);
    // Any failure is answered with 1: the 3 is not passed on, and a missing program or an empty
    // command counts the same.
    EXPECT_EQ(run_command({"sh", "-c", "exit 3"}), 1);
    EXPECT_EQ(run_command({"/nonexistent/tool"}), 1);
    EXPECT_EQ(run_command({}), 1);
}
