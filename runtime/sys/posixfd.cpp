/*
 * The builtins below the buffered file layer: an open file's descriptor,
 * whole-file locks (flock and fcntl), descriptor duplication, anonymous
 * pipes, socket pairs, ioctl and unbuffered writes.  Every descriptor made
 * here is close-on-exec, like every other descriptor of the VM.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/posixrec.h"
#include "runtime/sys/process.h"
#include "runtime/sys/msgfile.h"

// Turns file values into raw descriptors and runs system calls on them. A builtin checks its
// arguments, gets the descriptor through fd_arg and file_descriptor, makes its call, then puts the
// answer in argv[0] and returns A_Continue; a failure is raised with err_msg or recorded with
// set_syserrortext and gives A_Resume. Zpipe and Zfilepair go the other way, from new descriptors
// to file blocks built by pair_list. Lock waits and raw writes run between leave_running and
// enter_running, so a waiting thread does not hold up the others. The thread's k_errno is cleared
// ahead of most calls, so a number found there afterwards belongs to this call.
static void set_errno(int e)
{
    MakeInt(e, &get_curtstate()->k_errno);
}

// Answers -1 when the file has no descriptor to give and -2 when it lacks the access asked for.
// One matching bit of required is enough, and 0 asks for none. Kinds without a descriptor are
// sorted out first, so a directory gives -1 whatever is required.
int file_descriptor(struct b_file *f, word required)
{
    word st = f->status;
    if (st & (Fs_ProcPipe | Fs_Dbm | Fs_Directory | Fs_Window))
        return -1;
    if (required != 0 && !(st & required))
        return -2;
    if (st & Fs_Socket)
        return int(f->fd.fd);
    if (st & Fs_Messaging)
        return message_socket(f);
    // The cast below holds only for a C stream, so the kinds that keep something else there, or
    // nothing, must leave first.
    if (st & (Fs_ODBC | Fs_Compress) || f->fd.fp == nullptr)
        return -1;
    return fileno(static_cast<FILE *>(f->fd.fp));
}

/* The descriptor of a file argument: -1 after error 105 or 174. */
static int fd_arg(dptr a)
{
    if (a->dword != D_File) {
        err_msg(105, a);
        return -1;
    }
    // With no access bits required, -2 cannot come back; a negative result here means there is no
    // descriptor.
    int fd = file_descriptor(&BlkLoc(*a)->file, 0);
    if (fd < 0)
        err_msg(174, a);
    return fd;
}

/* A lock call may wait for another process: outside the running count. */
template <typename F>
static int blocking(F call)
{
    leave_running();
    int rc;
    do
        rc = call();
    while (rc < 0 && errno == EINTR);
    // enter_running may change errno, and the callers read it after a failure, so it is carried
    // across.
    int e = errno;
    enter_running();
    errno = e;
    return rc;
}

/* flock and fcntl take a file and a string of command letters: false
   after 103 for the letters or 105 for the file, checked in that order. */
static bool file_and_letters(dptr argv)
{
    // The conversion is done in place, so the callers can read argv[2] as a string even if a
    // number was given.
    if (!cnv_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return false;
    }
    if (argv[1].dword != D_File) {
        err_msg(105, &argv[1]);
        return false;
    }
    return true;
}

/* flock(f, s): "x" exclusive, "s" shared, "b" without waiting, "u" (or
   nothing) unlock; always the whole file. */
int Zflock(dptr argv)
{
    if (!file_and_letters(argv))
        return A_Resume;
    // A compressed file fails without raising an error; left to fd_arg it would raise 174.
    if (BlkLoc(argv[1])->file.status & Fs_Compress)
        return A_Resume;
    // Starting from unlock makes the empty string an unlock. Waiting is kept apart from the kind,
    // so "xb" and "bx" both end as LOCK_EX | LOCK_NB, and of "x" and "s" the later one counts.
    int op = LOCK_UN, nb = 0;
    for (word i = 0; i < StrLen(argv[2]); i++) {
        switch (StrLoc(argv[2])[i]) {
        case 'x': op = LOCK_EX; break;
        case 's': op = LOCK_SH; break;
        case 'b': nb = LOCK_NB; break;
        case 'u': break;
        default:
            err_msg(1044, &argv[2]);
            return A_Resume;
        }
    }
    set_errno(0);
    int fd = fd_arg(&argv[1]);
    if (fd < 0)
        return A_Resume;
    // Not waiting has meaning only when taking a lock, so "b" alone stays a plain unlock.
    if (op != LOCK_UN)
        op |= nb;
    if (blocking([=] { return ::flock(fd, op); }) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

/* The status flags as letters: "a" append, "d" non-blocking, "s" sync. */
static const struct { char letter; int flag; } status_letters[] = {
    {'a', O_APPEND}, {'d', O_NONBLOCK}, {'s', O_SYNC}};

/* A whole-file record lock of fcntl: "r" read, "w" write, "u" unlock. */
static bool lock_type(dptr arg, short *type)
{
    // Only the first letter is looked at, so "read" is taken like "r"; null, integers and the
    // empty string are refused.
    if (!Qual(*arg) || StrLen(*arg) < 1)
        return false;
    switch (StrLoc(*arg)[0]) {
    case 'r': *type = F_RDLCK; return true;
    case 'w': *type = F_WRLCK; return true;
    case 'u': *type = F_UNLCK; return true;
    default: return false;
    }
}

// The command letter selects status flags (F), the close-on-exec flag (x) or a record lock (l, L,
// W). The two flag commands answer the setting as it was before the call, so a caller can put it
// back later.
int Zfcntl(dptr argv)
{
    if (!file_and_letters(argv))
        return A_Resume;
    dptr arg = &argv[3];
    if (!Qual(*arg) && arg->dword != D_Integer && arg->dword != D_Lrgint && arg->dword != D_Null) {
        err_msg(1044, arg);
        return A_Resume;
    }
    if (BlkLoc(argv[1])->file.status & Fs_Compress)
        return A_Resume;
    // Exactly one letter is required, which also keeps the read of the first character below
    // within the string.
    if (StrLen(argv[2]) != 1) {
        err_msg(1044, &argv[2]);
        return A_Resume;
    }
    set_errno(0);
    int fd = fd_arg(&argv[1]);
    if (fd < 0)
        return A_Resume;
    char cmd = StrLoc(argv[2])[0];
    switch (cmd) {
    case 'F': {
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        if (Qual(*arg)) {
            // The string replaces all three flags and leaves the others as they were. On a file in
            // append mode, "d" clears O_APPEND, sets O_NONBLOCK and answers "a", since the answer
            // is built from fl and not from nfl.
            int nfl = fl & ~(O_APPEND | O_NONBLOCK | O_SYNC);
            for (word i = 0; i < StrLen(*arg); i++) {
                bool ok = false;
                for (auto &sl : status_letters)
                    if (StrLoc(*arg)[i] == sl.letter) {
                        nfl |= sl.flag;
                        ok = true;
                    }
                // An unknown letter leaves before F_SETFL, so the file's flags stay untouched.
                if (!ok) {
                    err_msg(1044, arg);
                    return A_Resume;
                }
            }
            if (fcntl(fd, F_SETFL, nfl) != 0) {
                set_syserrortext(errno);
                return A_Resume;
            }
        }
        char buf[4];
        int n = 0;
        // The whole mask is compared because O_SYNC is more than one bit on Linux and shares one
        // with O_DSYNC; a plain bit test would report "s" for a file opened with O_DSYNC alone.
        for (auto &sl : status_letters)
            if ((fl & sl.flag) == sl.flag)
                buf[n++] = sl.letter;
        return string_result(&argv[0], buf, n);
    }
    case 'x': {
        int fl = fcntl(fd, F_GETFD);
        if (fl < 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        // Null only asks. A nonzero integer sets the flag and zero clears it, so giving 0 on a
        // close-on-exec descriptor clears the flag and answers 1.
        if (arg->dword != D_Null) {
            word v;
            if (!cnv_c_int(arg, &v)) {
                err_msg(1044, arg);
                return A_Resume;
            }
            if (fcntl(fd, F_SETFD, v ? (fl | FD_CLOEXEC) : (fl & ~FD_CLOEXEC)) != 0) {
                set_syserrortext(errno);
                return A_Resume;
            }
        }
        MakeInt((fl & FD_CLOEXEC) ? 1 : 0, &argv[0]);
        return A_Continue;
    }
    case 'l': case 'L': case 'W': {
        struct flock fl;
        // Zeroed start and length, counted from SEEK_SET, cover the file from its first byte to
        // its end, however far it grows.
        std::memset(&fl, 0, sizeof fl);
        if (!lock_type(arg, &fl.l_type)) {
            err_msg(1044, arg);
            return A_Resume;
        }
        fl.l_whence = SEEK_SET;
        // F_GETLK takes no lock: it overwrites fl with a lock that stands in the way, or sets the
        // type to F_UNLCK when there is none.
        if (cmd == 'l') {
            if (fcntl(fd, F_GETLK, &fl) != 0) {
                set_syserrortext(errno);
                return A_Resume;
            }
            Tended<1> t;
            if (!new_posix_record(Posix_lock, &t[0]))
                return A_Resume;
            const char *v = fl.l_type == F_RDLCK ? "r" : fl.l_type == F_WRLCK ? "w" : "u";
            if (!set_field_str(&t[0], 0, v))
                return A_Resume;
            // Without a conflicting lock there is no holder, so the process number is given as 0.
            set_field_int(&t[0], 1, fl.l_type == F_UNLCK ? 0 : fl.l_pid);
            argv[0] = t[0];
            return A_Continue;
        }
        // "L" fails at once when another process holds a conflicting lock; "W" may wait for it and
        // so goes through blocking.
        int rc = cmd == 'L' ? fcntl(fd, F_SETLK, &fl) : blocking([&] { return fcntl(fd, F_SETLKW, &fl); });
        if (rc != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        argv[0] = nulldesc;
        return A_Continue;
    }
    default:
        err_msg(1044, &argv[2]);
        return A_Resume;
    }
}

// The request's result is answered as it is, so a request that returns a value through ioctl's
// result works too. A null third argument passes 0.
int Zioctl(dptr argv)
{
    word req;
    if (!cnv_c_int(&argv[2], &req)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword != D_File) {
        err_msg(105, &argv[1]);
        return A_Resume;
    }
    set_errno(0);
    int fd = fd_arg(&argv[1]);
    if (fd < 0)
        return A_Resume;
    word arg = 0;
    if (argv[3].dword != D_Null && !cnv_c_int(&argv[3], &arg)) {
        err_msg(101, &argv[3]);
        return A_Resume;
    }
    int rc = ::ioctl(fd, static_cast<unsigned long>(req), static_cast<long>(arg));
    if (rc < 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    MakeInt(rc, &argv[0]);
    return A_Continue;
}

/* The C mode of a stream over a descriptor, from read and write bits. */
static const char *fd_mode(word st)
{
    // Both bits must be tested together first, or a file open for reading and writing would get
    // "w". Null means neither bit is set, which Zfdup reports as 500.
    if ((st & Fs_Read) && (st & Fs_Write))
        return "r+";
    if (st & Fs_Write)
        return "w";
    if (st & Fs_Read)
        return "r";
    return nullptr;
}

// Makes the second file stand for what the first has open by rewriting its block in place, so
// other values that refer to that block see the change. Argument checks come before anything is
// closed.
int Zfdup(dptr argv)
{
    for (int i = 1; i <= 2; i++)
        if (argv[i].dword != D_File) {
            err_msg(105, &argv[i]);
            return A_Resume;
        }
    struct b_file *f1 = &BlkLoc(argv[1])->file, *f2 = &BlkLoc(argv[2])->file;
    if (f1->status == 0) {
        err_msg(1042, &argv[1]);
        return A_Resume;
    }
    if (f1->status & Fs_Window) {
        err_msg(105, &argv[1]);
        return A_Resume;
    }
    if (f2->status & Fs_Window) {
        err_msg(105, &argv[2]);
        return A_Resume;
    }
    int fd1 = fd_arg(&argv[1]);
    if (fd1 < 0)
        return A_Resume;
    // Going on with one and the same block would close the very stream that is to be duplicated.
    if (f1 == f2) {
        argv[0] = nulldesc;
        return A_Continue;
    }
    /* A closed f2 has no stream left: its place is a fresh descriptor. */
    int fd2 = -1;
    if (f2->status != 0) {
        fd2 = fd_arg(&argv[2]);
        if (fd2 < 0)
            return A_Resume;
    }
    // The mode is worked out while f2 is still intact, so error 500 leaves it usable.
    const char *mode = fd_mode(f1->status);
    if (mode == nullptr) {
        err_msg(500, nullptr);
        return A_Resume;
    }
    set_errno(0);
    FILE *old = f2->status != 0 ? static_cast<FILE *>(f2->fd.fp) : nullptr;
    if (old == stdin || old == stdout || old == stderr) {
        /* A standard stream keeps its stream; its descriptor changes. */
        std::fflush(old);
        // The flush above sends buffered output to the old target. dup2 keeps the number and, when
        // the two numbers differ, leaves close-on-exec clear, so started programs still inherit
        // the stream.
        if (dup2(fd1, fd2) < 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        f2->status = f1->status;
        f2->fname = f1->fname;
        argv[0] = nulldesc;
        return A_Continue;
    }
    /* Closing frees fd2's number for the duplicate; a command pipe's
       command is waited for, as close would. */
    if (old != nullptr && (f2->status & Fs_Pipe))
        finish_command(old);
    else if (old != nullptr)
        std::fclose(old);
    // The call gives the lowest free number not below the minimum: with 5 just closed it gives 5,
    // or a higher one if 5 has been taken meanwhile. A closed f2 has no number to keep and starts
    // from 0.
    int nfd = fcntl(fd1, F_DUPFD_CLOEXEC, fd2 < 0 ? 0 : fd2);
    if (nfd < 0) {
        set_syserrortext(errno);
        // The old stream is already gone, so the block is marked closed to keep later calls from
        // using it.
        f2->status = 0;
        return A_Resume;
    }
    FILE *fp = fdopen(nfd, mode);
    if (fp == nullptr) {
        set_syserrortext(errno);
        ::close(nfd);
        f2->status = 0;
        return A_Resume;
    }
    f2 = &BlkLoc(argv[2])->file;
    f2->fd.fp = fp;
    f2->status = f1->status;
    f2->fname = BlkLoc(argv[1])->file.fname;
    argv[0] = nulldesc;
    return A_Continue;
}

/* Two file blocks over a pair of descriptors, in a new list of two. */
static int pair_list(dptr argv, int fds[2], word st0, word st1, const char *m0, const char *m1)
{
    // The second stream is tried only after the first, so a null b covers both failures. A stream
    // owns its descriptor once made: fclose gives back fds[0] if a exists, and close does
    // otherwise.
    FILE *a = fdopen(fds[0], m0), *b = a ? fdopen(fds[1], m1) : nullptr;
    if (b == nullptr) {
        int e = errno;
        if (a != nullptr)
            std::fclose(a);
        else
            ::close(fds[0]);
        ::close(fds[1]);
        set_syserrortext(e);
        return A_Resume;
    }
    // The list, the current file and the name stay in tended slots because the allocations that
    // follow may trigger a collection.
    Tended<3> t;
    struct b_list *lp = alclist(0, 2);
    if (lp == nullptr) {
        std::fclose(a);
        std::fclose(b);
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &t[0]);
    MakeStr(const_cast<char *>("pipe"), 4, &t[2]);
    struct b_file *fa = alcfile(a, st0, &t[2]);
    if (fa == nullptr) {
        std::fclose(a);
        std::fclose(b);
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_File, reinterpret_cast<union block *>(fa), &t[1]);
    c_put(&t[0], &t[1]);
    struct b_file *fb = alcfile(b, st1, &t[2]);
    // The first stream now belongs to a file block in the list, so only the second is closed here.
    if (fb == nullptr) {
        std::fclose(b);
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_File, reinterpret_cast<union block *>(fb), &t[1]);
    c_put(&t[0], &t[1]);
    argv[0] = t[0];
    return A_Continue;
}

// pipe2 puts the reading end first, so the list's first file reads what is written to its second.
// Close-on-exec is set as the pipe is made, leaving no moment in which a child started by another
// thread could inherit it.
int Zpipe(dptr argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    return pair_list(argv, fds, Fs_Read | Fs_PipeEnd, Fs_Write | Fs_PipeEnd, "r", "w");
}

/* Both ends read and write, like the ends of a pipe in each direction. */
int Zfilepair(dptr argv)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    constexpr word St = Fs_Read | Fs_Write | Fs_PipeEnd;
    return pair_list(argv, fds, St, St, "r+", "r+");
}

// Makes one successful write past the stream's buffer and answers the number of bytes taken. That
// can be fewer than given: if a non-blocking pipe takes 4096 of 10000 bytes, the answer is 4096
// and the rest is left to the caller.
int Zsyswrite(dptr argv)
{
    Tended<1> s;
    if (!cnv_str(&argv[2], &s[0])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    // Null stands for the current program's output file, which then passes through the same checks
    // as a given one.
    if (argv[1].dword == D_Null)
        MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_output), &argv[1]);
    if (argv[1].dword != D_File) {
        err_msg(105, &argv[1]);
        return A_Resume;
    }
    struct b_file *f = &BlkLoc(argv[1])->file;
    if (f->status == 0 || !(f->status & Fs_Write) || (f->status & Fs_Window)) {
        err_msg(213, &argv[1]);
        return A_Resume;
    }
    int fd = fd_arg(&argv[1]);
    if (fd < 0)
        return A_Resume;
    if (f->status & Fs_Buff) {
        err_msg(1048, &argv[1]);
        return A_Resume;
    }
    set_errno(0);
    // A collection may move the string while this thread is outside the running count, so the
    // write uses a copy.
    std::string copy(StrLoc(s[0]), size_t(StrLen(s[0])));
    leave_running();
    ssize_t n;
    // An interrupted write that returns EINTR has written nothing, so repeating it cannot send
    // bytes twice.
    do
        n = ::write(fd, copy.data(), copy.size());
    while (n < 0 && errno == EINTR);
    int e = errno;
    enter_running();
    if (n < 0) {
        set_syserrortext(e);
        return A_Resume;
    }
    MakeInt(word(n), &argv[0]);
    return A_Continue;
}
