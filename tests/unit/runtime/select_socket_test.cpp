/*
 * select and gethost over socket files made by hand on loopback: the
 * socket layer's open is not needed to see that select waits on socket
 * descriptors, reports only the ready ones, turns a listener that has a
 * connection waiting into that connection, and that gethost of a socket
 * names its local end.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

/* A socket bound to 127.0.0.1 on a port the system picks. */
int bound_socket(int type, sockaddr_in *addr)
{
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    *addr = a;
    return s;
}

class SelectSockets : public ::testing::Test {
protected:
    struct b_file files[3] = {};
    void SetUp() override { vm_setup(); }

    descrip file(int i, int fd, word status)
    {
        files[i].title = T_File;
        files[i].fd.fd = fd;
        files[i].status = status;
        files[i].fname = S("socket");
        descrip d;
        MakeDesc(D_File, reinterpret_cast<union block *>(&files[i]), &d);
        return d;
    }

    /* select(args...) as the interpreter calls it: the list, or &null
       when it failed. */
    descrip select(std::initializer_list<descrip> args)
    {
        descrip v[8] = {nulldesc};
        int n = 0;
        for (const descrip &a : args)
            v[++n] = a;
        return Zselect(n, v) == A_Continue ? v[0] : nulldesc;
    }
};

TEST_F(SelectSockets, OnlyTheSocketWithADatagramIsReady)
{
    sockaddr_in ia, ba;
    int idle = bound_socket(SOCK_DGRAM, &ia), busy = bound_socket(SOCK_DGRAM, &ba);
    sendto(busy, "hi", 2, 0, reinterpret_cast<sockaddr *>(&ba), sizeof ba);
    descrip fi = file(0, idle, Fs_Socket | Fs_Read | Fs_Write), fb = file(1, busy, Fs_Socket | Fs_Read | Fs_Write);
    descrip r = select({fi, fb, I(2000)});
    ASSERT_EQ(r.dword, D_List);
    ASSERT_EQ(BlkLoc(r)->list.size, 1);
    EXPECT_EQ(BlkLoc(BlkLoc(r)->list.listhead->lelem.lslots[BlkLoc(r)->list.listhead->lelem.first])->file.fd.fd,
              busy);
    r = select({fi, I(50)});
    ASSERT_EQ(r.dword, D_List);
    EXPECT_EQ(BlkLoc(r)->list.size, 0);
    close(idle);
    close(busy);
}

TEST_F(SelectSockets, AListenerBecomesItsConnection)
{
    sockaddr_in la, ca;
    int ls = bound_socket(SOCK_STREAM, &la);
    listen(ls, 4);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&la), sizeof la), 0);
    socklen_t len = sizeof ca;
    getsockname(client, reinterpret_cast<sockaddr *>(&ca), &len);

    descrip fl = file(0, ls, Fs_Socket | Fs_Listen | Fs_Read | Fs_Write);
    descrip r = select({fl, I(2000)});
    ASSERT_EQ(r.dword, D_List);
    ASSERT_EQ(BlkLoc(r)->list.size, 1);
    EXPECT_EQ(files[0].status, Fs_Read | Fs_Write | Fs_Socket);
    int conn = int(files[0].fd.fd);
    ASSERT_NE(conn, ls);
    sockaddr_in peer;
    len = sizeof peer;
    ASSERT_EQ(getpeername(conn, reinterpret_cast<sockaddr *>(&peer), &len), 0);
    EXPECT_EQ(peer.sin_port, ca.sin_port);

    /* gethost of the connection: its local end, the listener's address. */
    descrip v[3] = {nulldesc, fl, nulldesc};
    ASSERT_EQ(Zgethost(v), A_Continue);
    EXPECT_EQ(Txt(v[0]), "127.0.0.1:" + std::to_string(ntohs(la.sin_port)));
    close(conn);
    close(client);
    close(ls);
}

} // namespace
