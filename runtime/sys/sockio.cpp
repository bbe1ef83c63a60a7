/*
 * Socket input and output: the line reader of socket files, the reader of
 * everything that is available now (or up to n bytes) behind reads and
 * <@, the sender behind write and @>, datagrams to an address and from a
 * datagram socket, and the texts of a socket's two ends for image.
 *
 * Readers collect bytes in C memory; a string is made once, inside the
 * running count.  Every wait (a blocking recv, poll with a timeout) is
 * made outside it, so a collection never waits for a socket.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/sys/socket.h"
#include "runtime/threads.h"
#include "runtime/hooks.h"

constexpr size_t ReadChunk = 1536;

/* A receive that a signal interrupted is made again. */
static ssize_t recv_retry(int fd, void *into, size_t size, int flags)
{
    ssize_t got;
    do
        got = recv(fd, into, size, flags);
    while (got < 0 && errno == EINTR);
    return got;
}

/* A failed receive: the n bytes of the line read so far go back for the
   next read, so nothing is lost, and errno still names the failure. */
static word read_failed(int fd, const char *buf, int n)
{
    int e = errno;
    sock_unread_put(fd, buf, n);
    errno = e;
    return -3;
}

/*
 * A datagram is taken whole, since what a receive leaves of one is lost:
 * the part after the line (or beyond the buffer) is kept as given-back
 * bytes for the next read.
 */
static word datagram_line(char *buf, word size, int fd, int n)
{
    ssize_t len = recv_retry(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    std::string d(len > 0 ? size_t(len) : 0, '\0');
    ssize_t got = len < 0 ? -1 : 0;
    if (len >= 0)
        got = recv_retry(fd, d.data(), d.size(), 0);
    if (got < 0)
        return read_failed(fd, buf, n);
    d.resize(size_t(got));
    size_t room = size_t(size - n);
    size_t take = d.size() < room ? d.size() : room;
    const void *nl = std::memchr(d.data(), '\n', take);
    if (nl != nullptr)
        take = size_t(static_cast<const char *>(nl) - d.data()) + 1;
    std::memcpy(buf + n, d.data(), take);
    if (take < d.size() && !sock_unread_put(fd, d.data() + take, int(d.size() - take))) {
        errno = ENOMEM;
        return -3;
    }
    return n + word(take);
}

static bool is_datagram_socket(int fd)
{
    int type = 0;
    socklen_t tl = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tl) == 0 && (type == SOCK_DGRAM || type == SOCK_RAW);
}

/* Called outside the running count: touches no string or block. */
word sock_read_line(char *buf, word size, int fd)
{
    if (size <= 0)
        return 0;
    int n = sock_unread_take(fd, buf, int(size), true);
    if (n > 0 && (buf[n - 1] == '\n' || n == size))
        return n;
    if (is_datagram_socket(fd))
        return datagram_line(buf, size, fd, n);
    ssize_t k = recv_retry(fd, buf + n, size_t(size - n), MSG_PEEK);
    if (k < 0 && errno != ESHUTDOWN)
        return read_failed(fd, buf, n);
    if (k <= 0)
        return n > 0 ? n : -1;
    const void *nl = std::memchr(buf + n, '\n', size_t(k));
    size_t want = nl ? size_t(static_cast<const char *>(nl) - (buf + n)) + 1 : size_t(k);
    ssize_t got = recv_retry(fd, buf + n, want, 0);
    if (got < 0)
        return read_failed(fd, buf, n);
    if (got == 0)
        return n > 0 ? n : -1;
    return n + word(got);
}

void sock_pushback(int fd, const char *s, word n)
{
    if (n > 0)
        sock_unread_put(fd, s, int(n));
}

/* The string of the bytes gathered, or null after error 306. */
static dptr make_result(const std::string &got, dptr result)
{
    if (got.empty()) {
        *result = emptystr;
        return result;
    }
    char *s = alcstr(got.data(), word(got.size()));
    if (s == nullptr) {
        err_msg(306, nullptr);
        return nullptr;
    }
    MakeStr(s, word(got.size()), result);
    return result;
}

/* One read of a socket or a plain descriptor, retried after a signal. */
static ssize_t read_once(int fd, bool sock, char *buf, size_t n)
{
    ssize_t k;
    do
        k = sock ? recv(fd, buf, n, 0) : read(fd, buf, n);
    while (k < 0 && errno == EINTR);
    return k;
}

dptr sock_read_available(int fd, word size, word status, dptr result)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errno = zerodesc;
    bool sock = (status & Fs_Socket) != 0;
    if (size > 0) {
        std::string got;
        if (sock) {
            char pb[ReadChunk];
            int k = sock_unread_take(fd, pb, int(size < word(ReadChunk) ? size : word(ReadChunk)), false);
            if (k > 0) {
                got.assign(pb, size_t(k));
                return make_result(got, result);
            }
        }
        got.resize(size_t(size));
        leave_running();
        ssize_t k = read_once(fd, sock, got.data(), size_t(size));
        int e = errno;
        enter_running();
        if (k <= 0) {
            if (k < 0)
                set_syserrortext(e);
            return nullptr;
        }
        got.resize(size_t(k));
        return make_result(got, result);
    }
    /* Everything there is now, without waiting.  Bytes taken from the
       read-ahead buffer go back there when a later read fails, so an error
       loses nothing. */
    std::string got;
    char chunk[ReadChunk];
    bool first = true;
    for (;;) {
        int k = sock ? sock_unread_take(fd, chunk, int(ReadChunk), false) : 0;
        if (k > 0) {
            got.append(chunk, size_t(k));
            first = false;
            if (size_t(k) == ReadChunk)
                continue;
        }
        struct pollfd p = {fd, POLLIN, 0};
        int pr;
        do
            pr = poll(&p, 1, 0);
        while (pr < 0 && errno == EINTR);
        if (pr < 0) {
            int e = errno;
            if (sock)
                sock_unread_put(fd, got.data(), int(got.size()));
            set_syserrortext(e);
            return nullptr;
        }
        if (pr == 0)
            break;
        ssize_t r = read_once(fd, sock, chunk, ReadChunk);
        if (r < 0) {
            if (sock) {
                sock_unread_put(fd, got.data(), int(got.size()));
                set_errortext(214);
            } else {
                set_syserrortext(errno);
            }
            return nullptr;
        }
        if (r == 0) {
            /* The peer closed: with nothing read at all, that is the end. */
            if (first && got.empty())
                return nullptr;
            break;
        }
        got.append(chunk, size_t(r));
        first = false;
        if (size_t(r) < ReadChunk)
            break;
    }
    return make_result(got, result);
}

word sock_send(int fd, const char *s, word n)
{
    int type = 0;
    socklen_t tl = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tl) != 0)
        return 0;
    if (type == SOCK_DGRAM || type == SOCK_RAW) {
        struct sockaddr_storage sa;
        socklen_t len;
        if (!sock_get_dest(fd, &sa, &len)) {
            /* A server socket has no destination to send to. */
            errno = EDESTADDRREQ;
            return -1;
        }
        ssize_t k;
        do
            k = sendto(fd, s, size_t(n), MSG_NOSIGNAL, reinterpret_cast<struct sockaddr *>(&sa), len);
        while (k < 0 && errno == EINTR);
        return word(k);
    }
    word done = 0;
    while (done < n) {
        ssize_t k = send(fd, s + done, size_t(n - done), MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0)
            return -1;
        done += word(k);
    }
    return done;
}

int udp_send(const std::string &addr, const std::string &bytes, int family)
{
    if (addr.size() > SockAddrMax) {
        errno = ENAMETOOLONG;
        return 0;
    }
    size_t c = addr.find(':');
    if (c == std::string::npos)
        return 0;
    std::string host = addr.substr(0, c), port = addr.substr(c + 1);
    if (host.empty())
        host = "localhost";
    struct addrinfo *list = resolve_address(host.c_str(), port.c_str(), SockDgram, family);
    if (list == nullptr)
        return 0;
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0)
            continue;
        ssize_t k = sendto(s, bytes.data(), bytes.size(), MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
        sock_close(s);
        freeaddrinfo(list);
        return k >= 0 ? 1 : 0;
    }
    freeaddrinfo(list);
    return 0;
}

/* The numeric text and port of an address; false for another family. */
static bool addr_text(const struct sockaddr_storage *sa, char *buf, size_t size, int *port)
{
    if (sa->ss_family == AF_INET) {
        auto *p = reinterpret_cast<const struct sockaddr_in *>(sa);
        *port = ntohs(p->sin_port);
        return inet_ntop(AF_INET, &p->sin_addr, buf, socklen_t(size)) != nullptr;
    }
    if (sa->ss_family == AF_INET6) {
        auto *p = reinterpret_cast<const struct sockaddr_in6 *>(sa);
        *port = ntohs(p->sin6_port);
        return inet_ntop(AF_INET6, &p->sin6_addr, buf, socklen_t(size)) != nullptr;
    }
    errno = EAFNOSUPPORT;
    return false;
}

int udp_receive(int s, struct sock_datagram *out, bool nonblocking, int mutex_id)
{
    int type = 0;
    socklen_t tl = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &tl) != 0)
        return 0;
    if (type != SOCK_DGRAM && type != SOCK_RAW)
        return -1;
    if (nonblocking && is_concurrent) {
        int rc = pthread_mutex_trylock(pool_mutex(mutex_id));
        if (rc == EBUSY) {
            errno = EWOULDBLOCK;
            return 0;
        }
        if (rc != 0)
            handle_thread_error(rc, 2, nullptr);
    }
    auto unlock = [&] {
        if (nonblocking && is_concurrent)
            pthread_mutex_unlock(pool_mutex(mutex_id));
    };
    /* The peek tells the datagram's real length, however long it is. */
    int flags = nonblocking ? MSG_DONTWAIT : 0;
    if (!nonblocking)
        leave_running();
    ssize_t len = recv_retry(s, nullptr, 0, MSG_PEEK | MSG_TRUNC | flags);
    std::string buf;
    struct sockaddr_storage from;
    socklen_t fl = sizeof from;
    ssize_t d = -1;
    if (len >= 0) {
        buf.resize(size_t(len));
        do
            d = recvfrom(s, buf.data(), buf.size(), flags, reinterpret_cast<struct sockaddr *>(&from), &fl);
        while (d < 0 && errno == EINTR);
    }
    int e = errno;
    if (!nonblocking)
        enter_running();
    unlock();
    if (d < 0) {
        errno = e == EAGAIN ? EWOULDBLOCK : e;
        return 0;
    }
    buf.resize(size_t(d));
    out->msg = buf;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(buf.data());
    char text[INET6_ADDRSTRLEN];
    int port = 0;
    if (type == SOCK_RAW && d >= 20 && (u[0] >> 4) == 4) {
        out->ttl = u[8];
        out->proto = u[9];
        if (inet_ntop(AF_INET, u + 12, text, sizeof text))
            out->saddr = text;
        if (inet_ntop(AF_INET, u + 16, text, sizeof text))
            out->daddr = text;
    } else if (addr_text(&from, text, sizeof text, &port)) {
        out->saddr = text;
    }
    if (type == SOCK_DGRAM)
        out->sport = (from.ss_family == AF_INET || from.ss_family == AF_INET6) ? port : 0;
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<struct sockaddr *>(&from), fl, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        out->addr = std::string(host) + ":" + serv;
    } else {
        if (!addr_text(&from, text, sizeof text, &port))
            return 0;
        out->addr = std::string(text) + ":" + std::to_string(port);
    }
    return 1;
}

int sock_wait_readable(int s, word ms)
{
    leave_running();
    int pr;
    do {
        struct pollfd p = {s, POLLIN, 0};
        pr = poll(&p, 1, ms < 0 ? -1 : ms > 0x7fffffff ? 0x7fffffff : int(ms));
    } while (pr < 0 && errno == EINTR);
    int e = errno;
    enter_running();
    if (pr < 0) {
        errno = e;
        return -1;
    }
    if (pr == 0) {
        errno = ETIMEDOUT;
        return 0;
    }
    return 1;
}

static int format_end(const struct sockaddr_storage *sa, const char *prefix, char *buf, size_t size)
{
    char text[INET6_ADDRSTRLEN];
    int port;
    if (!addr_text(sa, text, sizeof text, &port))
        return 0;
    int n = prefix ? std::snprintf(buf, size, "%s:%s:%d", prefix, text, port)
                   : std::snprintf(buf, size, "%s:%d", text, port);
    if (n < 0)
        return 0;
    return size_t(n) >= size ? int(size - 1) : n;
}

int peer_address(int s, const char *prefix, char *buf, size_t size)
{
    struct sockaddr_storage sa;
    socklen_t len = sizeof sa;
    if (s < 0 || getpeername(s, reinterpret_cast<struct sockaddr *>(&sa), &len) != 0)
        return 0;
    return format_end(&sa, prefix, buf, size);
}

int local_address(int s, char *buf, size_t size)
{
    struct sockaddr_storage sa;
    socklen_t len = sizeof sa;
    if (getsockname(s, reinterpret_cast<struct sockaddr *>(&sa), &len) != 0)
        return 0;
    return format_end(&sa, nullptr, buf, size);
}

/* The messaging operators reach sockets through the hook table. */
static const vq_hook_filler fill_socket_io([] {
    vq_hooks.sock_send = sock_send;
    vq_hooks.sock_read_line = sock_read_line;
    vq_hooks.sock_pushback = sock_pushback;
    vq_hooks.sock_read_available = sock_read_available;
});
