/*
 * What the socket layer keeps beside each descriptor: the bytes read ahead
 * and given back (consumed before anything the socket still holds), the
 * one destination of a datagram or raw client, the raw protocol and the
 * multicast groups joined.  Senders read the destination while other
 * threads open and close sockets, so all of it lives under the socket
 * lock; close drops it before the descriptor number can be reused.
 */
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "runtime/sys/socket.h"

namespace {

// An entry stays in the map only while it has unconsumed bytes: the take that empties it erases
// it. Reading moves `off` instead of shifting the text, which leaves room in front for bytes given
// back.
struct Unread {
    std::string data;   /* the bytes from `off` on are not consumed yet */
    size_t off = 0;
};

struct Dest {
    struct sockaddr_storage sa;
    socklen_t len;
};

struct Extra {
    int proto = -1;
    std::string groups;  /* "g" or "src@g" entries, joined by "," */
};

std::unordered_map<int, Unread> unread_bufs;
std::unordered_map<int, Dest> dests;
std::unordered_map<int, Extra> extras;

} // namespace

// errno is kept across the call, so an error path can close its socket and still report the first
// failure. A negative descriptor is ignored.
void sock_close(int s)
{
    int e = errno;
    if (s >= 0) {
        SockLock lock;
        unread_bufs.erase(s);
        dests.erase(s);
        extras.erase(s);
    }
    if (s >= 0)
        close(s);
    errno = e;
}

// Answers the count copied, 0 when nothing is kept. With `line` set it stops after the first
// newline, else it gives what fits: from "ab\ncd" with size 10 it takes 3 bytes, and the next call
// takes "cd" and drops the entry.
int sock_unread_take(int s, char *dst, int size, bool line)
{
    if (size <= 0)
        return 0;
    SockLock lock;
    auto it = unread_bufs.find(s);
    if (it == unread_bufs.end())
        return 0;
    Unread &u = it->second;
    size_t avail = u.data.size() - u.off;
    size_t n = avail < size_t(size) ? avail : size_t(size);
    if (line) {
        const void *nl = std::memchr(u.data.data() + u.off, '\n', n);
        if (nl != nullptr)
            n = size_t(static_cast<const char *>(nl) - (u.data.data() + u.off)) + 1;
    }
    std::memcpy(dst, u.data.data() + u.off, n);
    u.off += n;
    if (u.off >= u.data.size())
        unread_bufs.erase(it);
    return int(n);
}

// The bytes go in front of those still unread, so several pieces must be given back last piece
// first. Answers 0 when memory runs out, with the earlier unread bytes intact.
int sock_unread_put(int s, const char *bytes, int len)
{
    if (len <= 0)
        return 1;
    SockLock lock;
    try {
        Unread &u = unread_bufs[s];
        // The consumed space is reused when it is large enough: with off 6, giving back 4 bytes
        // writes them at 2 and sets off to 2.
        if (u.off >= size_t(len)) {
            u.off -= size_t(len);
            std::memcpy(u.data.data() + u.off, bytes, size_t(len));
        } else {
            // Built aside and swapped in last, so a failed allocation leaves the old text as it
            // was.
            std::string fresh;
            fresh.reserve(size_t(len) + u.data.size() - u.off);
            fresh.append(bytes, size_t(len));
            fresh.append(u.data, u.off, std::string::npos);
            u.data.swap(fresh);
            u.off = 0;
        }
    } catch (const std::bad_alloc &) {
        // The lookup above may have just created an empty entry; left there, it would make
        // sock_has_unread answer true.
        auto it = unread_bufs.find(s);
        if (it != unread_bufs.end() && it->second.off >= it->second.data.size())
            unread_bufs.erase(it);
        return 0;
    }
    return 1;
}

bool sock_has_unread(int s)
{
    SockLock lock;
    return unread_bufs.count(s) != 0;
}

// The address is copied, so the caller may free its list afterwards. A second call replaces the
// destination.
bool sock_set_dest(int s, struct addrinfo *ai)
{
    if (ai->ai_addrlen > sizeof(struct sockaddr_storage))
        return false;
    SockLock lock;
    try {
        Dest &d = dests[s];
        std::memcpy(&d.sa, ai->ai_addr, ai->ai_addrlen);
        d.len = ai->ai_addrlen;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Copies out under the lock, so the caller can send without holding it. On false the outputs are
// untouched.
bool sock_get_dest(int s, struct sockaddr_storage *sa, socklen_t *len)
{
    SockLock lock;
    auto it = dests.find(s);
    if (it == dests.end())
        return false;
    *sa = it->second.sa;
    *len = it->second.len;
    return true;
}

void sock_set_proto(int s, int proto)
{
    SockLock lock;
    try {
        extras[s].proto = proto;
    } catch (const std::bad_alloc &) {
    }
}

// -1 also answers for a socket whose entry holds only groups.
int sock_get_proto(int s)
{
    SockLock lock;
    auto it = extras.find(s);
    return it == extras.end() ? -1 : it->second.proto;
}

std::string sock_groups(int s)
{
    SockLock lock;
    auto it = extras.find(s);
    return it == extras.end() ? std::string() : it->second.groups;
}

// Recording and dropping both build their text here, so an entry cut at 255 bytes still matches
// itself.
static std::string entry_text(const std::string &group, const std::string &source)
{
    std::string e = source.empty() ? group : source + "@" + group;
    if (e.size() > 255)
        e.resize(255);
    return e;
}

/* The entries of a memberships text, in order. */
static std::vector<std::string> split_groups(const std::string &text)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Empty pieces are skipped: "a,,b" gives "a" and "b".
    while (i <= text.size() && !text.empty()) {
        size_t j = text.find(',', i);
        if (j == std::string::npos)
            j = text.size();
        if (j > i)
            out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

void record_membership(int s, const std::string &group, const std::string &source)
{
    if (group.empty())
        return;
    std::string e = entry_text(group, source);
    SockLock lock;
    try {
        Extra &x = extras[s];
        // Whole entries are compared, since a substring search would find "g1" inside "g10".
        for (const std::string &have : split_groups(x.groups))
            if (have == e)
                return;
        if (!x.groups.empty())
            x.groups += ",";
        x.groups += e;
    } catch (const std::bad_alloc &) {
    }
}

void drop_membership(int s, const std::string &group, const std::string &source)
{
    if (group.empty())
        return;
    std::string e = entry_text(group, source);
    SockLock lock;
    auto it = extras.find(s);
    if (it == extras.end())
        return;
    try {
        std::string kept;
        for (const std::string &have : split_groups(it->second.groups)) {
            if (have == e)
                continue;
            if (!kept.empty())
                kept += ",";
            kept += have;
        }
        // The entry stays even with no groups left, because it may also hold the protocol.
        it->second.groups.swap(kept);
    } catch (const std::bad_alloc &) {
    }
}
