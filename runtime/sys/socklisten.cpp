/*
 * Server sockets and the listener registry.  open(addr, "na") waits for a
 * client and answers the connection, leaving the listening socket open and
 * registered under the address text, so that the next open of the same
 * text accepts on it; "nl" answers the listening socket itself and "nua"
 * the bound datagram socket, and several files opened on one address share
 * one registered socket.
 *
 * An entry counts the files that hold its socket and the operations that
 * use it to accept (waiting references).  A close that takes the last file
 * away while an accept is in progress only marks the entry closed; the
 * accept's release then removes it and closes the socket, so the accepting
 * thread never finds its descriptor closed under it (or reused).
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

#include "runtime/sys/socket.h"
#include "runtime/threads.h"

namespace {

struct Entry {
    bool named = false;
    std::string name;
    int sock = -1;
    word serial = 0;
    int waiting = 0;
    int files = 0;
    bool closed = false;
    word mutex = 0;
};

constexpr int RegistrySize = 64;
Entry registry[RegistrySize];
int registry_count = 0;
word serial_counter = 1;

/* Under the socket lock. */
word take_serial()
{
    if (serial_counter == 0)
        serial_counter = 1;
    return serial_counter++;
}

void remove_entry(int i)
{
    for (int j = i; j + 1 < registry_count; j++)
        registry[j] = std::move(registry[j + 1]);
    registry_count--;
    registry[registry_count] = Entry();
}

int find_named(const std::string &name)
{
    for (int i = 0; i < registry_count; i++)
        if (registry[i].named && !registry[i].closed && registry[i].name == name)
            return i;
    return -1;
}

int find_sock(int s)
{
    for (int i = 0; i < registry_count; i++)
        if (registry[i].sock == s)
            return i;
    return -1;
}

} // namespace

word next_socket_serial()
{
    SockLock lock;
    return take_serial();
}

static int listener_lookup(const std::string &name)
{
    SockLock lock;
    int i = find_named(name);
    if (i < 0)
        return -1;
    registry[i].waiting++;
    return registry[i].sock;
}

void listener_unref(int s)
{
    bool close_it = false;
    {
        SockLock lock;
        int i = find_sock(s);
        if (i < 0)
            return;
        if (registry[i].waiting > 0)
            registry[i].waiting--;
        if (registry[i].waiting == 0 && registry[i].closed) {
            remove_entry(i);
            close_it = true;
        }
    }
    if (close_it)
        sock_close(s);
}

int listener_release(int s)
{
    SockLock lock;
    int in_use = 0;
    for (int i = 0; i < registry_count;) {
        Entry &e = registry[i];
        if (e.sock != s) {
            i++;
            continue;
        }
        if (e.files > 0)
            e.files--;
        if (e.files > 0) {
            in_use = 1;
            i++;
        } else if (e.waiting > 0) {
            e.named = false;
            e.name.clear();
            e.closed = true;
            in_use = 1;
            i++;
        } else {
            remove_entry(i);
        }
    }
    return in_use ? 0 : 1;
}

int listener_take(int s, word serial)
{
    if (serial == 0)
        return 0;
    SockLock lock;
    for (int i = 0; i < registry_count; i++) {
        Entry &e = registry[i];
        if (e.sock == s && e.serial == serial && !e.closed) {
            e.waiting++;
            return 1;
        }
    }
    return 0;
}

void listener_drop(int s, word serial)
{
    if (serial == 0)
        return;
    bool close_it = false;
    {
        SockLock lock;
        for (int i = 0; i < registry_count; i++) {
            Entry &e = registry[i];
            if (e.sock != s || e.serial != serial)
                continue;
            if (e.files > 0)
                e.files--;
            if (e.files > 0)
                break;
            if (e.waiting > 0) {
                if (!e.named)
                    e.closed = true;
            } else if (!e.named) {
                remove_entry(i);
                close_it = true;
            }
            break;
        }
    }
    if (close_it)
        sock_close(s);
}

word listener_share_mutex(int s, word mutex_id)
{
    SockLock lock;
    for (int i = 0; i < registry_count; i++) {
        Entry &e = registry[i];
        if (e.sock == s && !e.closed) {
            if (e.mutex == 0)
                e.mutex = mutex_id;
            return e.mutex;
        }
    }
    return mutex_id;
}

word listener_serial(int s)
{
    SockLock lock;
    for (int i = 0; i < registry_count; i++)
        if (registry[i].sock == s && !registry[i].closed)
            return registry[i].serial;
    return 0;
}

int join_arg_family(dptr args, int nargs)
{
    for (int i = 0; i < nargs; i++) {
        std::string a;
        if (attr_arg(args, i, &a) <= 0 || a.compare(0, 5, "join=") != 0)
            continue;
        std::string g = a.substr(5, a.find(',', 5) == std::string::npos ? std::string::npos : a.find(',', 5) - 5);
        if (g.size() > 63)
            continue;
        unsigned char buf[16];
        if (inet_pton(AF_INET, g.c_str(), buf) == 1)
            return AF_INET;
        if (inet_pton(AF_INET6, g.c_str(), buf) == 1)
            return AF_INET6;
    }
    return 0;
}

/* Whether any argument is a socket attribute, as the opens apply them. */
static bool has_attributes(dptr args, int nargs)
{
    for (int i = 0; i < nargs; i++) {
        std::string a;
        if (attr_arg(args, i, &a) <= 0 || a.size() < 3 || a.size() > 255)
            continue;
        size_t eq = a.find('=', 1);
        if (eq == std::string::npos || eq + 1 == a.size())
            continue;
        if (is_attr_name(a.data(), eq))
            return true;
    }
    return false;
}

int accept_on(int s)
{
    leave_running();
    int c;
    do
        c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    while (c < 0 && errno == EINTR);
    int e = errno;
    enter_running();
    if (c < 0) {
        errno = e;
        return 0;
    }
    return c;
}

/* One more file on the named socket r: r, or -1 when the entry is gone
   (the lookup's reference is then released). */
static int share_socket(int r)
{
    {
        SockLock lock;
        int i = find_sock(r);
        if (i >= 0 && registry[i].named && !registry[i].closed) {
            registry[i].files++;
            if (registry[i].waiting > 0)
                registry[i].waiting--;
            return r;
        }
    }
    listener_unref(r);
    return -1;
}

/*
 * A new bound socket for the address (listening, for a stream), with its
 * attributes applied and, for a multicast address, the group joined: the
 * descriptor, or 0 with errno (or &errornumber) set.
 */
static int make_server_socket(const std::string &text, int kind, int family, bool registered, dptr args,
                              int nargs)
{
    if (family == 0)
        family = join_arg_family(args, nargs);
    int proto = 0;
    if (kind == SockRaw) {
        if (!sock_proto_arg(args, nargs, &proto))
            return 0;
    }
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        errno = 0;
        return 0;
    }
    std::string host = text.substr(0, colon), port = text.substr(colon + 1), local;
    bool has_local;
    if (!split_local_remote(&host, &local, &has_local)) {
        set_syserrortext(errno);
        return 0;
    }
    struct addrinfo *list = resolve_address(host.c_str(), port.c_str(), kind, family);
    if (list == nullptr)
        return 0;
    bool dgram = kind != SockStream;
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        int s = socket(ai->ai_family, (kind == SockRaw ? SOCK_RAW : ai->ai_socktype) | SOCK_CLOEXEC,
                       kind == SockRaw ? proto : ai->ai_protocol);
        if (s < 0)
            continue;
        if (kind == SockRaw)
            sock_set_proto(s, proto);
        bool mcast = is_multicast_addr(ai->ai_addr);
        if (registered || mcast || kind == SockDgram) {
            int on = 1;
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        }
        if (!sock_setattr(s, 1, args, nargs, nullptr, nullptr)) {
            sock_close(s);
            freeaddrinfo(list);
            return 0;
        }
        std::string group;
        int rc;
        if (mcast) {
            /* A group is received by binding its port on every address and
               joining it; binding the group address itself would not see
               datagrams sent to it on every system. */
            struct sockaddr_storage wild;
            std::memcpy(&wild, ai->ai_addr, ai->ai_addrlen);
            char gtext[INET6_ADDRSTRLEN] = "";
            if (ai->ai_family == AF_INET) {
                auto *w = reinterpret_cast<struct sockaddr_in *>(&wild);
                inet_ntop(AF_INET, &w->sin_addr, gtext, sizeof gtext);
                w->sin_addr.s_addr = htonl(INADDR_ANY);
            } else if (ai->ai_family == AF_INET6) {
                auto *w = reinterpret_cast<struct sockaddr_in6 *>(&wild);
                inet_ntop(AF_INET6, &w->sin6_addr, gtext, sizeof gtext);
                w->sin6_addr = in6addr_any;
            } else {
                sock_close(s);
                continue;
            }
            rc = bind(s, reinterpret_cast<struct sockaddr *>(&wild), ai->ai_addrlen);
            group = gtext;
        } else {
            rc = bind(s, ai->ai_addr, ai->ai_addrlen);
        }
        if (rc != 0) {
            sock_close(s);
            continue;
        }
        freeaddrinfo(list);
        if (!sock_setattr(s, 0, args, nargs, mcast ? group.c_str() : nullptr,
                          mcast && has_local ? local.c_str() : nullptr)) {
            sock_close(s);
            return 0;
        }
        if (!dgram && listen(s, SOMAXCONN) != 0) {
            sock_close(s);
            return 0;
        }
        return s;
    }
    freeaddrinfo(list);
    if (errno != 0)
        set_syserrortext(errno);
    return 0;
}

/* Register s without a name (files 1), evicting an idle named entry when
   the table is full: s, or 0 after closing it. */
static int register_unnamed(int s)
{
    int evicted = -1;
    bool no_room = false;
    {
        SockLock lock;
        if (registry_count == RegistrySize) {
            int i = 0;
            while (i < registry_count && !(registry[i].named && registry[i].files == 0 &&
                                           registry[i].waiting == 0 && !registry[i].closed))
                i++;
            if (i == registry_count) {
                no_room = true;
            } else {
                evicted = registry[i].sock;
                remove_entry(i);
            }
        }
        if (!no_room) {
            Entry &e = registry[registry_count++];
            e = Entry();
            e.sock = s;
            e.serial = take_serial();
            e.files = 1;
        }
    }
    if (no_room) {
        sock_close(s);
        return 0;
    }
    if (evicted >= 0)
        sock_close(evicted);
    return s;
}

int sock_listen(dptr addr, int kind, bool listen_flag, int family, dptr args, int nargs)
{
    errno = 0;
    std::string text;
    if (!copy_address(addr, &text))
        return 0;
    bool dgram = kind != SockStream;
    bool attrs = has_attributes(args, nargs);
    bool registered = false, second = false;
    int r;
    if (attrs) {
        if ((r = listener_lookup(text)) >= 0) {
            listener_unref(r);
            registered = true;
        }
    } else if ((r = listener_lookup(text)) >= 0) {
        if (!dgram && listen(r, SOMAXCONN) != 0) {
            listener_unref(r);
            return 0;
        }
        if (!dgram && !listen_flag) {
            int c = accept_on(r);
            int e = errno;
            listener_unref(r);
            errno = e;
            return c;
        }
        if (share_socket(r) >= 0)
            return r;
        second = true;
        if ((r = listener_lookup(text)) >= 0)
            listener_unref(r);
        registered = true;
    }
    for (;;) {
        int s = make_server_socket(text, kind, family, registered, args, nargs);
        if (s == 0)
            return 0;
        bool found, full = false;
        {
            SockLock lock;
            found = find_named(text) >= 0;
            if (!found) {
                full = registry_count == RegistrySize;
                if (!full) {
                    Entry &e = registry[registry_count++];
                    e = Entry();
                    e.named = true;
                    e.name = text;
                    e.sock = s;
                    e.serial = take_serial();
                    e.waiting = 1;
                }
            }
        }
        if (!found && !full) {
            if (!dgram && !listen_flag) {
                int c = accept_on(s);
                int e = errno;
                listener_unref(s);
                errno = e;
                return c;
            }
            if (share_socket(s) >= 0)
                return s;
            return 0;
        }
        if (found && !attrs && !registered) {
            /* Another thread registered the address meanwhile: use its
               socket. */
            sock_close(s);
            if ((r = listener_lookup(text)) < 0) {
                if (second)
                    return 0;
                second = true;
                registered = true;
                continue;
            }
            if (dgram || listen_flag)
                return share_socket(r) >= 0 ? r : 0;
            int c = accept_on(r);
            int e = errno;
            listener_unref(r);
            errno = e;
            return c;
        }
        /* A socket of its own beside the registered one, or no room. */
        if (!dgram && !listen_flag) {
            int c = accept_on(s);
            int e = errno;
            sock_close(s);
            errno = e;
            return c;
        }
        return register_unnamed(s);
    }
}
