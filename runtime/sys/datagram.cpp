/*
 * The datagram forms of send and receive: one message to an address
 * "host:port", and one message from a datagram or raw socket as a
 * posix_message record, waiting without limit or up to a deadline on the
 * monotonic clock.  The socket layer does the sending, the waiting and the
 * reading (udp_send, sock_wait_readable, udp_receive).
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <time.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/msgqueue.h"
#include "runtime/sys/netdb.h"
#include "runtime/sys/posixrec.h"

/*
 * The socket layer's side.  udp_send: 1 when sent, else 0 (errno set).
 * sock_wait_readable: 1 readable, 0 when the time passed (errno
 * ETIMEDOUT), -1 on an error (errno set); a negative time waits without
 * limit, outside the running count.  udp_receive: 1 with the datagram in
 * the record *rec (a tended descriptor), 0 when none was taken (errno
 * set; EAGAIN when another thread holds the file's mutex or nothing has
 * come), -1 for a socket that is neither datagram nor raw.  Until the
 * socket layer defines them no socket file can be opened, and these
 * stand-ins answer as a refusing socket would.
 */
int udp_send(const char *address, const char *bytes, word length, int family);
int sock_wait_readable(int fd, word ms);
int udp_receive(int fd, dptr rec, int nonblocking, int mutexid);

__attribute__((weak)) int udp_send(const char *, const char *, word, int)
{
    errno = EAFNOSUPPORT;
    return 0;
}

__attribute__((weak)) int sock_wait_readable(int, word)
{
    errno = ENOTSOCK;
    return -1;
}

__attribute__((weak)) int udp_receive(int, dptr, int, int)
{
    return -1;
}

/* send(address, v, _, family): Zsend has checked the address and made v
   a string. */
int datagram_send(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    std::string address(StrLoc(argv[1]), size_t(StrLen(argv[1])));
    std::string bytes(StrLoc(argv[2]), size_t(StrLen(argv[2])));
    ts->k_errno = zerodesc;
    if (std::memchr(address.data(), '\0', address.size()) != nullptr) {
        MakeInt(EINVAL, &ts->k_errno);
        return A_Resume;
    }
    if (!udp_send(address.c_str(), bytes.data(), word(bytes.size()), family_of_word(&argv[4]))) {
        MakeInt(errno, &ts->k_errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

static long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/*
 * receive(socket, t): Zreceive has checked that the file is a socket.  A
 * stream socket is refused before any wait, so that the answer does not
 * depend on whether something arrives.
 */
int datagram_receive(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    word ms;
    if (!def_c_int(&argv[2], -1, &ms)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    int fd = int(BlkLoc(argv[1])->file.fd.fd);
    int mtx = int(BlkLoc(argv[1])->file.mutexid);
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type != SOCK_DGRAM && type != SOCK_RAW) {
        err_msg(171, &argv[1]);
        return A_Resume;
    }
    if (!new_posix_record(Posix_message, &argv[0]))
        return A_Resume;
    ts->k_errno = zerodesc;
    if (ms < 0) {
        int rc = udp_receive(fd, &argv[0], 0, mtx);
        if (rc == 1)
            return A_Continue;
        if (rc < 0) {
            err_msg(171, &argv[1]);
            return A_Resume;
        }
        MakeInt(errno, &ts->k_errno);
        return A_Resume;
    }
    long long deadline = now_ms() + ms;
    for (;;) {
        long long left = deadline - now_ms();
        if (ms > 0 && left <= 0) {
            MakeInt(ETIMEDOUT, &ts->k_errno);
            return A_Resume;
        }
        int w = sock_wait_readable(fd, ms == 0 ? 0 : word(left));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            MakeInt(errno, &ts->k_errno);
            return A_Resume;
        }
        int rc = udp_receive(fd, &argv[0], 1, mtx);
        if (rc == 1)
            return A_Continue;
        if (rc < 0) {
            err_msg(171, &argv[1]);
            return A_Resume;
        }
        int e = errno;
        if (e != EAGAIN && e != EWOULDBLOCK && e != EINTR) {
            MakeInt(e, &ts->k_errno);
            return A_Resume;
        }
        if (ms == 0) {
            MakeInt(ETIMEDOUT, &ts->k_errno);
            return A_Resume;
        }
    }
}
