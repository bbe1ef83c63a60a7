// The bytes a socket reader gives back: they come out before anything the
// socket still holds, newest first, in pieces as asked, and the line reader
// stops after the first newline among them.
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "runtime/sys/socket.h"

static std::string take(int s, int size, bool line = false)
{
    char buf[64];
    int n = sock_unread_take(s, buf, size, line);
    return std::string(buf, size_t(n));
}

TEST(SockUnread, TakesInPiecesAndEmpties)
{
    const int s = 1001;
    ASSERT_EQ(sock_unread_put(s, "abcde", 5), 1);
    EXPECT_EQ(take(s, 3), "abc");
    EXPECT_TRUE(sock_has_unread(s));
    EXPECT_EQ(take(s, 10), "de");
    EXPECT_FALSE(sock_has_unread(s));
    EXPECT_EQ(take(s, 10), "");
    EXPECT_EQ(take(s, 0), "");
}

TEST(SockUnread, LaterBytesComeFirst)
{
    const int s = 1002;
    ASSERT_EQ(sock_unread_put(s, "a", 1), 1);
    ASSERT_EQ(sock_unread_put(s, "b", 1), 1);
    EXPECT_EQ(take(s, 10), "ba");
    // Bytes given back after a partial take go in front of the rest, in
    // the room the take left and beyond it.
    ASSERT_EQ(sock_unread_put(s, "wxyz", 4), 1);
    EXPECT_EQ(take(s, 2), "wx");
    ASSERT_EQ(sock_unread_put(s, "123", 3), 1);
    EXPECT_EQ(take(s, 10), "123yz");
}

TEST(SockUnread, LineModeStopsAfterNewline)
{
    const int s = 1003;
    ASSERT_EQ(sock_unread_put(s, "x\ny", 3), 1);
    EXPECT_EQ(take(s, 10, true), "x\n");
    EXPECT_EQ(take(s, 10, true), "y");
}

// The line reader takes given-back bytes first, then the socket, and a peer
// that closed after two bytes without a newline gives them, then the end.
TEST(SockUnread, LineReaderJoinsGivenBackAndSocket)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(write(sv[1], "cd\nef", 5), 5);
    close(sv[1]);
    ASSERT_EQ(sock_unread_put(sv[0], "ab", 2), 1);
    char buf[16];
    word n = sock_read_line(buf, sizeof buf, sv[0]);
    EXPECT_EQ(std::string(buf, size_t(n)), "abcd\n");
    n = sock_read_line(buf, sizeof buf, sv[0]);
    EXPECT_EQ(std::string(buf, size_t(n)), "ef");
    EXPECT_EQ(sock_read_line(buf, sizeof buf, sv[0]), -1);
    sock_close(sv[0]);
}
