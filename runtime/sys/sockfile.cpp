/*
 * Sockets as files: open's socket kind, and what read, reads, !, write,
 * close, Attrib, the subscript and key do with a socket file.
 *
 * A socket file's handle is its descriptor; its mutex is the one all files
 * on the same registered socket share, and its serial number tells the
 * socket apart from a later one that got the same descriptor number, so
 * that key, resumed after a close and a new open, stops instead of reading
 * another socket's attributes.
 */
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/exit.h"
#include "runtime/sys/socket.h"
#include "runtime/threads.h"

// Wraps a socket descriptor in a file block and carries out the file operations on it. open_socket
// gets the descriptor from sock_connect or sock_listen and fills the block; the other routines
// take it from there. Input comes through sock_read_line, by lines or by count, while output
// passes through socket_put and then socket_end, which for datagram sockets gather one write's
// text per thread before sending. socket_close clears the status and serial under the file's mutex
// before the descriptor is released, and the generators look at the block again when resumed to
// notice this.
static inline int sock_of(const struct b_file *f)
{
    return int(f->fd.fd);
}

/* The kind and family the mode letters ask for: "u" and "r" after "n",
   and "4" and "6" (both, or neither, leave the family open). */
static void socket_letters(dptr mode, int *kind, int *family)
{
    // "u" and "r" count only after an "n", and the later of them wins: "nu6" is an IPv6 datagram
    // socket, "un" a stream.
    bool n = false, v4 = false, v6 = false;
    *kind = SockStream;
    for (word i = 0; i < StrLen(*mode); i++) {
        // Or-ing 0x20 folds letters to lower case. The digits are compared unfolded, since folding
        // would also turn the control character 0x14 into "4".
        int c = StrLoc(*mode)[i] | 0x20;
        if (c == 'n')
            n = true;
        else if (n && c == 'u')
            *kind = SockDgram;
        else if (n && c == 'r')
            *kind = SockRaw;
        else if (StrLoc(*mode)[i] == '4')
            v4 = true;
        else if (StrLoc(*mode)[i] == '6')
            v6 = true;
    }
    *family = v4 == v6 ? AF_UNSPEC : v4 ? AF_INET : AF_INET6;
}

struct b_file *open_socket(dptr name, dptr mode, word status, int nargs, dptr argv)
{
    constexpr word Allowed = Fs_Read | Fs_Write | Fs_Append | Fs_Socket | Fs_Unbuf | Fs_Listen;
    if (status & ~Allowed) {
        err_msg(209, mode);
        return nullptr;
    }
    int kind, family;
    socket_letters(mode, &kind, &family);
    // The extra arguments start at argv[3], so nargs of 4 gives a count of 2. An integer timeout
    // in front stays in the list, as the attribute passes skip it.
    dptr args = &argv[3];
    int count = nargs >= 3 ? nargs - 2 : 0;
    int s;
    // The append flag selects a server socket; without it the open is a client connect.
    if (status & Fs_Append) {
        s = sock_listen(name, kind, (status & Fs_Listen) != 0, family, args, count);
    } else {
        word timeout = 0;
        if (count > 0 && argv[3].dword != D_Null) {
            // The conversion works on a copy, leaving argv[3] as it was for the attribute passes.
            // An argument that is no integer is an attribute and means no timeout.
            descrip c = argv[3];
            if (!cnv_c_int(&c, &timeout))
                timeout = 0;
        }
        s = sock_connect(name, kind, timeout, family, args, count);
    }
    if (s <= 0) {
        // A zero errno means the failure has been reported through &errornumber, which must not be
        // overlaid with a system error.
        if (errno != 0)
            set_syserrortext(errno);
        return nullptr;
    }
    /* The name covers the address and its terminating NUL. */
    word len = StrLen(*name);
    char *p = alcstr(nullptr, len + 1);
    if (p == nullptr) {
        // A listening socket may be shared with other files, so the descriptor is closed only when
        // listener_release answers that it should be.
        if (listener_release(s))
            sock_close(s);
        err_msg(0, nullptr);
        return nullptr;
    }
    std::memcpy(p, StrLoc(*name), size_t(len));
    p[len] = '\0';
    // The new string is held in a tended slot while alcfile allocates.
    Tended<1> t;
    MakeStr(p, len + 1, &t[0]);
    // The file is readable and writable whatever the mode letters said.
    struct b_file *fb = alcfile(nullptr, status | Fs_Socket | Fs_Read | Fs_Write, &t[0]);
    if (fb == nullptr) {
        if (listener_release(s))
            sock_close(s);
        err_msg(0, nullptr);
        return nullptr;
    }
    fb->fd.fd = s;
    fb->mutexid = listener_share_mutex(s, fb->mutexid);
    // A listening socket uses the serial its registry keeps for the descriptor; any other socket
    // gets a fresh one.
    fb->serial = (status & Fs_Listen) ? listener_serial(s) : next_socket_serial();
    return fb;
}

/*
 * One line through the line reader, outside the running count: 1 with the
 * line (its newline removed, a carriage return kept), 0 at the end with
 * nothing read, -1 after a socket error (what was read is given back).
 */
static int socket_line(int s, std::string *line)
{
    line->clear();
    char buf[512];
    for (;;) {
        leave_running();
        word n = sock_read_line(buf, sizeof buf, s);
        enter_running();
        // Text cut off by the end of the connection still counts as a line; only an end with
        // nothing collected answers 0.
        if (n == -1)
            return line->empty() ? 0 : 1;
        if (n < 0) {
            sock_unread_put(s, line->data(), int(line->size()));
            set_errortext(1040);
            return -1;
        }
        if (n == 1 && buf[0] == '\n')
            return 1;
        line->append(buf, size_t(n));
        // A line longer than the buffer arrives in pieces without a newline, and the loop goes on
        // until a piece ends in one.
        if (!line->empty() && line->back() == '\n') {
            line->pop_back();
            return 1;
        }
    }
}

static int string_result(const std::string &s, dptr result)
{
    char *p = alcstr(s.data(), word(s.size()));
    // A null pointer means failure only for non-empty text; an empty result needs no storage.
    if (p == nullptr && !s.empty()) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(p, word(s.size()), result);
    return A_Continue;
}

int socket_read(dptr argv, struct b_file *f)
{
    std::string line;
    if (socket_line(sock_of(f), &line) <= 0)
        return A_Resume;
    return string_result(line, &argv[0]);
}

// Reads n bytes, or up to the end of the connection when n is -1. A count of 1300 is asked for as
// 512, 512 and 276 if each call fills its request; short reads just add rounds. An end before n
// bytes returns what came, and fails if that is nothing.
int socket_reads(dptr argv, dptr fv, word n)
{
    if (n == 0 || n < -1) {
        err_msg_int(205, n);
        return A_Resume;
    }
    // The descriptor is taken once here, so the file block is not needed after the waits below.
    int s = sock_of(&BlkLoc(*fv)->file);
    std::string got;
    char buf[512];
    while (n == -1 || word(got.size()) < n) {
        word want = n == -1 ? word(sizeof buf) : n - word(got.size());
        if (want > word(sizeof buf))
            want = sizeof buf;
        leave_running();
        word k = sock_read_line(buf, want, s);
        enter_running();
        if (k == -1)
            break;
        if (k < 0) {
            // Bytes already taken go back before the failure, so a later read can still get them.
            sock_unread_put(s, got.data(), int(got.size()));
            set_errortext(1040);
            return A_Resume;
        }
        got.append(buf, size_t(k));
    }
    if (got.empty())
        return A_Resume;
    return string_result(got, &argv[0]);
}

/* What one write gives a datagram socket, sent as one datagram when the
   write leaves the file. */
static thread_local std::string dgram_text;
// The descriptor that dgram_text belongs to, or -1 between writes. Text found under a different
// descriptor was left by a write that never reached socket_end and is dropped.
static thread_local int dgram_sock = -1;

// Asks the system for the type, as the file block does not record it. If the query fails, the
// socket is treated as a stream.
static bool is_datagram(int s)
{
    int type = 0;
    socklen_t len = sizeof type;
    return getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && (type == SOCK_DGRAM || type == SOCK_RAW);
}

// Stream text is sent at once, while datagram text is only collected: puts of "ab" and "cd"
// followed by socket_end with line set go out as one datagram, "abcd" and a newline.
int socket_put(struct b_file *f, const char *s, word n)
{
    int fd = sock_of(f);
    if (is_datagram(fd)) {
        if (dgram_sock != fd)
            dgram_text.clear();
        dgram_sock = fd;
        dgram_text.append(s, size_t(n));
        return 0;
    }
    if (n == 0)
        return 0;
    return sock_send(fd, s, n) < 0 ? -1 : 0;
}

int socket_end(struct b_file *f, bool line)
{
    int fd = sock_of(f);
    if (is_datagram(fd)) {
        if (dgram_sock != fd)
            dgram_text.clear();
        if (line)
            dgram_text.push_back('\n');
        // The collected state is reset before sending, so a failed send leaves nothing behind for
        // the next write.
        dgram_sock = -1;
        std::string text;
        text.swap(dgram_text);
        // A write with neither text nor line end sends no empty datagram.
        if (text.empty())
            return 0;
        return sock_send(fd, text.data(), word(text.size())) < 0 ? -1 : 0;
    }
    return line && sock_send(fd, "\n", 1) < 0 ? -1 : 0;
}

int socket_close(dptr argv)
{
    mutex_lock(int(BlkLoc(argv[1])->file.mutexid));
    // The block is looked up again once the mutex is held, and the mutex number is copied so that
    // the unlock does not depend on the block.
    struct b_file *f = &BlkLoc(argv[1])->file;
    int mtx = int(f->mutexid);
    // Closing a file that is already closed succeeds and does nothing, so its old descriptor
    // number is not closed a second time.
    if (!(f->status & Fs_Socket)) {
        mutex_unlock(mtx);
        argv[0] = zerodesc;
        return A_Continue;
    }
    int s = sock_of(f);
    // The file is marked closed before the descriptor is given up, because the system may hand the
    // same number to the next open.
    f->status = 0;
    f->serial = 0;
    mutex_unlock(mtx);
    if (listener_release(s))
        sock_close(s);
    argv[0] = zerodesc;
    return A_Continue;
}

/* !f of a socket: its lines until the connection ends. */
int bang_socket(dptr argv, dptr X)
{
    // A tended copy of the file lasts over the suspensions, while argv[0] is overwritten by each
    // line.
    Tended<1> t;
    t[0] = *X;
    std::string line;
    for (;;) {
        struct b_file *f = &BlkLoc(t[0])->file;
        // Checked again for each line, since the file may have been closed while the generator was
        // suspended.
        if (!(f->status & Fs_Socket))
            return A_Resume;
        if (socket_line(sock_of(f), &line) <= 0)
            return A_Resume;
        if (string_result(line, &argv[0]) != A_Continue)
            return A_Resume;
        // A_Resume asks for the next line; any other signal ends the generator and is passed up.
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
}

/* Apply the attributes collected for one socket: true, or false after
   failing (error 1310 raised with the list of them when that is why). */
static bool apply_collected(int s, std::vector<std::string> &texts)
{
    if (texts.empty())
        return true;
    // Cleared first, so that a 1310 seen below was raised by these settings and not by an earlier
    // operation.
    get_curtstate()->k_errornumber = 0;
    // These descriptors point into the strings in texts, which must stay unchanged until both
    // passes are done.
    std::vector<descrip> args(texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        MakeStr(texts[i].data(), word(texts[i].size()), &args[i]);
    bool ok = sock_setattr(s, 1, args.data(), int(args.size()), nullptr, nullptr) &&
              sock_setattr(s, 0, args.data(), int(args.size()), nullptr, nullptr);
    if (ok) {
        // Emptied so that the next socket in the arguments starts without these settings.
        texts.clear();
        return true;
    }
    if (get_curtstate()->k_errornumber == 1310) {
        // Both the list and the string being added stay tended while further strings are
        // allocated.
        Tended<2> t;
        struct b_list *l = alclist(0, word(texts.size()));
        if (l == nullptr) {
            err_msg(0, nullptr);
            return false;
        }
        MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[0]);
        for (const std::string &x : texts) {
            char *p = alcstr(x.data(), word(x.size()));
            if (p == nullptr) {
                err_msg(0, nullptr);
                return false;
            }
            MakeStr(p, word(x.size()), &t[1]);
            c_put(&t[0], &t[1]);
        }
        err_msg(1310, &t[0]);
    }
    return false;
}

/*
 * Attrib(f, "name=value", ..., g, ...): first every setting is applied, to
 * the socket before it in the arguments, then each attribute's value is
 * produced in turn.
 */
int attrib_socket(int nargs, dptr argv)
{
    // cur is the index of the file the settings belong to. In Attrib(f, "a=1", g, "b=2"), reaching
    // g applies a=1 to f, and the call after the loop applies b=2 to g.
    int cur = 1;
    std::vector<std::string> texts;
    for (int i = 2; i <= nargs; i++) {
        dptr a = &argv[i];
        if (a->dword == D_Null) {
            err_msg(109, a);
            return A_Resume;
        }
        if (a->dword == D_File) {
            if (!(BlkLoc(*a)->file.status & Fs_Socket)) {
                err_msg(174, a);
                return A_Resume;
            }
            if (!apply_collected(sock_of(&BlkLoc(argv[cur])->file), texts))
                return A_Resume;
            cur = i;
            continue;
        }
        char sbuf[MaxCvtLen];
        descrip t;
        if (!cnv_tstr(sbuf, a, &t)) {
            err_msg(109, a);
            return A_Resume;
        }
        if (std::memchr(StrLoc(t), '=', size_t(StrLen(t))) == nullptr)
            continue;
        // The limit is per socket, as the list is emptied at each new file: the 65th setting for
        // one socket raises 1310.
        if (texts.size() == 64) {
            err_msg(1310, a);
            return A_Resume;
        }
        texts.emplace_back(StrLoc(t), size_t(StrLen(t)));
    }
    if (!apply_collected(sock_of(&BlkLoc(argv[cur])->file), texts))
        return A_Resume;

    // The second walk starts from the first file again and yields values, now that the settings
    // are in place.
    cur = 1;
    for (int i = 2; i <= nargs; i++) {
        dptr a = &argv[i];
        if (a->dword == D_Null)
            continue;
        if (a->dword == D_File) {
            if (!(BlkLoc(*a)->file.status & Fs_Socket)) {
                err_msg(174, a);
                return A_Resume;
            }
            cur = i;
            continue;
        }
        char sbuf[MaxCvtLen];
        descrip t;
        if (!cnv_tstr(sbuf, a, &t)) {
            err_msg(109, a);
            return A_Resume;
        }
        std::string text(StrLoc(t), size_t(StrLen(t)));
        size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        char buf[64];
        descrip v;
        // Only the part before "=" is passed as the name: for "x=5", eq is 1.
        int r = sock_getattr(sock_of(&BlkLoc(argv[cur])->file), text.data(), eq, &v, buf);
        if (r == -8) {
            err_msg(1310, a);
            return A_Resume;
        }
        // When there is no value to read back, the text given after "=" is the result.
        if (r == -5) {
            if (string_result(text.substr(eq + 1), &argv[0]) != A_Continue)
                return A_Resume;
        } else if (Qual(v)) {
            // A string value lies in the local buf, so it is copied to allocated storage before
            // the generator suspends.
            if (string_result(std::string(buf, size_t(StrLen(v))), &argv[0]) != A_Continue)
                return A_Resume;
        } else {
            argv[0] = v;
        }
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

int socket_subscript(dptr argv, dptr X)
{
    Tended<1> t;
    t[0] = *X;
    mutex_lock(int(BlkLoc(t[0])->file.mutexid));
    struct b_file *f = &BlkLoc(t[0])->file;
    int mtx = int(f->mutexid);
    if (!(f->status & Fs_Socket)) {
        mutex_unlock(mtx);
        err_msg(174, &t[0]);
        return A_Resume;
    }
    /* The key was made a C string: its length counts the NUL. */
    descrip name = argv[2];
    if (StrLen(name) > 0 && StrLoc(name)[StrLen(name) - 1] == '\0')
        name.dword = uword(StrLen(name) - 1);
    // The lookup runs under the file's mutex, so a socket_close from another thread cannot release
    // the descriptor in the middle of it.
    int r = sock_attr_by_name(sock_of(f), &name, &argv[0]);
    mutex_unlock(mtx);
    if (r == -2) {
        err_msg(1310, &name);
        return A_Resume;
    }
    if (r < 0) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return r == 1 ? A_Continue : A_Resume;
}

int socket_keys(dptr argv)
{
    Tended<1> t;
    t[0] = argv[1];
    struct b_file *f = &BlkLoc(t[0])->file;
    int s = sock_of(f);
    // The descriptor and serial seen at the start identify the socket; both must still match at
    // each resumption.
    word serial = f->serial;
    int index = 0;
    for (;;) {
        mutex_lock(int(BlkLoc(t[0])->file.mutexid));
        f = &BlkLoc(t[0])->file;
        int mtx = int(f->mutexid);
        if (!(f->status & Fs_Socket) || sock_of(f) != s || f->serial != serial) {
            mutex_unlock(mtx);
            // A file that is not an open socket at the start is an error, but one closed between
            // two names just ends the sequence.
            if (index == 0) {
                err_msg(174, &t[0]);
            }
            return A_Resume;
        }
        // The returned index is where the next round resumes, so no other position has to be kept
        // over a suspension.
        index = sock_attr_by_index(s, index, &argv[0]);
        mutex_unlock(mtx);
        if (index == 0)
            return A_Resume;
        if (index < 0) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
}
