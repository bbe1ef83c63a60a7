// File names, search lists and the program's own location.
#include "common/filenames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/alloc.h"

namespace {

// A scratch directory, removed with everything in it at the end of a test.
struct Scratch {
    std::string dir;
    Scratch()
    {
        // mkdtemp() rewrites the X's in place, so the template has to be a writable array; dir
        // takes a copy before the array goes out of scope.
        char tmpl[] = "/tmp/vqfn.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    // Runs at the end of the test's scope, so a test that changed into the directory has to change
    // back before that.
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // The single byte "x" is what a later read through pathOpen() is checked against. The
    // directory part of rel must exist already, since opening a stream creates no directories.
    std::string file(const std::string &rel) const
    {
        std::string p = dir + "/" + rel;
        std::ofstream(p) << "x";
        return p;
    }
    std::string mkdir(const std::string &rel) const
    {
        // One level per call: "lib" has to be made before "lib/sub". The :: below picks the system
        // call, as a plain mkdir would name this member.
        std::string p = dir + "/" + rel;
        ::mkdir(p.c_str(), 0755);
        return p;
    }
};

// Sets an environment variable for one test and restores it afterwards.
struct EnvVar {
    std::string name;
    // Tells a variable that was unset from one set to the empty string; old is empty in both
    // cases.
    bool had;
    std::string old;
    EnvVar(const char *n, const char *value) : name(n)
    {
        // The old value is copied out before setenv() or unsetenv() runs, because either may
        // invalidate the pointer getenv() gave.
        const char *o = getenv(n);
        had = o != nullptr;
        if (had)
            old = o;
        // A null value means that the test wants the variable unset, not empty.
        if (value != nullptr)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    // Puts the variable back at the closing brace, which is why some tests open an inner block for
    // each setting.
    ~EnvVar()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// canonize() works in place, so a literal has to be copied to a writable buffer first; s must be
// shorter than MaxPath.
std::string canon(const char *s)
{
    char buf[MaxPath];
    strcpy(buf, s);
    canonize(buf);
    return buf;
}

std::string own_dir()
{
    char buf[PATH_MAX];
    // readlink() writes no terminator, hence the byte held back. On failure n is -1 and the index
    // below becomes 0, which leaves an empty string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = '\0';
    std::string s(buf);
    // The answer has no trailing slash: "/b/unit/prog" gives "/b/unit".
    return s.substr(0, s.rfind('/'));
}

} // namespace

TEST(Fparse, SplitsDirectoryNameAndExtension)
{
    // In each row dir, name and ext joined give the input again: the directory keeps its last
    // slash and the extension its dot. Only a dot after the last slash counts, so "dir.old/prog"
    // has no extension, and only the last such dot splits, so "a.b.c" gives "a.b" and ".c".
    struct {
        const char *in, *dir, *name, *ext;
    } cases[] = {
        {"dir.old/prog", "dir.old/", "prog", ""},
        {"a.b.c", "", "a.b", ".c"},
        {"src/x.qnt", "src/", "x", ".qnt"},
        {"/usr/lib/veq/x.u1", "/usr/lib/veq/", "x", ".u1"},
        {"prog", "", "prog", ""},
        {"", "", "", ""},
        {"dir/", "dir/", "", ""},
        {".profile", "", "", ".profile"},
        {"trail.", "", "trail", "."},
        // '/' is the only separator here: a drive colon and a backslash are
        // ordinary characters of a name.
        {"C:prog.qnt", "", "C:prog", ".qnt"},
        {"a\\b.qnt", "", "a\\b", ".qnt"},
    };
    for (auto &c : cases) {
        struct fileparts *fp = fparse(c.in);
        EXPECT_STREQ(fp->dir, c.dir) << c.in;
        EXPECT_STREQ(fp->name, c.name) << c.in;
        EXPECT_STREQ(fp->ext, c.ext) << c.in;
    }
}

TEST(Fparse, ArgumentMayBeAnEarlierAnswer)
{
    struct fileparts *fp = fparse("some/long/directory/name.ext");
    // The argument is now a part of the previous answer, so fparse() has to be done reading it
    // before it overwrites that answer. The text ends in a slash, so all of it is directory again.
    fp = fparse(fp->dir);
    EXPECT_STREQ(fp->dir, "some/long/directory/");
    EXPECT_STREQ(fp->name, "");
    fp = fparse("a/b.c");
    // Only "b" goes in, without the directory or extension of the first split.
    fp = fparse(fp->name);
    EXPECT_STREQ(fp->name, "b");
}

TEST(Makename, ReplacesOrKeepsEachPart)
{
    // A null part keeps what the name has, an empty string removes it: for "src/x.qnt" with ".u",
    // a null dir gives "src/x.u" and an empty one "x.u". A given extension replaces the old one
    // rather than being appended.
    struct {
        const char *dir, *name, *ext, *want;
    } cases[] = {
        {"lib/", "src/x.qnt", ".u", "lib/x.u"},
        {nullptr, "src/x.qnt", ".u", "src/x.u"},
        {"", "src/x.qnt", ".u", "x.u"},
        {"", "src/x.qnt", "", "x"},
        {nullptr, "src/x.qnt", nullptr, "src/x.qnt"},
        {nullptr, "x", ".qnt", "x.qnt"},
        {"", "stdin.u", "", "stdin"},
        {"d/", "a.b.c", nullptr, "d/a.b.c"},
    };
    char buf[MaxPath];
    for (auto &c : cases)
        EXPECT_STREQ(makename(buf, c.dir, c.name, c.ext), c.want) << c.name;
}

TEST(Makename, PartsMayComeFromFparseOrTheDestination)
{
    char buf[MaxPath];
    struct fileparts *fp = fparse("out/dir/ignored.x");
    // The parts "out/dir/" and ".x" belong to an earlier fparse() answer. If splitting "a/b.qnt"
    // overwrote them before they were used, the result would carry "a/" or ".qnt" instead.
    EXPECT_STREQ(makename(buf, fp->dir, "a/b.qnt", fp->ext), "out/dir/b.x");
    strcpy(buf, "p/q.qnt");
    // Source and destination are the same buffer here, so "p/" and "q" must survive until they
    // have been written.
    EXPECT_STREQ(makename(buf, nullptr, buf, ".u1"), "p/q.u1");
}

TEST(MakenameDeathTest, TooLongEndsTheProgram)
{
    // MaxPath characters and the terminator need one byte more than buf has. The exit happens in
    // the death test's child, where the message on standard error is matched.
    std::string longname(MaxPath, 'a');
    char buf[MaxPath];
    EXPECT_EXIT(makename(buf, nullptr, longname.c_str(), nullptr), testing::ExitedWithCode(1),
                "^file name too long\n$");
    // The longest name that fits: MaxPath - 1 characters and the terminator fill buf exactly.
    std::string fits(MaxPath - 1, 'a');
    EXPECT_EQ(strlen(makename(buf, nullptr, fits.c_str(), nullptr)), MaxPath - 1);
}

TEST(Smatch, IgnoresCaseOnly)
{
    EXPECT_EQ(smatch(".QNT", ".qnt"), 1);
    EXPECT_EQ(smatch(".Exe", ".eXE"), 1);
    EXPECT_EQ(smatch("", ""), 1);
    // A prefix is no match, whichever of the two strings is the shorter.
    EXPECT_EQ(smatch(".qn", ".qnt"), 0);
    EXPECT_EQ(smatch(".qnt", ".qn"), 0);
    EXPECT_EQ(smatch(".u1", ".u2"), 0);
}

TEST(Canonize, FoldsDotsAndSlashes)
{
    // A ".." removes the part before it. With nothing left to remove it stays in a relative path,
    // so "a/../../x" gives "../x", but vanishes at the root, so "/../a" gives "/a". A path that
    // folds to nothing becomes ".", and exactly two leading slashes are kept.
    struct {
        const char *in, *want;
    } cases[] = {
        {"a/./b/../c", "a/c"},
        {"../x", "../x"},
        {"a/../../x", "../x"},
        {"x/..", "."},
        {"", "."},
        {".", "."},
        {"a//b///c/", "a/b/c"},
        {"/usr/bin/../lib", "/usr/lib"},
        {"/bin/qentt/../../veq/lib", "/veq/lib"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/", "/"},
        {"//server/share", "//server/share"},
        {"C:/d/../f", "C:/f"},
        {"../../a/./b", "../../a/b"},
    };
    for (auto &c : cases)
        EXPECT_EQ(canon(c.in), c.want) << c.in;
}

TEST(Quotestrcat, QuotesOnlyTextWithBlanks)
{
    std::string s = "a;";
    // Text without blanks goes in bare, and the answer is 0.
    EXPECT_EQ(quotestrcat(s, "/x/lib"), 0);
    EXPECT_EQ(s, "a;/x/lib");
    s = ".;";
    // 15 is the length s has afterwards: 2 for ".;", 11 for the text and 2 for the quotes.
    EXPECT_EQ(quotestrcat(s, "/my dir/lib"), 15);
    EXPECT_EQ(s, ".;\"/my dir/lib\"");
}

TEST(Pathfind, NameItselfFirstThenEachDirectory)
{
    Scratch s;
    s.mkdir("one");
    s.mkdir("two");
    s.mkdir("with blank");
    // Each file serves one question: m and n exist in one directory only, "both" in two so that
    // list order shows, and isdir.u1 is a directory in "one" but a file in "two".
    s.file("two/m.u1");
    s.file("with blank/n.u1");
    s.file("one/both.qnt");
    s.file("two/both.qnt");
    s.mkdir("one/isdir.u1");
    s.file("two/isdir.u1");
    std::string one = s.dir + "/one", two = s.dir + "/two", blank = s.dir + "/with blank";
    char buf[MaxPath];

    // A given extension replaces the name's own.
    EXPECT_STREQ(pathfind(buf, (one + ";" + two).c_str(), "m.qnt", ".u1"), (two + "/m.u1").c_str());
    // Order of the list decides.
    EXPECT_STREQ(pathfind(buf, (one + ";" + two).c_str(), "both", ".qnt"), (one + "/both.qnt").c_str());
    // The same two directories the other way round, so the answer has to change as well.
    EXPECT_STREQ(pathfind(buf, (two + ":" + one).c_str(), "both", ".qnt"), (two + "/both.qnt").c_str());
    // Separators: ';' and ':' when the list holds either, blanks otherwise.
    EXPECT_STREQ(pathfind(buf, (one + " " + two).c_str(), "m", ".u1"), (two + "/m.u1").c_str());
    // An entry's own trailing slash is not doubled in the result.
    EXPECT_STREQ(pathfind(buf, (one + ":" + two + "/").c_str(), "m", ".u1"), (two + "/m.u1").c_str());
    // The ';' makes the blank an ordinary character of the entry, so no quotes are needed.
    EXPECT_EQ(pathfind(buf, (s.dir + "/with blank;" + one).c_str(), "n", ".u1"), std::string(blank + "/n.u1"));
    EXPECT_EQ(pathfind(buf, (one + ":" + s.dir + "/with blank").c_str(), "n", ".u1"), std::string(blank + "/n.u1"));
    // Without ';' or ':' the blank splits the list, and the directory falls apart into ".../with"
    // and "blank", neither of which exists.
    EXPECT_EQ(pathfind(buf, (s.dir + "/with blank " + one).c_str(), "n", ".u1"), nullptr);
    // Quotes hold the entry together in a blank-separated list.
    EXPECT_STREQ(pathfind(buf, ("\"" + blank + "\" " + one).c_str(), "n", ".u1"), (blank + "/n.u1").c_str());
    // A directory of the name is passed over.
    EXPECT_STREQ(pathfind(buf, (one + ";" + two).c_str(), "isdir", ".u1"), (two + "/isdir.u1").c_str());
    // The name as it stands wins over the list.
    std::string direct = s.dir + "/one/both.qnt";
    // Directory "one" is not in the list, so only the name as it stands can give this answer. The
    // null extension leaves ".qnt" alone.
    EXPECT_STREQ(pathfind(buf, two.c_str(), direct.c_str(), nullptr), direct.c_str());
    // Not found, and a null list.
    EXPECT_EQ(pathfind(buf, (one + ";" + two).c_str(), "absent", ".u1"), nullptr);
    EXPECT_EQ(pathfind(buf, nullptr, "absent", ".u1"), nullptr);
}

// The rules the include search and the link search both rely on.
TEST(Pathfind, RelativeDirectoriesBlanksAbsoluteAndLongNames)
{
    Scratch s;
    s.mkdir("lib");
    s.mkdir("lib/sub");
    s.file("lib/sub/m.u1");
    // A second m.u1 directly in lib: a search that dropped "sub/" or "other/" from the name would
    // find this one and fail the checks below.
    s.file("lib/m.u1");
    std::string lib = s.dir + "/lib";
    char buf[MaxPath];

    // A relative name keeps its directories below the entry.
    EXPECT_STREQ(pathfind(buf, lib.c_str(), "sub/m", ".u1"), (lib + "/sub/m.u1").c_str());
    EXPECT_EQ(pathfind(buf, lib.c_str(), "other/m", ".u1"), nullptr);
    // Blanks and tabs around the entries of a ';' or ':' list are not part of
    // them; tabs separate a blank-separated list too.
    EXPECT_STREQ(pathfind(buf, ("/nowhere ; \t" + lib + " \t:").c_str(), "m", ".u1"), (lib + "/m.u1").c_str());
    EXPECT_STREQ(pathfind(buf, ("/nowhere\t" + lib).c_str(), "m", ".u1"), (lib + "/m.u1").c_str());
    // An absolute name is one file: the list never stands in for it.
    EXPECT_EQ(pathfind(buf, lib.c_str(), "/nowhere/m", ".u1"), nullptr);
    // A name too long for a path is not found (and does not end the program).
    std::string longname(2000, 'n');
    EXPECT_EQ(pathfind(buf, lib.c_str(), longname.c_str(), ".u1"), nullptr);
    // Here it is the joined path that is long: 1000 + 1 + 100 + 3 = 1104 characters. The search
    // goes on to lib, which has no such file.
    EXPECT_EQ(pathfind(buf, (std::string(1000, 'd') + ";" + lib).c_str(), std::string(100, 'n').c_str(), ".u1"),
              nullptr);
}

TEST(Findexe, SearchesPathButNeverTheCurrentDirectory)
{
    Scratch s;
    s.mkdir("bin");
    s.mkdir("cwd");
    s.file("bin/prog");
    s.file("cwd/onlyhere");
    s.mkdir("bin/adir");
    char old[MaxPath];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((s.dir + "/cwd").c_str()), 0);
    // The current directory is left off PATH, so "onlyhere" tells a PATH search from one that also
    // looks here.
    EnvVar path("PATH", ("/nonexistent:" + s.dir + "/bin").c_str());

    char buf[MaxPath];
    EXPECT_STREQ(findonpath("prog", buf, sizeof buf), (s.dir + "/bin/prog").c_str());
    EXPECT_STREQ(findexe("prog", buf, sizeof buf), (s.dir + "/bin/prog").c_str());
    EXPECT_EQ(findexe("onlyhere", buf, sizeof buf), nullptr);
    EXPECT_EQ(findonpath("adir", buf, sizeof buf), nullptr);
    // A failed search empties the buffer, so the path found before does not linger in it.
    EXPECT_STREQ(buf, "");
    // A name with a directory part is taken as it stands, made absolute and
    // canonical.
    EXPECT_STREQ(findexe("./onlyhere", buf, sizeof buf), (s.dir + "/cwd/onlyhere").c_str());
    EXPECT_STREQ(findexe("../bin/./prog", buf, sizeof buf), (s.dir + "/bin/prog").c_str());
    // Too small a buffer fails rather than cutting the path.
    char small[8];
    // The path begins with "/tmp/vqfn.", which alone is longer than the 8 bytes.
    EXPECT_EQ(findexe("prog", small, sizeof small), nullptr);

    FILE *f = pathOpen("prog", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'x');
    fclose(f);
    // pathOpen() passes over the current directory as findexe() does, while pathOpenHandle() below
    // does find this file.
    EXPECT_EQ(pathOpen("onlyhere", "rb"), nullptr);
    EXPECT_EQ(pathOpen("adir", "rb"), nullptr);

    // pathFind looks in the current directory first.
    EXPECT_EQ(pathFind("onlyhere", buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), s.dir + "/cwd/onlyhere");
    EXPECT_EQ(pathFind("prog", buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), s.dir + "/bin/prog");
    EXPECT_EQ(pathFind("absent", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(pathFind((s.dir + "/bin/prog").c_str(), buf, sizeof buf), 1);
    // The same existing file as above: only the buffer size turns the answer from 1 to 0.
    EXPECT_EQ(pathFind((s.dir + "/bin/prog").c_str(), small, sizeof small), 0);
    int fd = pathOpenHandle("onlyhere", "rb");
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(pathOpenHandle("absent", "rb"), -1);

    // Leaves the scratch directory before the destructor of s removes it.
    ASSERT_EQ(chdir(old), 0);
}

TEST(Findonpath, EmptyEntryIsTheCurrentDirectory)
{
    Scratch s;
    s.file("here");
    char old[MaxPath];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(s.dir.c_str()), 0);
    char buf[MaxPath];
    {
        // The empty entry lies between the two colons. The answer is "./here", not made absolute
        // as findexe() would do.
        EnvVar path("PATH", "/nonexistent::/also/not");
        EXPECT_STREQ(findonpath("here", buf, sizeof buf), "./here");
    }
    {
        // Unset: the system's default list, which does not hold ".".
        EnvVar path("PATH", nullptr);
        EXPECT_EQ(findonpath("here", buf, sizeof buf), nullptr);
        EXPECT_NE(findonpath("sh", buf, sizeof buf), nullptr);
    }
    ASSERT_EQ(chdir(old), 0);
}

TEST(Relfile, RelativeToTheRunningProgram)
{
    std::string dir = own_dir();
    // The path is applied to the program's file, not its directory: for "/b/unit/prog" the text
    // "/b/unit/prog/../x" folds to "/b/unit/x". The caller frees the result.
    char *p = relfile("ignored", "/../x");
    EXPECT_EQ(std::string(p), dir + "/x");
    free(p);
    p = relfile("ignored", "/../../veq/lib/");
    // The second ".." climbs out of the program's directory. The trailing slash survives, which
    // canonize() alone would drop.
    EXPECT_EQ(std::string(p), dir.substr(0, dir.rfind('/')) + "/veq/lib/");
    free(p);
}

TEST(Veqrootfile, PatchedRootOrInstallRelative)
{
    std::string dir = own_dir();
    std::string root = dir.substr(0, dir.rfind('/'));
    char *p = veqrootfile("ignored", "/../../veq/lib");
    EXPECT_EQ(std::string(p), root + "/veq/lib");
    free(p);

    // veqroot is a global that libpath() depends on too, so the whole array is saved and put back
    // for the later tests.
    char saved[VeqrootSize];
    memcpy(saved, veqroot, VeqrootSize);
    // The root's text begins 18 bytes into the array; the bytes before it stay untouched.
    strcpy(veqroot + 18, "/opt/veqent");
    p = veqrootfile("ignored", "/../../veq/lib");
    // With a root set, the leading "/../.." is dropped instead of climbing out of "/opt/veqent".
    EXPECT_STREQ(p, "/opt/veqent/veq/lib");
    free(p);
    memcpy(veqroot, saved, VeqrootSize);
}

TEST(Libpath, UserListThenInstallDirectories)
{
    std::string dir = own_dir();
    std::string root = dir.substr(0, dir.rfind('/'));
    // Both lists end with these six directories in this order; only what comes before them depends
    // on the variable.
    std::string common = ";" + root + "/veq/lib;" + root + "/veq/gui;" + root + "/veq/xml;" + root +
                         "/veq/parser;" + root + "/veq/3d;" + root + "/plugins/lib";
    {
        // Unset, the user's part becomes "."; set but empty, as in the last block, it stays empty
        // and the list begins with ';'.
        EnvVar q("QPATH", nullptr);
        char *p = libpath("ignored", "QPATH");
        EXPECT_EQ(std::string(p), "." + (";" + root + "/zpl/lib") + common);
        free(p);
    }
    {
        EnvVar l("LPATH", "/a:/b");
        char *p = libpath("ignored", "LPATH");
        // The user's text is taken over unchanged, its ':' included, and the rest is joined with
        // ';'.
        EXPECT_EQ(std::string(p),
                  "/a:/b;" + root + "/zpl/mincl;" + root + "/zpl/gincl;" + root + "/zpl/incl" + common);
        free(p);
    }
    {
        // A root with a blank is quoted, so that pathfind keeps it whole.
        char saved[VeqrootSize];
        memcpy(saved, veqroot, VeqrootSize);
        strcpy(veqroot + 18, "/my root");
        EnvVar q("QPATH", "");
        char *p = libpath("ignored", "QPATH");
        // The 24 characters reach into the second entry, which shows that each of the two has
        // quotes of its own.
        EXPECT_EQ(std::string(p).substr(0, 24), ";\"/my root/zpl/lib\";\"/my");
        free(p);
        memcpy(veqroot, saved, VeqrootSize);
    }
}

TEST(GetenvVar, CopyOrNull)
{
    EnvVar v("VQ_TEST_VAR", "value");
    char *p = getenv_var("VQ_TEST_VAR");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "value");
    // The answer is the caller's own copy, to be released with free().
    free(p);
    EnvVar u("VQ_TEST_UNSET", nullptr);
    EXPECT_EQ(getenv_var("VQ_TEST_UNSET"), nullptr);
}
