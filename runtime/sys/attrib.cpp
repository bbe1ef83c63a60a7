/*
 * Attrib: the sizes and limits of a thread's message queues and of a
 * shared list, and the terminal and binary attributes of a stream; and the
 * raw mode of a terminal behind it.
 *
 * Raw mode keeps output processing (a "\n" still starts a new line) and
 * turns off line editing, echo and the signal keys.  The modes saved
 * before the first switch come back at every end of the program.
 */
#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "runtime/msgqueue.h"
#include "runtime/sys/fileio.h"

/* Process-wide and not locked, like the terminal it describes. */
static struct {
    bool on = false;
    int fd = -1;
    // Valid only while on is true. It holds the modes of fd from before the first switch, and one
    // terminal at most is tracked at a time.
    struct termios saved;
} raw_state;

// Returns 0 on success and -1 when a terminal call fails. Switching off with a negative fd
// restores whichever terminal is raw, and switching off one that is not raw succeeds without
// touching it.
int console_raw_mode(int fd, bool on)
{
    if (!on) {
        if (!raw_state.on || (fd >= 0 && fd != raw_state.fd))
            return 0;
        if (tcsetattr(raw_state.fd, TCSADRAIN, &raw_state.saved) != 0)
            return -1;
        // Cleared only once the terminal has taken the old modes back, so after a failed restore a
        // later call can try again.
        raw_state.on = false;
        raw_state.fd = -1;
        return 0;
    }
    if (fd < 0)
        return -1;
    struct termios t;
    if (tcgetattr(fd, &t) != 0)
        return -1;
    // A second switch on the same terminal starts from the saved modes. Saving t here would record
    // the raw modes as the ones to come back to.
    if (raw_state.on && raw_state.fd == fd) {
        t = raw_state.saved;
    } else {
        if (raw_state.on)
            console_raw_mode(raw_state.fd, false);
        raw_state.saved = t;
    }
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
    // With line editing off, a read waits for at least one byte and then returns, with no timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSADRAIN, &t) != 0)
        return -1;
    raw_state.on = true;
    raw_state.fd = fd;
    return 0;
}

/* A code argument; false after error 101 with it. */
static bool code_arg(dptr a, word *c)
{
    return int_arg(a, false, 0, c);
}

/* Attrib of a thread (its queues) or of the calling thread. */
static int attrib_thread(int nargs, dptr argv, struct b_coexpr *ce, int first)
{
    // A thread's queues are set up on first use. They must exist before the code below reads or
    // limits inbox and outbox.
    if (ce->cequeue.dword != D_List && init_msgqueues(ce) != Succeeded) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    // Counts the arguments from the first code on: one is a query, an even number is code and
    // value pairs. For a thread, 1004 and 50, nargs is 3 and first is 2, so rest is 2 and the loop
    // runs once.
    int rest = nargs - first + 1;
    if (rest == 1) {
        word c;
        if (!code_arg(&argv[first], &c))
            return A_Resume;
        word v;
        switch (c) {
        case 1002: v = locked_size(&ce->inbox); break;
        case 1003: v = locked_size(&ce->outbox); break;
        case 1004: v = BlkLoc(ce->inbox)->list.max; break;
        case 1005: v = BlkLoc(ce->outbox)->list.max; break;
        default:
            err_msg(101, &argv[first]);
            return A_Resume;
        }
        MakeInt(v, &argv[0]);
        return A_Continue;
    }
    if (rest < 1 || (rest & 1)) {
        err_msg(130, nullptr);
        return A_Resume;
    }
    word v = 0;
    // Each pair takes effect as it is read, so an error in a later pair leaves the earlier limits
    // changed. The result is the last value given.
    for (int a = first; a < nargs; a += 2) {
        word c;
        if (!code_arg(&argv[a], &c) || !code_arg(&argv[a + 1], &v))
            return A_Resume;
        if (c == 1004)
            set_queue_limit(&ce->inbox, v);
        else if (c == 1005)
            set_queue_limit(&ce->outbox, v);
        else {
            err_msg(101, &argv[a]);
            return A_Resume;
        }
    }
    MakeInt(v, &argv[0]);
    return A_Continue;
}

// The list itself counts in nargs: two arguments query the size or the limit, three set the limit.
static int attrib_list(int nargs, dptr argv)
{
    if (nargs < 2 || nargs > 3) {
        err_msg(130, nullptr);
        return A_Resume;
    }
    word c;
    if (!code_arg(&argv[2], &c))
        return A_Resume;
    if (nargs == 2) {
        if (c == 1010)
            MakeInt(locked_size(&argv[1]), &argv[0]);
        else if (c == 1011)
            MakeInt(BlkLoc(argv[1])->list.max, &argv[0]);
        else {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        return A_Continue;
    }
    // The size can only be queried, so 1010 with a value is an error.
    if (c != 1011) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    word v;
    if (!code_arg(&argv[3], &v))
        return A_Resume;
    set_queue_limit(&argv[1], v);
    MakeInt(v, &argv[0]);
    return A_Continue;
}

/* The name of "name=value" (all of it without "="); 0 neither, 1 tty,
   2 binary. */
static int stream_attr(const descrip &s, word *eq)
{
    const char *p = StrLoc(s);
    word n = StrLen(s);
    const void *e = std::memchr(p, '=', size_t(n));
    *eq = e ? word(static_cast<const char *>(e) - p) : -1;
    // Both "tty=raw" and a bare "tty" give length 3 and return 1, but the bare name leaves *eq at
    // -1, which attrib_stream rejects.
    word len = *eq >= 0 ? *eq : n;
    if (len == 3 && std::memcmp(p, "tty", 3) == 0)
        return 1;
    if (len == 6 && std::memcmp(p, "binary", 6) == 0)
        return 2;
    return 0;
}

// The length is compared first, so only the whole word matches and memcmp stays within the n bytes
// of the value.
static bool value_is(const char *p, word n, const char *w)
{
    return n == word(std::strlen(w)) && std::memcmp(p, w, size_t(n)) == 0;
}

// A generator: it applies one attribute, suspends with its value, and goes on to the next
// attribute only when resumed. It fails after the last one.
static int attrib_stream(int nargs, dptr argv)
{
    Tended<2> t;
    t[0] = argv[1];
    struct b_file *f = &BlkLoc(t[0])->file;
    // The standard streams are exempt from the test on the kind of file, though they too must be
    // open for reading or writing.
    bool stdstream = f->fd.fp == stdin || f->fd.fp == stdout || f->fd.fp == stderr;
    if (!(f->status & (Fs_Read | Fs_Write)) ||
        (!stdstream && (f->status & (Fs_Compress | Fs_Window3D | Fs_Messaging | Fs_ODBC | Fs_Dbm | Fs_Directory |
                                     Fs_Window | Fs_ProcPipe)))) {
        err_msg(174, &t[0]);
        return A_Resume;
    }
    int fd = fileno(static_cast<FILE *>(f->fd.fp));
    if (fd < 0) {
        err_msg(174, &t[0]);
        return A_Resume;
    }
    for (int a = 2; a <= nargs; a++) {
        // A null argument is skipped and produces no result.
        if (argv[a].dword == D_Null)
            continue;
        if (!cnv_str(&argv[a], &argv[a])) {
            err_msg(109, &argv[a]);
            return A_Resume;
        }
        word eq;
        int kind = stream_attr(argv[a], &eq);
        if (eq < 0 || kind == 0) {
            err_msg(1310, &argv[a]);
            return A_Resume;
        }
        // For "tty=raw", eq is 3 and the length 7, so v points at "raw" and vn is 7 - 3 - 1 = 3.
        const char *v = StrLoc(argv[a]) + eq + 1;
        word vn = StrLen(argv[a]) - eq - 1;
        // Fetched again from the tended descriptor on every round, because a collection during the
        // conversion or the suspension can move the block.
        f = &BlkLoc(t[0])->file;
        if (kind == 1) {
            int rc;
            if (value_is(v, vn, "raw"))
                rc = console_raw_mode(fd, true);
            else if (value_is(v, vn, "sane") || value_is(v, vn, "cooked"))
                rc = console_raw_mode(fd, false);
            else {
                err_msg(205, &argv[a]);
                return A_Resume;
            }
            // A refusal by the terminal calls, as for raw mode on a stream that is not a terminal,
            // makes the call fail without a run-time error.
            if (rc < 0)
                return A_Resume;
        } else {
            bool yes = value_is(v, vn, "yes");
            if (!yes && !value_is(v, vn, "no")) {
                err_msg(205, &argv[a]);
                return A_Resume;
            }
            /* No text mode here: the bit alone decides whether the line
               reader keeps carriage returns. */
            if (f->status & Fs_Write)
                std::fflush(static_cast<FILE *>(f->fd.fp));
            f->status = yes ? f->status | Fs_Untrans : f->status & ~Fs_Untrans;
        }
        // The result points into the argument's own characters, so nothing is allocated.
        MakeStr(StrLoc(argv[a]) + eq + 1, vn, &argv[0]);
        // Backtracking does not undo the setting. Any signal other than A_Resume means the call is
        // being left, so it is passed on and the remaining attributes are not applied.
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

// The type of the first argument selects the handler, which leaves its result in argv[0].
int ZAttrib(int nargs, dptr argv)
{
    if (nargs < 1) {
        err_msg(130, &nulldesc);
        return A_Resume;
    }
    switch (argv[1].dword) {
    case D_Coexpr:
        if (nargs < 2) {
            err_msg(130, &argv[1]);
            return A_Resume;
        }
        return attrib_thread(nargs, argv, reinterpret_cast<struct b_coexpr *>(BlkLoc(argv[1])), 2);
    case D_List:
        if (nargs < 2) {
            err_msg(130, &argv[1]);
            return A_Resume;
        }
        return attrib_list(nargs, argv);
    case D_File: {
        if (BlkLoc(argv[1])->file.status & Fs_Socket) {
            err_msg(121, &argv[1]);
            return A_Resume;
        }
        word eq;
        descrip s;
        // Checks the first attribute's name before any setting changes. The converted string goes
        // to s, so argv[2] stays as passed and attrib_stream converts it again.
        if (nargs < 2 || argv[2].dword == D_Null || !cnv_str(&argv[2], &s) || stream_attr(s, &eq) == 0) {
            err_msg(101, &argv[1]);
            return A_Resume;
        }
        return attrib_stream(nargs, argv);
    }
    default: {
        // Here the first argument is already a code, so first is 1 and the queues are those of the
        // calling thread.
        struct b_coexpr *ce = reinterpret_cast<struct b_coexpr *>(BlkLoc(get_curtstate()->k_current));
        return attrib_thread(nargs, argv, ce, 1);
    }
    }
}
