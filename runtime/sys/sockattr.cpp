/*
 * Socket attributes by name: the name=value arguments of open and Attrib,
 * the subscript f[name] and key(f), over the socket options behind them,
 * and the multicast memberships that join, leave and source make (which
 * the socket remembers, since no option reads them back).
 *
 * Attributes go in two passes: reuseaddr and reuseport must be set before
 * a socket is bound or connected, the others after.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

#include "runtime/hash.h"
#include "runtime/sys/socket.h"

namespace {

// Attribute texts become socket option calls and option values become program values. sock_setattr
// checks each name=value text, and apply_one carries it out, going through mcast_change for
// memberships. sock_getattr reads one option back, and get_row builds on it to give the rows that
// sock_attr_by_name and sock_attr_by_index serve. A caller that sets attributes runs sock_setattr
// with pass 1 before binding or connecting and with pass 0 afterwards. Memberships are also
// recorded beside the socket, and the record must change together with the kernel's state.
enum Attr { A_reuseaddr, A_reuseport, A_broadcast, A_rcvbuf, A_sndbuf, A_join, A_leave, A_source, A_ttl,
            A_mcastloop, A_iface, A_proto, A_hdrincl, A_pktinfo, A_none };

// Rows stand in the order of enum Attr, because an Attr value is used as the index here; a new
// attribute needs its place in both, before A_none. A row marked boolean accepts only the values
// yes and no.
constexpr struct {
    const char *name;
    bool boolean;
} attr_table[] = {
    {"reuseaddr", true}, {"reuseport", true}, {"broadcast", true}, {"rcvbuf", false}, {"sndbuf", false},
    {"join", false},     {"leave", false},    {"source", false},   {"ttl", false},    {"mcastloop", true},
    {"iface", false},    {"proto", false},    {"hdrincl", true},   {"pktinfo", true},
};

// The length is compared first, so name needs no NUL at its end, and a prefix such as "reuse"
// matches nothing.
Attr attr_of(const char *name, size_t len)
{
    for (int i = 0; i < A_none; i++)
        if (std::strlen(attr_table[i].name) == len && std::memcmp(attr_table[i].name, name, len) == 0)
            return Attr(i);
    return A_none;
}

/* The rows of key and of f["*"], in their order. */
constexpr const char *row_names[] = {"proto", "ttl", "hdrincl", "pktinfo", "iface", "groups",
                                     "mcastloop", "reuseaddr", "reuseport", "broadcast", "rcvbuf", "sndbuf"};
// Must equal the number of entries in row_names, since the loops over rows stop at this count.
constexpr int NumRows = 12;

/* A stream socket has no multicast: its ttl is the unicast one alone. */
bool is_stream_socket(int s)
{
    int type = 0;
    socklen_t len = sizeof type;
    // A failed query counts as not a stream.
    return getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
}

// The family comes from the socket's own address; when that cannot be read, the socket is treated
// as IPv4.
bool is_ipv6_socket(int s)
{
    struct sockaddr_storage ss;
    socklen_t len = sizeof ss;
    return getsockname(s, reinterpret_cast<struct sockaddr *>(&ss), &len) == 0 && ss.ss_family == AF_INET6;
}

/* Membership errors that leave the socket as the program wants it. */
bool mcast_error_ignorable()
{
    // Joining a group twice gives EADDRINUSE and leaving one that was never joined gives
    // EADDRNOTAVAIL, so repeating either request succeeds.
    return errno == EADDRINUSE || errno == EADDRNOTAVAIL || errno == EINVAL;
}

void fill_v6(struct sockaddr_storage *ss, const struct in6_addr &a)
{
    std::memset(ss, 0, sizeof *ss);
    auto *p = reinterpret_cast<struct sockaddr_in6 *>(ss);
    p->sin6_family = AF_INET6;
    p->sin6_addr = a;
}

/* Join or leave (join false) a group, any-source or with a source: 0, or
   -1 with errno. */
int mcast_change(int s, bool join, const std::string &group, const std::string &source, struct in_addr if4,
                 unsigned if6)
{
    struct in_addr g4, s4;
    struct in6_addr g6, s6;
    int rc;
    if (inet_pton(AF_INET, group.c_str(), &g4) == 1) {
        if (!source.empty()) {
            if (inet_pton(AF_INET, source.c_str(), &s4) != 1) {
                errno = EINVAL;
                return -1;
            }
            struct ip_mreq_source m;
            std::memset(&m, 0, sizeof m);
            m.imr_multiaddr = g4;
            m.imr_sourceaddr = s4;
            m.imr_interface = if4;
            int opt = join ? IP_ADD_SOURCE_MEMBERSHIP : IP_DROP_SOURCE_MEMBERSHIP;
            rc = setsockopt(s, IPPROTO_IP, opt, &m, sizeof m);
            // A leave may name another interface than the join used, so it is tried once more with
            // interface 0, which lets the system pick the membership.
            if (rc != 0 && !join && if4.s_addr != 0) {
                m.imr_interface.s_addr = 0;
                rc = setsockopt(s, IPPROTO_IP, opt, &m, sizeof m);
            }
        } else {
            struct ip_mreq m;
            std::memset(&m, 0, sizeof m);
            m.imr_multiaddr = g4;
            m.imr_interface = if4;
            int opt = join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP;
            rc = setsockopt(s, IPPROTO_IP, opt, &m, sizeof m);
            if (rc != 0 && !join && if4.s_addr != 0) {
                m.imr_interface.s_addr = 0;
                rc = setsockopt(s, IPPROTO_IP, opt, &m, sizeof m);
            }
        }
    } else if (inet_pton(AF_INET6, group.c_str(), &g6) == 1) {
        if (!source.empty()) {
            if (inet_pton(AF_INET6, source.c_str(), &s6) != 1) {
                errno = EINVAL;
                return -1;
            }
            // IPv6 has no counterpart of ip_mreq_source; the protocol-independent request is used,
            // which takes whole socket addresses and an interface index.
            struct group_source_req r;
            std::memset(&r, 0, sizeof r);
            r.gsr_interface = if6;
            fill_v6(&r.gsr_group, g6);
            fill_v6(&r.gsr_source, s6);
            rc = setsockopt(s, IPPROTO_IPV6, join ? MCAST_JOIN_SOURCE_GROUP : MCAST_LEAVE_SOURCE_GROUP, &r,
                            sizeof r);
        } else {
            struct ipv6_mreq m;
            std::memset(&m, 0, sizeof m);
            m.ipv6mr_multiaddr = g6;
            m.ipv6mr_interface = if6;
            int opt = join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP;
            rc = setsockopt(s, IPPROTO_IPV6, opt, &m, sizeof m);
            if (rc != 0 && !join && if6 != 0) {
                m.ipv6mr_interface = 0;
                rc = setsockopt(s, IPPROTO_IPV6, opt, &m, sizeof m);
            }
        }
    } else {
        // Text that is no address returns here directly, because EINVAL would pass as ignorable in
        // the test below.
        errno = EINVAL;
        return -1;
    }
    if (rc != 0 && !mcast_error_ignorable())
        return -1;
    return 0;
}

/* The interface of an iface value: an IPv4 address or an index. */
bool parse_iface(const std::string &v, bool *is_v4, struct in_addr *a4, unsigned *index)
{
    *is_v4 = inet_pton(AF_INET, v.c_str(), a4) == 1;
    if (*is_v4)
        return true;
    if (!v.empty() && v.find_first_not_of("0123456789") == std::string::npos)
        *index = unsigned(std::strtoul(v.c_str(), nullptr, 10));
    else
        *index = if_nametoindex(v.c_str());
    if (*index == 0) {
        errno = EINVAL;
        return false;
    }
    return true;
}

int set_int(int s, int level, int opt, int v)
{
    return setsockopt(s, level, opt, &v, sizeof v);
}

/* Apply one attribute: 0, or -1 with errno (or 1310 reported: -2). */
int apply_one(int s, Attr a, const std::string &text, const std::string &v, const char *group,
              struct in_addr *if4, unsigned *if6, bool *joined, bool *sourced)
{
    // Meaningful for the boolean attributes alone; sock_setattr has already refused any value of
    // theirs but yes and no.
    bool yes = v == "yes";
    switch (a) {
    case A_reuseaddr: return set_int(s, SOL_SOCKET, SO_REUSEADDR, yes);
    case A_reuseport: return set_int(s, SOL_SOCKET, SO_REUSEPORT, yes);
    case A_broadcast: return set_int(s, SOL_SOCKET, SO_BROADCAST, yes);
    case A_rcvbuf: return set_int(s, SOL_SOCKET, SO_RCVBUF, int(std::atol(v.c_str())));
    case A_sndbuf: return set_int(s, SOL_SOCKET, SO_SNDBUF, int(std::atol(v.c_str())));
    case A_ttl: {
        int n = int(std::atol(v.c_str()));
        bool stream = is_stream_socket(s);
        if (is_ipv6_socket(s)) {
            if (set_int(s, IPPROTO_IPV6, IPV6_UNICAST_HOPS, n) != 0)
                return -1;
            return stream ? 0 : set_int(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, n);
        }
        if (set_int(s, IPPROTO_IP, IP_TTL, n) != 0 || stream)
            return stream ? 0 : -1;
        // The IPv4 multicast TTL is passed as a single byte, unlike IP_TTL above, which takes an
        // int.
        unsigned char b = (unsigned char)n;
        return setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &b, sizeof b);
    }
    case A_mcastloop: {
        if (is_ipv6_socket(s))
            return set_int(s, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, yes);
        unsigned char b = yes;
        return setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &b, sizeof b);
    }
    case A_iface: {
        bool v4;
        struct in_addr a4;
        unsigned index = 0;
        if (!parse_iface(v, &v4, &a4, &index))
            return -1;
        // The choice is handed back to sock_setattr, so that joins later in the same argument list
        // use this interface; an iface given after a join does not affect that join.
        if (v4)
            *if4 = a4;
        else
            *if6 = index;
        // An IPv6 socket selects its multicast interface by index, so an IPv4 address cannot serve
        // here.
        if (is_ipv6_socket(s)) {
            if (v4) {
                errno = EINVAL;
                return -1;
            }
            return set_int(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, int(index));
        }
        if (v4)
            return setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &a4, sizeof a4);
        // For an IPv4 socket ip_mreqn is the form of the option that carries an index instead of
        // an address.
        struct ip_mreqn m;
        std::memset(&m, 0, sizeof m);
        m.imr_ifindex = int(index);
        return setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &m, sizeof m);
    }
    case A_hdrincl: return set_int(s, IPPROTO_IP, IP_HDRINCL, yes);
    case A_pktinfo: errno = EINVAL; return -1;
    // Accepted and ignored, because a protocol is fixed when the socket is created; sock_proto_arg
    // reads the same argument.
    case A_proto: return 0;
    case A_join: {
        // The value is "group" or "group,source". Without a comma c is npos, so substr takes the
        // whole text as the group and the source stays empty.
        size_t c = v.find(',');
        std::string g = v.substr(0, c), src = c == std::string::npos ? "" : v.substr(c + 1);
        if (mcast_change(s, true, g, src, *if4, *if6) != 0)
            return -1;
        record_membership(s, g, src);
        *joined = true;
        return 0;
    }
    case A_source: {
        // A source alone does not say which group it belongs to, so it needs the group the caller
        // passes; the -2 tells sock_setattr that the error text is already set.
        if (group == nullptr) {
            errno = 0;
            set_errortext_name(1310, text.c_str());
            return -2;
        }
        if (mcast_change(s, true, group, v, *if4, *if6) != 0)
            return -1;
        record_membership(s, group, v);
        *sourced = true;
        return 0;
    }
    case A_leave: {
        size_t c = v.find(',');
        std::string g = v.substr(0, c), src = c == std::string::npos ? "" : v.substr(c + 1);
        if (mcast_change(s, false, g, src, *if4, *if6) != 0)
            return -1;
        // The record is dropped only after the system accepted the leave or the error was
        // ignorable, so a failed leave keeps its entry.
        drop_membership(s, g, src);
        return 0;
    }
    default: return 0;
    }
}

} // namespace

bool is_attr_name(const char *name, size_t len)
{
    return attr_of(name, len) != A_none;
}

// Answers 1, or 0 with the error text set. It stops at the first failure, and attributes applied
// before that stay in force.
int sock_setattr(int s, int pass, dptr args, int nargs, const char *group, const char *source)
{
    // Starts from the interfaces the socket already has, so a join without an iface argument
    // follows one set by an earlier call. An option that cannot be read counts as 0, no particular
    // interface.
    struct in_addr if4 = {};
    socklen_t l4 = sizeof if4;
    if (getsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &if4, &l4) != 0)
        if4.s_addr = 0;
    unsigned if6 = 0;
    socklen_t l6 = sizeof if6;
    if (getsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, &if6, &l6) != 0)
        if6 = 0;
    bool joined = false, sourced = false;
    for (int i = 0; i < nargs; i++) {
        std::string text;
        int k = attr_arg(args, i, &text);
        if (k == 0)
            continue;
        if (k < 0) {
            errno = 0;
            set_errortext(1310);
            return 0;
        }
        size_t eq = text.find('=');
        Attr a = A_none;
        // Something must stand on both sides of the '=': "ttl=4" passes, while "=4" and "ttl=" are
        // refused with 1310.
        if (text.size() >= 3 && text.size() <= 255 && text.front() != '=' && text.back() != '=' &&
            eq != std::string::npos)
            a = attr_of(text.data(), eq);
        std::string v = a == A_none ? "" : text.substr(eq + 1);
        if (a == A_none || (attr_table[a].boolean && v != "yes" && v != "no")) {
            errno = 0;
            set_errortext_name(1310, text.c_str());
            return 0;
        }
        // Pass 1 takes the two reuse attributes and pass 0 the rest. The checks above run in both,
        // so a malformed argument of either kind already fails in pass 1.
        if ((a == A_reuseaddr || a == A_reuseport) != (pass == 1))
            continue;
        errno = 0;
        int rc = apply_one(s, a, text, v, group, &if4, &if6, &joined, &sourced);
        if (rc == -2)
            return 0;
        if (rc != 0) {
            set_syserrortext(errno);
            return 0;
        }
    }
    if (pass == 0 && group != nullptr && !joined && (source != nullptr || !sourced)) {
        std::string src = source ? source : "";
        if (mcast_change(s, true, group, src, if4, if6) != 0) {
            set_syserrortext(errno);
            return 0;
        }
        record_membership(s, group, src);
    }
    return 1;
}

/* An option read as an int (byte: as one byte): true with *v. */
static bool get_int(int s, int level, int opt, int *v, bool byte = false)
{
    // Options the system keeps as one byte are read into a byte and widened, so the result does
    // not depend on the byte order of an int.
    if (byte) {
        unsigned char b = 0;
        socklen_t len = sizeof b;
        if (getsockopt(s, level, opt, &b, &len) != 0)
            return false;
        *v = b;
        return true;
    }
    socklen_t len = sizeof *v;
    *v = 0;
    return getsockopt(s, level, opt, v, &len) == 0;
}

// Answers -7 on success, -5 when the option cannot be read or set, and -8 for a bad attribute. A
// text result points into buf, which must hold at least 64 bytes and outlive the use of *result.
int sock_getattr(int s, const char *name, size_t len, dptr result, char *buf)
{
    if (len < 1 || len > 255)
        return -8;
    if (std::memchr(name, '=', len) != nullptr) {
        // Cleared first, so that a 1310 found afterwards comes from this call and separates a
        // malformed attribute (-8) from a refusal by the system (-5).
        get_curtstate()->k_errornumber = 0;
        descrip one;
        MakeStr(const_cast<char *>(name), word(len), &one);
        /* The one text is copied out before anything can allocate. */
        if (sock_setattr(s, 1, &one, 1, nullptr, nullptr) && sock_setattr(s, 0, &one, 1, nullptr, nullptr))
            return -7;
        return get_curtstate()->k_errornumber == 1310 ? -8 : -5;
    }
    Attr a = attr_of(name, len);
    if (a == A_none)
        return -8;
    int v;
    bool v6 = is_ipv6_socket(s);
    auto text = [&](const char *t) {
        std::strcpy(buf, t);
        MakeStr(buf, word(std::strlen(buf)), result);
        return -7;
    };
    // The argument calls get_int before the body runs, so v is already filled when the lambda
    // reads it through its reference.
    auto yesno = [&](bool ok) { return ok ? text(v ? "yes" : "no") : -5; };
    switch (a) {
    case A_join: case A_leave: case A_source: case A_proto: case A_pktinfo:
        return -5;
    case A_reuseaddr: return yesno(get_int(s, SOL_SOCKET, SO_REUSEADDR, &v));
    case A_reuseport: return yesno(get_int(s, SOL_SOCKET, SO_REUSEPORT, &v));
    case A_broadcast: return yesno(get_int(s, SOL_SOCKET, SO_BROADCAST, &v));
    case A_hdrincl: return yesno(get_int(s, IPPROTO_IP, IP_HDRINCL, &v));
    case A_mcastloop:
        return yesno(v6 ? get_int(s, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &v)
                        : get_int(s, IPPROTO_IP, IP_MULTICAST_LOOP, &v, true));
    case A_rcvbuf: case A_sndbuf: case A_ttl: {
        // A stream socket reports its unicast ttl; others report the multicast one, which setting
        // ttl changes along with the unicast value.
        bool stream = a == A_ttl && is_stream_socket(s);
        bool ok = a == A_rcvbuf ? get_int(s, SOL_SOCKET, SO_RCVBUF, &v)
                : a == A_sndbuf ? get_int(s, SOL_SOCKET, SO_SNDBUF, &v)
                : v6            ? get_int(s, IPPROTO_IPV6, stream ? IPV6_UNICAST_HOPS : IPV6_MULTICAST_HOPS, &v)
                : stream        ? get_int(s, IPPROTO_IP, IP_TTL, &v)
                                : get_int(s, IPPROTO_IP, IP_MULTICAST_TTL, &v, true);
        if (!ok)
            return -5;
        MakeInt(v, result);
        return -7;
    }
    case A_iface: {
        // The type of the result depends on the family: an integer index for IPv6, a dotted
        // address text for IPv4.
        if (v6) {
            if (!get_int(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, &v))
                return -5;
            MakeInt(v, result);
            return -7;
        }
        struct in_addr a4 = {};
        socklen_t l = sizeof a4;
        if (getsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &a4, &l) != 0 || inet_ntop(AF_INET, &a4, buf, 64) == nullptr)
            return -5;
        MakeStr(buf, word(std::strlen(buf)), result);
        return -7;
    }
    default:
        return -5;
    }
}

/* One getter row: 1 a value in *result, 0 none, -1 out of memory. */
static int get_row(int s, int row, dptr result)
{
    const char *name = row_names[row];
    if (std::strcmp(name, "proto") == 0) {
        int p = sock_get_proto(s);
        if (p < 0)
            return 0;
        MakeInt(p, result);
        return 1;
    }
    if (std::strcmp(name, "groups") == 0) {
        std::string g = sock_groups(s);
        if (g.empty())
            return 0;
        // The list and its newest element stay in tended descriptors, because alcstr and c_put
        // allocate and may start a collection.
        Tended<2> t;
        struct b_list *l = alclist(0, 4);
        if (l == nullptr)
            return -1;
        MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[0]);
        size_t i = 0;
        while (i < g.size()) {
            size_t j = g.find(',', i);
            if (j == std::string::npos)
                j = g.size();
            if (j > i) {
                char *p = alcstr(g.data() + i, word(j - i));
                if (p == nullptr)
                    return -1;
                MakeStr(p, word(j - i), &t[1]);
                if (c_put(&t[0], &t[1]) == nullptr)
                    return -1;
            }
            i = j + 1;
        }
        *result = t[0];
        return 1;
    }
    char buf[64];
    descrip v;
    // An option that cannot be read is simply a row without a value, not an error.
    if (sock_getattr(s, name, std::strlen(name), &v, buf) != -7)
        return 0;
    Attr a = attr_of(name, std::strlen(name));
    if (Qual(v)) {
        // Here "no" becomes &null while "yes" stays a string, so a program can test the attribute
        // for null.
        if (attr_table[a].boolean && std::strcmp(buf, "no") == 0) {
            *result = nulldesc;
            return 1;
        }
        // The text still lies in the local buf and must move to the string space before this
        // routine returns.
        char *p = alcstr(buf, StrLen(v));
        if (p == nullptr)
            return -1;
        MakeStr(p, StrLen(v), &v);
    }
    *result = v;
    return 1;
}

// Answers 1 with a value, 0 when the attribute has none, -1 when out of memory, and -2 with error
// 1310 for an unknown name. The name "*" gives a table of the rows that have values.
int sock_attr_by_name(int s, dptr name, dptr result)
{
    if (StrLen(*name) == 1 && StrLoc(*name)[0] == '*') {
        Tended<3> t;
        union block *h = make_hash(T_Table, 0, NumRows);
        if (h == nullptr)
            return -1;
        MakeDesc(D_Table, h, &t[0]);
        BlkLoc(t[0])->table.defvalue = nulldesc;
        for (int row = 0; row < NumRows; row++) {
            // The value goes into t[2] and its name later into t[1], since table_insert_pairs
            // takes key and value side by side, starting at t[1].
            int r = get_row(s, row, &t[2]);
            if (r < 0)
                return -1;
            if (r == 0)
                continue;
            char *p = alcstr(row_names[row], word(std::strlen(row_names[row])));
            if (p == nullptr)
                return -1;
            MakeStr(p, word(std::strlen(row_names[row])), &t[1]);
            if (table_insert_pairs(&t[0], 2, &t[1]) < 0)
                return -1;
        }
        *result = t[0];
        return 1;
    }
    // Only the names in row_names can be read here: "groups" is one, while "join" and "source",
    // which can be set, end in 1310.
    for (int row = 0; row < NumRows; row++) {
        if (size_t(StrLen(*name)) == std::strlen(row_names[row]) &&
            std::memcmp(StrLoc(*name), row_names[row], size_t(StrLen(*name))) == 0)
            return get_row(s, row, result);
    }
    set_errortext(1310);
    return -2;
}

// One step of a walk over the names: start with 0 and pass each answer back as the next index. If
// proto has no value but ttl has, index 0 gives "ttl" and answers 2. An answer of 0 ends the walk,
// and -1 means out of memory.
int sock_attr_by_index(int s, int index, dptr result)
{
    if (index < 0)
        return 0;
    for (int row = index; row < NumRows; row++) {
        Tended<1> t;
        // The value is fetched only to learn whether the row has one; the caller receives just the
        // name.
        int r = get_row(s, row, &t[0]);
        if (r < 0)
            return -1;
        if (r == 0)
            continue;
        char *p = alcstr(row_names[row], word(std::strlen(row_names[row])));
        if (p == nullptr)
            return -1;
        MakeStr(p, word(std::strlen(row_names[row])), result);
        return row + 1;
    }
    return 0;
}
