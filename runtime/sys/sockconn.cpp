/*
 * Client sockets: open(addr, "n") connects a stream socket, "nu" and "nr"
 * make a datagram or raw socket that sends to the one address resolved at
 * open.  A connect with a timeout bounds the whole open, over every
 * address the name resolves to; waits are measured on the monotonic clock
 * and made outside the running count, so a collection never waits for them.
 */
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/sys/socket.h"
#include "runtime/threads.h"

// Turns an address text into one client descriptor. sock_connect splits the text, has it resolved
// to a list and passes that list to connect_stream or open_datagram, which then owns it and frees
// it on the way out. Both walk the list in order and apply the attributes before connecting or
// storing a destination. The stream path shares one time budget between the entries through
// connect_within; the datagram path takes no timeout.
static long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Both passes of the attributes: 1, or 0 after they reported. */
static int apply_attrs(int s, dptr args, int nargs)
{
    return sock_setattr(s, 1, args, nargs, nullptr, nullptr) && sock_setattr(s, 0, args, nargs, nullptr, nullptr);
}

/* connect, waiting at most wait_ms (0: as long as the system does): 1
   connected, 0 with errno set. */
static int connect_within(int s, const struct addrinfo *ai, long long wait_ms)
{
    // Zero can stand for "no limit" because connect_stream gives up once its budget is spent: with
    // 500 ms allowed and 499 gone it passes 1, not 0.
    if (wait_ms <= 0) {
        leave_running();
        int rc;
        do
            rc = connect(s, ai->ai_addr, ai->ai_addrlen);
        while (rc != 0 && errno == EINTR);
        // errno is carried over enter_running, so the caller sees connect's own error.
        int e = errno;
        enter_running();
        errno = e;
        return rc == 0;
    }
    // In non-blocking mode connect returns at once, which leaves the waiting to poll, where it can
    // be bounded.
    if (!set_nonblocking(s, true))
        return 0;
    int rc = connect(s, ai->ai_addr, ai->ai_addrlen);
    int e = errno;
    // Blocking mode comes back before the wait, so the descriptor is handed on in that mode
    // however the connect ends.
    if (!set_nonblocking(s, false))
        return 0;
    if (rc == 0)
        return 1;
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for.
    if (e != EINPROGRESS && e != EINTR) {
        errno = e;
        return 0;
    }
    // The deadline is fixed once, so signals cannot stretch the wait: interrupted after 200 of 500
    // ms, poll is called again with 300.
    long long deadline = now_ms() + wait_ms;
    leave_running();
    int pr;
    for (;;) {
        long long left = deadline - now_ms();
        // poll takes a negative timeout as no limit, hence the floor of 0.
        if (left < 0)
            left = 0;
        struct pollfd p = {s, POLLOUT, 0};
        pr = poll(&p, 1, int(left));
        if (pr < 0 && errno == EINTR)
            continue;
        break;
    }
    e = errno;
    enter_running();
    if (pr == 0) {
        errno = ETIMEDOUT;
        return 0;
    }
    if (pr < 0) {
        errno = e;
        return 0;
    }
    // A refused connection also ends the poll, so SO_ERROR has to tell success from failure.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return 0;
    if (err != 0) {
        errno = err;
        return 0;
    }
    return 1;
}

// Tries the addresses in turn on one budget: with a timeout of 1000, a first address that fails
// after 300 ms leaves 700 for the second. The clock starts at the first entry, when the name is
// already resolved.
static int connect_stream(struct addrinfo *list, word timeout, dptr args, int nargs)
{
    long long start = 0;
    bool first = true;
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        long long wait = 0;
        if (timeout > 0) {
            if (first)
                start = now_ms();
            first = false;
            long long elapsed = now_ms() - start;
            if (elapsed < 0)
                elapsed = 0;
            if (elapsed >= timeout) {
                freeaddrinfo(list);
                errno = ETIMEDOUT;
                return 0;
            }
            wait = timeout - elapsed;
        }
        int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0)
            continue;
        // An attribute error ends the open; a failed socket or connect call moves on to the next
        // address.
        if (!apply_attrs(s, args, nargs)) {
            sock_close(s);
            freeaddrinfo(list);
            return 0;
        }
        if (connect_within(s, ai, wait)) {
            freeaddrinfo(list);
            return s;
        }
        sock_close(s);
    }
    freeaddrinfo(list);
    return 0;
}

/* A datagram or raw socket sending to the first address that takes one. */
static int open_datagram(struct addrinfo *list, int kind, int proto, dptr args, int nargs)
{
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        // A raw socket takes its type and protocol from the open, not from the resolved entry.
        int type = kind == SockRaw ? SOCK_RAW : ai->ai_socktype;
        int protocol = kind == SockRaw ? proto : ai->ai_protocol;
        int s = socket(ai->ai_family, type | SOCK_CLOEXEC, protocol);
        if (s < 0)
            continue;
        if (kind == SockRaw)
            sock_set_proto(s, proto);
        // Without SO_BROADCAST the system refuses to send to the broadcast address.
        if (kind == SockDgram && ai->ai_family == AF_INET &&
            reinterpret_cast<struct sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr == htonl(INADDR_BROADCAST)) {
            int on = 1;
            setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        }
        if (!apply_attrs(s, args, nargs)) {
            sock_close(s);
            freeaddrinfo(list);
            return 0;
        }
        if (kind == SockDgram && is_multicast_addr(ai->ai_addr)) {
            /* Multicast goes out on loopback unless an interface was
               chosen: there is no default route to send it by otherwise. */
            struct sockaddr_storage local;
            socklen_t ll = sizeof local;
            // IP_MULTICAST_IF is an IPv4 option, so an IPv6 socket skips this. The attributes were
            // applied above, so an interface they chose reads back non-zero and is kept.
            if (getsockname(s, reinterpret_cast<struct sockaddr *>(&local), &ll) != 0 || local.ss_family == AF_INET) {
                struct in_addr ifa = {};
                socklen_t il = sizeof ifa;
                if (getsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &ifa, &il) != 0 || ifa.s_addr == 0) {
                    ifa.s_addr = htonl(INADDR_LOOPBACK);
                    setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &ifa, sizeof ifa);
                }
            }
        }
        if (!sock_set_dest(s, ai)) {
            sock_close(s);
            freeaddrinfo(list);
            errno = ENOMEM;
            return 0;
        }
        freeaddrinfo(list);
        return s;
    }
    freeaddrinfo(list);
    if (errno == 0)
        errno = EAFNOSUPPORT;
    return 0;
}

int sock_connect(dptr addr, int kind, word timeout, int family, dptr args, int nargs)
{
    // Starting from 0 lets open_socket take a zero errno after a failure as "no system error to
    // report".
    errno = 0;
    std::string text;
    if (!copy_address(addr, &text))
        return 0;
    int proto = 0;
    struct addrinfo *list = nullptr;
    if (kind == SockRaw) {
        if (!sock_proto_arg(args, nargs, &proto))
            return 0;
        size_t c = text.find(':');
        // A raw address needs no port: with no colon, several ("::1") or one at the very end, the
        // whole text is resolved as the host. Only a single colon with text after it goes on to
        // the split below.
        if (c == std::string::npos || text.find(':', c + 1) != std::string::npos || c + 1 == text.size()) {
            list = resolve_address(text.c_str(), nullptr, kind, family);
            if (list == nullptr)
                return 0;
            return open_datagram(list, kind, proto, args, nargs);
        }
    }
    // Splitting at the last colon keeps IPv6 hosts whole: "::1:80" gives host "::1" and port "80".
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return 0;
    std::string host = text.substr(0, colon), port = text.substr(colon + 1), local;
    bool has_local;
    if (!split_local_remote(&host, &local, &has_local)) {
        set_syserrortext(errno);
        return 0;
    }
    list = resolve_address(host.c_str(), port.c_str(), kind, family);
    if (list == nullptr)
        return 0;
    if (kind == SockStream)
        return connect_stream(list, timeout, args, nargs);
    return open_datagram(list, kind, proto, args, nargs);
}
