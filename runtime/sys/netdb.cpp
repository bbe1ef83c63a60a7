/*
 * Host and service lookups: gethost and getserv answer posix_hostent and
 * posix_servent records (or, for a socket, the text of its local end), and
 * sethostent and setservent reach the lookups' own databases.  The host
 * lookup may ask a name server, so it runs outside the running count on a
 * C copy of the name.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/sys/netdb.h"
#include "runtime/sys/posixrec.h"

int family_of_word(dptr f)
{
    if (f->dword == D_Null)
        return AF_INET;
    if (StrLen(*f) == 4 && std::memcmp(StrLoc(*f), "ipv6", 4) == 0)
        return AF_INET6;
    if (StrLen(*f) == 2 && std::memcmp(StrLoc(*f), "ip", 2) == 0)
        return AF_UNSPEC;
    return AF_INET;
}

/* The addresses of a lookup's answer, in order, joined by ",". */
static std::string address_list(const struct addrinfo *ai)
{
    std::string out;
    bool first = true;
    for (; ai != nullptr; ai = ai->ai_next) {
        char buf[INET6_ADDRSTRLEN];
        const void *a;
        if (ai->ai_family == AF_INET)
            a = &reinterpret_cast<const struct sockaddr_in *>(ai->ai_addr)->sin_addr;
        else if (ai->ai_family == AF_INET6)
            a = &reinterpret_cast<const struct sockaddr_in6 *>(ai->ai_addr)->sin6_addr;
        else
            continue;
        if (!first)
            out += ',';
        first = false;
        if (inet_ntop(ai->ai_family, a, buf, sizeof buf) != nullptr)
            out += buf;
    }
    return out;
}

/* "address:port" of a socket's local end, or empty. */
static std::string local_end(int fd)
{
    struct sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&ss), &len) != 0)
        return {};
    char buf[INET6_ADDRSTRLEN];
    unsigned port;
    if (ss.ss_family == AF_INET) {
        auto *sin = reinterpret_cast<struct sockaddr_in *>(&ss);
        inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
        port = ntohs(sin->sin_port);
    } else if (ss.ss_family == AF_INET6) {
        auto *sin6 = reinterpret_cast<struct sockaddr_in6 *>(&ss);
        inet_ntop(AF_INET6, &sin6->sin6_addr, buf, sizeof buf);
        port = ntohs(sin6->sin6_port);
    } else {
        return {};
    }
    std::string s = std::string(buf) + ":" + std::to_string(port);
    return s.size() < 100 ? s : std::string();
}

/*
 * gethost(name, family), gethost() for this host, gethost(socket).  Each
 * address comes once: the lookup is for datagram sockets, as otherwise
 * every address would come once for each socket type.
 */
int Zgethost(dptr argv)
{
    if (argv[1].dword == D_File && (BlkLoc(argv[1])->file.status & Fs_Socket)) {
        std::string s = local_end(int(BlkLoc(argv[1])->file.fd.fd));
        if (s.empty())
            return A_Resume;
        char *p = alcstr(s.data(), word(s.size()));
        if (p == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(p, word(s.size()), &argv[0]);
        return A_Continue;
    }
    if (argv[1].dword != D_Null && !Qual(argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    if (argv[2].dword != D_Null && !Qual(argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    struct addrinfo hints = {};
    hints.ai_family = family_of_word(&argv[2]);
    hints.ai_socktype = SOCK_DGRAM;
    std::string name;
    if (argv[1].dword == D_Null) {
        char host[257];
        if (gethostname(host, sizeof host - 1) != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        host[sizeof host - 1] = '\0';
        name = host;
    } else {
        name.assign(StrLoc(argv[1]), size_t(StrLen(argv[1])));
        hints.ai_flags = AI_CANONNAME;
        if (std::memchr(name.data(), '\0', name.size()) != nullptr) {
            set_gai_errortext(EAI_NONAME);
            return A_Resume;
        }
    }
    struct addrinfo *res = nullptr;
    leave_running();
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
    enter_running();
    if (rc != 0) {
        set_gai_errortext(rc);
        return A_Resume;
    }
    std::string canon = res->ai_canonname != nullptr ? res->ai_canonname : name;
    std::string addrs = address_list(res);
    freeaddrinfo(res);
    bool ok = new_posix_record(Posix_hostent, &argv[0]) && set_field_str(&argv[0], 0, canon) &&
              set_field_str(&argv[0], 1, name) && set_field_str(&argv[0], 2, addrs);
    return ok ? A_Continue : A_Resume;
}

/* The protocol argument of getserv: "" for any, else a name the protocol
   database knows; false after 103 or 1047. */
static bool protocol_arg(dptr p, std::string *out)
{
    out->clear();
    if (p->dword == D_Null)
        return true;
    if (!cnv_str(p, p)) {
        err_msg(103, p);
        return false;
    }
    out->assign(StrLoc(*p), size_t(StrLen(*p)));
    struct protoent pe, *found = nullptr;
    char buf[1024];
    if (std::memchr(out->data(), '\0', out->size()) != nullptr ||
        getprotobyname_r(out->c_str(), &pe, buf, sizeof buf, &found) != 0 || found == nullptr) {
        err_msg(1047, p);
        return false;
    }
    return true;
}

/* getserv(name or port, protocol): the service's entry. */
int Zgetserv(dptr argv)
{
    if (argv[1].dword == D_Null)
        return A_Resume;
    bool by_port = argv[1].dword == D_Integer || argv[1].dword == D_Lrgint;
    if (!by_port && !Qual(argv[1])) {
        err_msg(170, &argv[1]);
        return A_Resume;
    }
    if (!by_port && argv[2].dword != D_Null && !Qual(argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    word port = 0;
    if (by_port && !cnv_c_int(&argv[1], &port)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    std::string proto;
    if (!protocol_arg(&argv[2], &proto))
        return A_Resume;
    const char *pr = proto.empty() ? nullptr : proto.c_str();
    struct servent se, *found = nullptr;
    char buf[4096];
    int rc;
    if (by_port) {
        rc = getservbyport_r(int(htons(uint16_t(port))), pr, &se, buf, sizeof buf, &found);
    } else {
        std::string name(StrLoc(argv[1]), size_t(StrLen(argv[1])));
        rc = std::memchr(name.data(), '\0', name.size()) != nullptr
                 ? ENOENT
                 : getservbyname_r(name.c_str(), pr, &se, buf, sizeof buf, &found);
    }
    if (rc != 0 || found == nullptr) {
        set_errortext(1049);
        return A_Resume;
    }
    std::string sname = se.s_name, aliases, sproto = se.s_proto;
    for (char **a = se.s_aliases; a != nullptr && *a != nullptr; a++) {
        if (!aliases.empty())
            aliases += ',';
        aliases += *a;
    }
    if (!new_posix_record(Posix_servent, &argv[0]) || !set_field_str(&argv[0], 0, sname) ||
        !set_field_str(&argv[0], 1, aliases) || !set_field_str(&argv[0], 3, sproto))
        return A_Resume;
    set_field_int(&argv[0], 2, word(ntohs(uint16_t(se.s_port))));
    return A_Continue;
}

/* sethostent(stayopen) and setservent(stayopen): the lookups keep their
   database (or name-server connection) open between calls unless 0. */
int Zsethostent(dptr argv)
{
    word stay;
    if (!int_arg(&argv[1], true, 1, &stay))
        return A_Resume;
    sethostent(stay != 0);
    argv[0] = nulldesc;
    return A_Continue;
}

int Zsetservent(dptr argv)
{
    word stay;
    if (!int_arg(&argv[1], true, 1, &stay))
        return A_Resume;
    setservent(stay != 0);
    argv[0] = nulldesc;
    return A_Continue;
}
