/*
 * Socket addresses: the text "local@host:port" of every socket open, name
 * resolution, the raw protocol argument, and the reading of the
 * attribute arguments that the opens and Attrib share.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>

#include "runtime/sys/socket.h"
#include "runtime/threads.h"

// The text of a socket address becomes something a socket can be opened with here: copy_address
// gives a bounded std::string, split_local_remote takes a local part off it, and resolve_address
// turns a host and port into an address list. Attribute arguments pass through attr_arg, which
// sock_proto_arg uses to find the protocol. Failures leave a number in errno, or zero there when
// an error text has been set instead. SockLock holds the MtxSockets mutex for as long as the
// object lives.
SockLock::SockLock()
{
    pthread_mutex_lock(pool_mutex(MtxSockets));
}

SockLock::~SockLock()
{
    pthread_mutex_unlock(pool_mutex(MtxSockets));
}

int sock_startup()
{
    return 1;
}

// The length is tested before the copy, so an overlong text fails with ENAMETOOLONG and leaves
// *out as it was.
bool copy_address(dptr s, std::string *out)
{
    if (size_t(StrLen(*s)) > SockAddrMax) {
        errno = ENAMETOOLONG;
        return false;
    }
    out->assign(StrLoc(*s), size_t(StrLen(*s)));
    /* A NUL inside would end the text the resolver sees early. */
    size_t nul = out->find('\0');
    if (nul != std::string::npos)
        out->resize(nul);
    return true;
}

int split_local_remote(std::string *host, std::string *local, bool *has_local)
{
    *has_local = false;
    size_t at = host->find('@');
    if (at == std::string::npos)
        return 1;
    if (at == 0 || at + 1 == host->size() || at > SockLocalMax) {
        errno = EINVAL;
        return 0;
    }
    local->assign(*host, 0, at);
    host->erase(0, at + 1);
    *has_local = true;
    return 1;
}

// On success the caller owns the list and must release it with freeaddrinfo.
struct addrinfo *resolve_address(const char *host, const char *port, int kind, int family)
{
    if (kind != SockRaw) {
        // The port must be a nonzero number: atoi makes a service name such as "http" 0, so it
        // fails with ENXIO before any lookup.
        if (port == nullptr || *port == '\0' || std::atoi(port) == 0) {
            errno = ENXIO;
            return nullptr;
        }
    } else if (port != nullptr && *port == '\0') {
        port = nullptr;
    }
    if (!sock_startup())
        return nullptr;
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = family;
    switch (kind) {
    case SockStream: hints.ai_socktype = SOCK_STREAM; hints.ai_protocol = IPPROTO_TCP; break;
    case SockDgram: hints.ai_socktype = SOCK_DGRAM; hints.ai_protocol = IPPROTO_UDP; break;
    default: hints.ai_socktype = SOCK_RAW; hints.ai_protocol = 0; break;
    }
    bool passive = host == nullptr || *host == '\0';
    if (passive)
        hints.ai_flags = AI_PASSIVE;
    struct addrinfo *res = nullptr;
    leave_running();
    int rc = getaddrinfo(passive ? nullptr : host, port, &hints, &res);
    // errno is saved before enter_running, which might change it; the EAI_SYSTEM case below needs
    // the value getaddrinfo left.
    int e = errno;
    enter_running();
    if (rc != 0) {
        /* A failure of the system rather than of the name tells errno. */
        if (rc == EAI_SYSTEM) {
            errno = e;
            return nullptr;
        }
        set_gai_errortext(rc);
        errno = 0;
        return nullptr;
    }
    return res;
}

// Answers 1 with the text in *out, 0 for an argument to pass over, and -1 for a value that has no
// string form.
int attr_arg(dptr args, int i, std::string *out)
{
    descrip d = args[i];
    if (d.dword == D_Null)
        return 0;
    // A number in the first place is no attribute and is passed over. The test converts a copy, so
    // the argument itself stays unchanged.
    if (i == 0) {
        word n;
        descrip c = d;
        if (cnv_c_int(&c, &n))
            return 0;
    }
    char sbuf[MaxCvtLen];
    descrip t;
    if (!cnv_tstr(sbuf, &d, &t))
        return -1;
    out->assign(StrLoc(t), size_t(StrLen(t)));
    return 1;
}

/* The protocol names a raw open may give, and their numbers. */
static constexpr struct {
    const char *name;
    int number;
} proto_names[] = {
    {"icmp", 1}, {"icmpv6", 58}, {"icmp6", 58}, {"igmp", 2}, {"tcp", 6},
    {"udp", 17}, {"gre", 47}, {"ospf", 89}, {"pim", 103}, {"raw", 255},
};

// The first proto= argument decides: a bad value there fails with 1310 at once, without trying
// later ones.
bool sock_proto_arg(dptr args, int nargs, int *proto)
{
    for (int i = 0; i < nargs; i++) {
        std::string a;
        if (attr_arg(args, i, &a) <= 0)
            continue;
        if (a.size() < 3 || a.size() > 255 || a[0] == '=')
            continue;
        size_t eq = a.find('=');
        if (eq == std::string::npos || a.compare(0, eq, "proto") != 0)
            continue;
        std::string v = a.substr(eq + 1);
        for (const auto &p : proto_names) {
            if (strcasecmp(v.c_str(), p.name) == 0) {
                *proto = p.number;
                return true;
            }
        }
        if (!v.empty() && v.find_first_not_of("0123456789") == std::string::npos) {
            // Leading zeros go first, so that the length test bounds the number before atoi sees
            // it: "007" gives 7, while "256" is refused.
            size_t nz = v.find_first_not_of('0');
            std::string digits = nz == std::string::npos ? "0" : v.substr(nz);
            if (digits.size() <= 3 && std::atoi(digits.c_str()) <= 255) {
                *proto = std::atoi(digits.c_str());
                return true;
            }
        }
        errno = 0;
        set_errortext_name(1310, a.c_str());
        return false;
    }
    errno = 0;
    set_errortext_name(1310, "proto");
    return false;
}

bool is_multicast_addr(const struct sockaddr *sa)
{
    if (sa->sa_family == AF_INET) {
        uint32_t a = ntohl(reinterpret_cast<const struct sockaddr_in *>(sa)->sin_addr.s_addr);
        return (a >> 28) == 0xe;
    }
    if (sa->sa_family == AF_INET6)
        return reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_addr.s6_addr[0] == 0xff;
    return false;
}

bool set_nonblocking(int s, bool on)
{
    int fl = fcntl(s, F_GETFL);
    if (fl < 0)
        return false;
    fl = on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, fl) == 0;
}
