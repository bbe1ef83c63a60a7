// The search for the line that ends the batch text of an icode file: a
// line feed, the sentinel, a carriage return, wherever the bytes lie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/interp.h"
#include "runtime/loadprog.h"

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

// The file is searched a chunk at a time: the sentinel line is found
// wherever it falls against the chunks' ends, also as the file's last
// bytes, and a file without one is refused.  A stray byte after the
// sentinel makes the fault that proves the line was found.
TEST(SentinelLine, FoundInTheFileWhereverItLies)
{
    static const std::string sentinel = "rem [executable Qent binary follows]";
    const std::string found = "bad file format (unexpected chars) after sentinel string";
    struct {
        size_t at;        // offset of the line feed before the sentinel
        const char *after;
        const char *fault;
    } cases[] = {
        {10, "\r\nX", nullptr},
        {65536 - 38, "\r\nX", nullptr},   // the sentinel ends the first chunk
        {65536 - 37, "\r\nX", nullptr},   // its return starts the second
        {65535, "\r\nX", nullptr},
        {65536, "\r\nX", nullptr},
        {131073, "\r\nX", nullptr},
        {70000, "\r", nullptr},           // the last bytes of the file
        {70000, "", "can't read interpreter file header"},
    };
    char path[] = "/tmp/sentinel_test_XXXXXX";
    for (const auto &c : cases) {
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        std::string text(c.at, 'a');
        text += "\n" + sentinel + c.after;
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        icode_header hdr{};
        icode_file f;
        f.soft = true;
        EXPECT_EQ(open_icode(path, &hdr, &f), IcodeDamaged) << c.at;
        EXPECT_STREQ(f.fault, c.fault ? c.fault : found.c_str()) << c.at << " " << c.after;
        unlink(path);
        std::strcpy(path, "/tmp/sentinel_test_XXXXXX");
    }
}
