// The listener registry's counts: files on one listening socket share it
// and its serial, and a socket that an operation still uses (an accept, as
// select takes it) stays open after its last file closes, until that
// operation lets it go.
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/sys/socket.h"
#include "store_support.h"

class SockListen : public StoreTest {
protected:
    std::string addr;
    descrip name;

    void SetUp() override
    {
        StoreTest::SetUp();
        int t = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(t, reinterpret_cast<sockaddr *>(&a), sizeof a);
        getsockname(t, reinterpret_cast<sockaddr *>(&a), &len);
        close(t);
        addr = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        MakeStr(addr.data(), word(addr.size()), &name);
    }

    int listener() { return sock_listen(&name, SockStream, true, AF_INET, nullptr, 0); }
};

static bool is_open(int s)
{
    return fcntl(s, F_GETFD) != -1;
}

TEST_F(SockListen, FilesShareOneSocketUntilTheLast)
{
    int a = listener(), b = listener();
    ASSERT_GT(a, 0);
    EXPECT_EQ(a, b);
    word serial = listener_serial(a);
    EXPECT_NE(serial, 0);
    EXPECT_EQ(listener_share_mutex(a, 77), 77);
    EXPECT_EQ(listener_share_mutex(a, 78), 77);
    EXPECT_EQ(listener_release(a), 0);
    EXPECT_EQ(listener_serial(a), serial);
    EXPECT_EQ(listener_release(a), 1);
    EXPECT_EQ(listener_serial(a), 0);
    sock_close(a);
}

TEST_F(SockListen, AnAcceptInProgressOutlivesTheClose)
{
    int s = listener();
    ASSERT_GT(s, 0);
    word serial = listener_serial(s);
    EXPECT_EQ(listener_take(s, 0), 0);
    EXPECT_EQ(listener_take(s, serial + 1), 0);
    ASSERT_EQ(listener_take(s, serial), 1);
    // The last file closes while the accept still holds the socket.
    EXPECT_EQ(listener_release(s), 0);
    EXPECT_TRUE(is_open(s));
    EXPECT_EQ(listener_take(s, serial), 0);
    listener_unref(s);
    EXPECT_FALSE(is_open(s));
}

TEST_F(SockListen, AFileThatBecomesTheConnectionDropsItsReference)
{
    int s = listener(), t = listener();
    ASSERT_EQ(s, t);
    word serial = listener_serial(s);
    ASSERT_EQ(listener_take(s, serial), 1);
    listener_unref(s);
    // One of the two files turned into the accepted connection.
    listener_drop(s, serial);
    EXPECT_TRUE(is_open(s));
    EXPECT_EQ(listener_release(s), 1);
    sock_close(s);
}

TEST_F(SockListen, NextSerialsIncrease)
{
    word a = next_socket_serial(), b = next_socket_serial();
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
}
