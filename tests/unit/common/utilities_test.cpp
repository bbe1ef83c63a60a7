// Allocation, the log file, standard-error redirection and the process
// utilities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/alloc.h"
#include "common/logfile.h"
#include "common/sysinfo.h"

namespace {

// Reads the file as it is on disk, so a writer has to flush or close first. A file that cannot be
// opened gives an empty string.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempname()
{
    char tmpl[] = "/tmp/vqlog.XXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    // Only the unused name is wanted: with the file removed again, a test can see whether the code
    // under test creates it.
    unlink(tmpl);
    return tmpl;
}

} // namespace

TEST(Alloc, ZeroFilledAndNeverEmpty)
{
    // Even a request for 0 bytes has to give a block with at least one readable byte.
    unsigned char *p = static_cast<unsigned char *>(alloc(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    free(p);
    p = static_cast<unsigned char *>(alloc(4096));
    for (int i = 0; i < 4096; i++)
        ASSERT_EQ(p[i], 0);
    free(p);
    char *s = salloc("text");
    EXPECT_STREQ(s, "text");
    free(s);
}

TEST(AllocDeathTest, OutOfMemoryEndsTheProgram)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the program itself on a request this large";
#endif
    // A size no heap can give: the message names it and the status is 1.
    size_t huge = static_cast<size_t>(-1) / 2;
    // The exit takes place in a child process. The pattern accepts any digits, as the number
    // depends on the width of size_t.
    EXPECT_EXIT(alloc(huge), testing::ExitedWithCode(1), "^alloc\\([0-9]+\\): out of memory\n$");
}

TEST(Openlog, AppendsToAnExistingFileCreatesANewOne)
{
    std::string name = tempname();
    openlog(name.c_str());
    ASSERT_NE(flog, nullptr);
    EXPECT_STREQ(lognam, name.c_str());
    fputs("first\n", flog);
    // Closing writes out the buffered text; slurp() before this could miss it.
    closelog();
    EXPECT_EQ(flog, nullptr);
    EXPECT_EQ(slurp(name), "first\n");

    // The same name again: the text of the first round has to be still there in front of the new
    // line.
    openlog(name.c_str());
    fputs("second\n", flog);
    closelog();
    EXPECT_EQ(slurp(name), "first\nsecond\n");

    openlog("/nonexistent/dir/log");
    // A failed open shows only in flog being null, so callers have to test it before they write.
    EXPECT_EQ(flog, nullptr);
    openlog(nullptr);
    EXPECT_EQ(lognam, nullptr);
    // Called with no log open, which closelog() has to accept.
    closelog();
    unlink(name.c_str());
}

// The child's exit status names the step that failed: 3 for reopening standard output, 4 for the
// redirection, 5 for the wrong text in the file. Standard output is redirected first, so "-" has
// to follow it to the file.
TEST(RedirectStderrDeathTest, DashJoinsStandardOutput)
{
    // In a child, so that this process keeps its own standard error.
    EXPECT_EXIT(
        {
            std::string name = tempname();
            if (freopen(name.c_str(), "w", stdout) == nullptr)
                exit(3);
            if (!redirect_stderr("-"))
                exit(4);
            fputs("to stderr\n", stderr);
            fflush(stderr);
            fflush(stdout);
            exit(slurp(name) == "to stderr\n" ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RedirectStderrDeathTest, NameReopensOnTheFile)
{
    // As above, 4 means that the redirection was refused and 5 that the text did not reach the
    // file.
    EXPECT_EXIT(
        {
            std::string name = tempname();
            if (!redirect_stderr(name.c_str()))
                exit(4);
            fputs("into the file\n", stderr);
            fflush(stderr);
            exit(slurp(name) == "into the file\n" ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
    // A name that cannot be opened leaves standard error as it was, so the
    // failure can still be reported there.
    EXPECT_EXIT(
        {
            int r = redirect_stderr("/nonexistent/dir/err");
            fputs("still here\n", stderr);
            exit(r == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "still here");
}

TEST(Longwrite, WritesEverythingOrAnswersMinusOne)
{
    std::string name = tempname();
    FILE *f = fopen(name.c_str(), "wb");
    std::vector<char> data(300000, 'q');
    EXPECT_EQ(longwrite(data.data(), static_cast<long>(data.size()), f), 300000);
    // Nothing to write is a success with the count 0, distinct from the -1 of a failure.
    EXPECT_EQ(longwrite(data.data(), 0, f), 0);
    // Flushes the stream, so that the size read back is complete.
    fclose(f);
    EXPECT_EQ(slurp(name).size(), 300000u);
    unlink(name.c_str());

    // Every write to this Linux device fails for lack of space; where it cannot be opened, the
    // check is left out.
    FILE *full = fopen("/dev/full", "wb");
    if (full != nullptr) {
        // With a buffer the 100 bytes would merely be stored and the write would seem to succeed;
        // unbuffered, the error shows at once.
        setvbuf(full, nullptr, _IONBF, 0);
        EXPECT_EQ(longwrite(data.data(), 100, full), -1);
        fclose(full);
    }
}

TEST(ElapsedMillis, FirstCallIsTheOrigin)
{
    // An earlier call in the same process would have set the origin already, and this one could
    // then answer more than 0.
    EXPECT_EQ(elapsed_millis(), 0);
    // volatile keeps the compiler from removing the loop, which is there only to let time pass.
    volatile double x = 0;
    for (int i = 0; i < 20000000; i++)
        x = x + i;
    long later = elapsed_millis();
    EXPECT_GE(later, 0);
}

TEST(RandomBytes, FillsLargeBuffersInPieces)
{
    std::vector<unsigned char> buf(100000, 0);
    EXPECT_EQ(random_bytes(buf.data(), buf.size()), 0);
    // 100000 zero bytes from a random source would be a broken source; both
    // pieces (65536 and 34464 bytes) must have been written.
    int nonzero_first = 0, nonzero_last = 0;
    for (size_t i = 0; i < 65536; i++)
        nonzero_first += buf[i] != 0;
    for (size_t i = 65536; i < buf.size(); i++)
        nonzero_last += buf[i] != 0;
    // About 1 random byte in 256 is zero, so some 65280 and 34329 nonzero bytes are expected. The
    // limits lie far enough below to make a chance failure practically impossible.
    EXPECT_GT(nonzero_first, 60000);
    EXPECT_GT(nonzero_last, 30000);
    // A null buffer is accepted only when there is nothing to fill.
    EXPECT_EQ(random_bytes(nullptr, 0), 0);
    EXPECT_EQ(random_bytes(nullptr, 5), -1);
}

TEST(FeatureTexts, NameThisBuild)
{
    char buf[FeatureTextMax];
    EXPECT_EQ(get_CCompiler(buf), 1);
    char want[FeatureTextMax];
    // The expected text comes from the compiler building this test, so the library has to be built
    // with the same one.
    snprintf(want, sizeof want, "CCompiler gcc %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
    EXPECT_STREQ(buf, want);
#if defined(__x86_64__)
    EXPECT_EQ(get_arch(buf), 11);
    EXPECT_STREQ(buf, "Arch x86_64");
#endif
    host_string(buf);
    // Only the two ends are fixed; what lies between them depends on the machine.
    EXPECT_EQ(std::string(buf).substr(0, 6), "Linux ");
    EXPECT_EQ(std::string(buf).substr(strlen(buf) - 4), " GCC");
}
