// The linker's units that a whole link does not pin down on its own: the
// shared opcode and builtin tables, the ucode reader's number forms, the
// prologue, compression in place and the execute bits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/builtins.h"
#include "common/opcodes.h"
#include "tests/unit/translator/capture.h"
#include "translator/driver.h"
#include "translator/linker/linker.h"
#include "translator/linker/linksym.h"

namespace
{

// Reads in binary so that NULs and CR LF line ends come back byte for byte. A file that can't be
// opened reads as an empty string, so a missing file shows up as a failed comparison in the
// caller.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The length comes from the string rather than from a NUL, and
// the stream closes on return, so code that opens the file next sees all of it.
void spit(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// ---------------------------------------------------------------------------
// The opcode table
// ---------------------------------------------------------------------------

TEST(Opcodes, EveryNameIsFoundWithItsNumberAndNearMissesAreNot)
{
    // Counts the rows up to the one with a null name, so that NOPCODES and the table can't drift
    // apart unnoticed.
    int rows = 0;
    for (int i = 0; optable[i].name; i++, rows++) {
        const char *name = optable[i].name;
        const OpEntry *op = oplookup(name);
        ASSERT_NE(op, nullptr) << name;
        EXPECT_EQ(op->number, optable[i].number) << name;
        std::string upper = name;
        // This needs names that begin with a lower-case letter: toupper leaves any other character
        // as it is, and the lookup would then find the row.
        upper[0] = (char)toupper(upper[0]);
        EXPECT_EQ(oplookup(upper.c_str()), nullptr) << upper;
        EXPECT_EQ(oplookup((std::string(name) + "x").c_str()), nullptr) << name;
    }
    EXPECT_EQ(rows, NOPCODES);
    EXPECT_EQ(oplookup(""), nullptr);
    EXPECT_EQ(oplookup("pus"), nullptr);  // a prefix of push1 and pushn1
}

TEST(Opcodes, SharedNumbersAndNumbersOnlyTheMachineUses)
{
    EXPECT_EQ(oplookup("record")->number, 105);
    EXPECT_EQ(oplookup("version")->number, 105);
    EXPECT_EQ(oplookup("impl")->number, oplookup("con")->number);
    EXPECT_EQ(oplookup("error")->number, oplookup("filen")->number);
    EXPECT_EQ(oplookup("trace")->number, oplookup("colm")->number);
    EXPECT_EQ(oplookup("noop")->kind, K_None);
    // The forms of var, and the quickened forms, have no ucode spelling.
    EXPECT_EQ(oplookup("arg"), nullptr);
    EXPECT_EQ(oplookup("goto_addr"), nullptr);
    EXPECT_STREQ(opname(Op_Arg), "arg");
    EXPECT_STREQ(opname(Op_GotoAddr), "goto_addr");
    // con and impl share a number, so going from number back to name has to settle on one
    // spelling, and that is con.
    EXPECT_STREQ(opname(106), "con");
    // A number without an operation gives null, so a caller that prints the name has to check for
    // it first.
    EXPECT_EQ(opname(79), nullptr);
    EXPECT_EQ(opname(121), nullptr);
}

TEST(Builtins, CatalogueIsOneListWithPositionsFromOne)
{
    EXPECT_EQ(NBUILTINS, 299);
    // Positions start at one, which leaves 0 free to mean "no such builtin". Indexing the table
    // therefore takes the position less one.
    EXPECT_EQ(builtin_index(builtin_table[0].name), 1);
    EXPECT_EQ(builtin_index(builtin_table[NBUILTINS - 1].name), NBUILTINS);
    EXPECT_STREQ(builtin_table[builtin_index("write") - 1].name, "write");
    EXPECT_EQ(builtin_table[builtin_index("open") - 1].nparams, -3);
    EXPECT_EQ(builtin_table[builtin_index("name") - 1].undereferenced, 1);
    EXPECT_EQ(builtin_index("Write"), 0);
    EXPECT_EQ(builtin_index("main"), 0);
}

// ---------------------------------------------------------------------------
// The ucode reader
// ---------------------------------------------------------------------------

// Reads from an in-memory ucode text with the linker's tables freshly made.
class Reader : public ::testing::Test
{
  protected:
    void SetUp() override { lnk::linit(); }
    void TearDown() override
    {
        // input() leaves its last stream open, so it is closed here, before the tables go.
        if (lnk::infile)
            fclose(lnk::infile);
        lnk::infile = nullptr;
        lnk::lmfree();
    }
    // The text is kept in a member because fmemopen reads from the caller's buffer instead of
    // copying it: the string has to live as long as the stream does.
    void input(const std::string &s)
    {
        text = s;
        if (lnk::infile)
            fclose(lnk::infile);
        lnk::infile = fmemopen(text.data(), text.size(), "rb");
        // A line end seen in the previous text must not count for this one.
        lnk::nlflag = 0;
        lnk::inname = "test.u";
    }
    std::string text;
};

TEST_F(Reader, IntegerLiterals)
{
    struct {
        const char *text;
        long long value;  // -1: kept as text
    } cases[] = {
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", -1},
        {"99999999999999999999", -1},
        {"16rFF", 255},
        {"36rZ", 35},
        {"36rz", 35},
        {"0", 0},
        {"2r1010", 10},
    };
    for (const auto &c : cases) {
        input(std::string(c.text) + "\n");
        // Still -1 after the call means the literal became a number; an offset of 0 or more says
        // where its text was put.
        lnk::word textoff = -1;
        lnk::word v = lnk::getint((int)strlen(c.text), &textoff);
        // The literals carry no sign, so no row can have -1 as its real value.
        if (c.value == -1) {
            EXPECT_EQ(v, -1) << c.text;
            ASSERT_GE(textoff, 0) << c.text;
            EXPECT_STREQ(lnk::lsp(textoff), c.text);
        } else {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(textoff, -1) << c.text;
        }
    }
}

TEST_F(Reader, DamagedNumbersAreReportedNotRead)
{
    // In turn: a letter after decimal digits, a radix with no digits, radixes below 2 and above
    // 36, and no number at all.
    const char *damaged[] = {"12x\n", "16r\n", "1r5\n", "99rA\n", "\n"};
    for (const char *d : damaged) {
        input(d);
        lnk::word t = -1;
        // The count leaves out the newline, so "12x" asks for 3 characters. A lone newline would
        // give 0, so it asks for 1 and meets the line end instead of a digit.
        EXPECT_THROW(lnk::getint(d[0] == '\n' ? 1 : (int)strlen(d) - 1, &t), lnk::UcodeDamage) << d;
    }
    input("\t\n");
    EXPECT_THROW(lnk::getdec(), lnk::UcodeDamage);
    input("abc\n");
    EXPECT_THROW(lnk::getoct(), lnk::UcodeDamage);
    input("3,141,142\n");  // a literal of 3 bytes that has 2
    EXPECT_THROW(lnk::getstrlit(lnk::getdec()), lnk::UcodeDamage);
    // strtod would take this word as infinity, so the reader has to refuse it itself.
    input("inf\n");
    EXPECT_THROW(lnk::getreal(), lnk::UcodeDamage);
}

TEST_F(Reader, FieldsSeparatedByCommasTabsOrBlanksReadTheSame)
{
    for (const char *line : {"\tcon\t3,004000,1.5\n", "\tcon\t3\t004000\t1.5\n", "\tcon 3 004000 1.5\r\n"}) {
        input(line);
        const char *name;
        // Each call goes on where the last one stopped, so the calls must follow the order of the
        // fields.
        EXPECT_EQ(lnk::getopc(&name), Op_Con) << line;
        EXPECT_EQ(lnk::getdec(), 3) << line;
        EXPECT_EQ(lnk::getoct(), 04000) << line;
        EXPECT_EQ(lnk::getreal(), 1.5) << line;
        // Reading the last field also takes the line end, whether LF or CR LF, and records it
        // here.
        EXPECT_EQ(lnk::nlflag, 1) << line;
    }
}

TEST_F(Reader, RealsAreCorrectlyRounded)
{
    // Among these are the smallest normal double, a power of ten with no exact double, more digits
    // than a double keeps, and an overflow to infinity. The comparison is exact, so an error in
    // the last bit fails.
    for (const char *r :
         {"0.1", "2.2250738585072014e-308", "1e23", "123456789012345678901234567890.5", "1e400", "0e0"}) {
        input(std::string(r) + "\n");
        EXPECT_EQ(lnk::getreal(), strtod(r, nullptr)) << r;
    }
}

TEST_F(Reader, LiteralsAndIdentifiersShareTheStringSpace)
{
    // The first number is the length and the rest are bytes in octal: 141, 142 and 143 are a, b
    // and c.
    input("3,141,142,143\n");
    lnk::word lit = lnk::getstrlit(lnk::getdec());
    EXPECT_EQ(lnk::instid("abc"), lit);
    input("3,101,012,000\n");  // A, newline, NUL
    lnk::word nul = lnk::getstrlit(lnk::getdec());
    // Four bytes are compared: the three of the literal, whose last is itself a NUL, and the
    // terminator stored after them.
    EXPECT_EQ(memcmp(lnk::lsp(nul), "A\n\0", 4), 0);
    // As C strings the two are equal; only the length, 3 against 2, keeps them apart.
    EXPECT_NE(nul, lnk::instid("A\n"));
}

// ---------------------------------------------------------------------------
// The prologue
// ---------------------------------------------------------------------------

TEST(Prologue, FillsMultiplesOfEightWithTheSentinelLineIntact)
{
    char *saved = qentxloc;
    // Twenty-four lengths in a row meet each remainder modulo 8 three times.
    for (int n = 1; n <= 24; n++) {
        std::string vm(n, 'v');
        qentxloc = vm.data();
        std::string t = lnk::batch_text();
        EXPECT_EQ(t.size() % 8, 0u) << n;
        // The NUL is appended as a character because a string built from a literal would stop
        // before it.
        std::string tail = std::string("\n\f\n") + '\0';
        ASSERT_GE(t.size(), 8u);
        EXPECT_EQ(t.substr(t.size() - 4), tail) << n;
        size_t s = t.find(std::string("\n") + lnk::Sentinel + "\r\n");
        ASSERT_NE(s, std::string::npos) << n;
        // What lies between the CR LF after the sentinel and the four closing bytes. There is at
        // least one blank, so a text that would already fit gets a full eight, and one that is 3
        // over a multiple gets five.
        size_t blanks = t.size() - 4 - (s + 1 + strlen(lnk::Sentinel) + 2);
        EXPECT_GE(blanks, 1u) << n;
        EXPECT_LE(blanks, 8u) << n;
        EXPECT_EQ(t.find_first_not_of(' ', s + 1 + strlen(lnk::Sentinel) + 2), t.size() - 4) << n;
    }
    // The path is quoted for the shell: nothing in it is expanded.
    std::string odd = "/opt/it's $HOME/veqentx";
    qentxloc = odd.data();
    std::string t = lnk::batch_text();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // quote in the path closes the quoted string, stands escaped, and opens it again.
    EXPECT_EQ(t.rfind("#!/bin/sh\nexec '/opt/it'\\''s $HOME/veqentx' \"$0\" \"$@\"\n", 0), 0u) << t;
    // The global points into a local string until this puts the old value back.
    qentxloc = saved;
}

// ---------------------------------------------------------------------------
// Compression and the execute bits, on a linked file
// ---------------------------------------------------------------------------

class LinkedFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = std::filesystem::path(scratch_dir()) / "linked";
        std::filesystem::create_directories(dir);
        old = std::filesystem::current_path();
        // The tests name their files relative to this directory.
        std::filesystem::current_path(dir);
        spit("p.u", "version\tU12.1.00\nuid\tp.u1-1-0\nimpl\tlocal\nglobal\t1\n\t0,000005,main,0\n\f\n"
                    "proc main\n\tcon\t0,004000,2.5\n\tdeclend\n\tfilen\tp.qnt\n\tline\t1\n\tcolm\t1\n\tsynt\tany\n"
                    "\treal\t0\n\tpop\n\tpnull\n\tpfail\n\tend\n");
        int saved = lnk::silent;
        lnk::silent = 1;
        const char *files[] = {"p.u", nullptr};
        ASSERT_EQ(ilink(files, "p.icx"), 0);
        lnk::silent = saved;
        // The link leaves heap memory in ofile, which is released here so that each test starts
        // with none.
        free(ofile);
        ofile = nullptr;
    }
    void TearDown() override
    {
        // Leave the directory before removing it; otherwise the next SetUp would ask for a current
        // directory that no longer exists.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, old;
};

TEST_F(LinkedFile, CompressedOnceEvenWhenAskedTwice)
{
    std::string plain = slurp("p.icx");
    // The header starts right after the closing bytes of the prologue. It is 248 bytes long, and
    // the code area follows it.
    size_t hdr = plain.find(std::string("\n\f\n") + '\0') + 4;
    ASSERT_EQ(file_comp("p.icx"), 0);
    std::string once = slurp("p.icx");
    ASSERT_EQ(file_comp("p.icx"), 0);
    EXPECT_EQ(slurp("p.icx"), once);
    // Prologue and header as they were, but for the mark; the rest inflates
    // to the code area.
    EXPECT_EQ(once.substr(0, hdr), plain.substr(0, hdr));
    // Byte 104 of the header is the mark; the 143 bytes from 105 to 247 must not change.
    EXPECT_EQ(once[hdr + 104], 'Z');
    EXPECT_EQ(once.substr(hdr + 105, 248 - 105), plain.substr(hdr + 105, 248 - 105));
    spit("code.gz", once.substr(hdr + 248));
    gzFile gz = gzopen("code.gz", "rb");
    ASSERT_NE(gz, nullptr);
    // Sixteen bytes more than expected, so that output that is too long shows in the count instead
    // of being cut to the right size.
    std::string code(plain.size() - hdr - 248 + 16, '\0');
    int n = gzread(gz, code.data(), (unsigned)code.size());
    gzclose(gz);
    ASSERT_EQ(n, (int)(plain.size() - hdr - 248));
    EXPECT_EQ(code.substr(0, n), plain.substr(hdr + 248));
    for (const auto &e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find("~z"), std::string::npos) << e.path();
}

TEST_F(LinkedFile, NotAnIcodeFileIsLeftAlone)
{
    spit("junk", "just text\nwith no sentinel\n");
    Capture err(stderr);
    EXPECT_EQ(file_comp("junk"), 1);
    EXPECT_EQ(err.text(), "read error: gz compressor can't grok the icode\n");
    EXPECT_EQ(slurp("junk"), "just text\nwith no sentinel\n");
    // This message goes to standard output, unlike the one above, so it needs a capture of its
    // own.
    Capture out(stdout);
    EXPECT_EQ(file_comp("absent"), 1);
    EXPECT_EQ(out.text(), "Can't open the file: absent\n");
    for (const auto &e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find("~z"), std::string::npos) << e.path();
}

TEST_F(LinkedFile, ExecuteBitsFollowTheReadBitsWithinTheUmask)
{
    // The link in SetUp ran under the old mask, so the first check uses that one. The new mask
    // takes away no execute bits.
    mode_t mask = umask(022);
    struct stat st;
    ASSERT_EQ(stat("p.icx", &st), 0);
    // Shifting right by two turns each read bit into the execute bit of the same class: 0640 has
    // 0440, which gives 0110.
    EXPECT_EQ(st.st_mode & 0111, 0111 & ~mask & ((st.st_mode & 0444) >> 2));
    // chmod ignores the umask, so each file starts with exactly the mode listed.
    for (auto [before, after] : {std::pair{0644, 0755}, {0600, 0700}, {0640, 0750}, {0444, 0555}}) {
        chmod("p.icx", before);
        EXPECT_EQ(setexe("p.icx"), 0);
        ASSERT_EQ(stat("p.icx", &st), 0);
        EXPECT_EQ((int)(st.st_mode & 0777), after) << std::oct << before;
    }
    // The mask belongs to the whole process, so later tests would inherit it.
    umask(mask);
    EXPECT_EQ(setexe("absent"), -1);
    // Only a plain file is made a program: a device or a pipe the output was
    // sent to keeps its mode.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(stat("fifo", &st), 0);
    // Taken from stat because the umask may have trimmed the mode mkfifo was given.
    mode_t fifomode = st.st_mode;
    EXPECT_EQ(setexe("fifo"), -1);
    ASSERT_EQ(stat("fifo", &st), 0);
    EXPECT_EQ(st.st_mode, fifomode);
}

}  // namespace
