/*
 * select and ready: waiting for input on several files at once, and
 * taking what a pipe or socket holds without waiting.
 *
 * select waits with one poll over every descriptor its arguments have:
 * sockets, process pipes' read ends, and the plain files that can wait
 * (terminals, pipes and FIFOs; a disk file always has input or its end).
 * Once something is ready its result keeps the order of groups programs
 * rely on: the windows with events, else the process pipes with input,
 * else the plain files with input; then every other file that is ready,
 * in argument order, listening sockets having accepted their connection.
 * Elapsed time is measured on the monotonic clock.
 */
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "runtime/monitor.h"
#include "runtime/hash.h"
#include "runtime/msgqueue.h"
#include "runtime/threads.h"
#include "runtime/sys/fileio.h"
#include "runtime/sys/pipes.h"
#include "runtime/hooks.h"
#include "runtime/sys/selectfd.h"

namespace {

enum Group { Windows, Pipes, Plain, Other };

/* One file of the arguments, in argument order (members of lists and sets
   included), with what select learnt of it. */
struct entry {
    Group group;
    int fd;          /* polled descriptor, or -1 */
    int slot;        /* its place in the poll set, or -1 */
};

long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/*
 * Every file of the arguments before `end`, in order, as fn(file): a
 * member of a list or set that is not a file, or an argument of another
 * type, raises 105 with it.  fn allocates nothing.  False after an error
 * (raised by fn or here).
 */
template <typename Fn>
bool walk_files(dptr argv, int end, Fn fn)
{
    for (int i = 1; i <= end; i++) {
        dptr a = &argv[i];
        if (a->dword == D_File) {
            if (!fn(a))
                return false;
        } else if (a->dword == D_List) {
            struct b_list *l = &BlkLoc(*a)->list;
            for (word k = 1; k <= l->size; k++) {
                descrip v;
                if (list_element_var(l, k, &v) == 0)
                    continue;
                deref(&v, &v);
                if (v.dword != D_File) {
                    err_msg(105, &v);
                    return false;
                }
                if (!fn(&v))
                    return false;
            }
        } else if (a->dword == D_Set) {
            struct hash_walk w;
            union block *s = BlkLoc(*a);
            for (union block *e = hash_walk_first(s, &w); e != nullptr; e = hash_walk_next(s, &w, e)) {
                descrip v = e->selem.setmem;
                if (v.dword != D_File) {
                    err_msg(105, &v);
                    return false;
                }
                if (!fn(&v))
                    return false;
            }
        } else {
            err_msg(105, a);
            return false;
        }
    }
    return true;
}

/* Whether a plain file's descriptor can wait at all: a disk file never
   does (file_has_input calls it ready). */
int waiting_fd(struct b_file *f)
{
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    if (fp == nullptr)
        return -1;
    int fd = fileno(fp);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISREG(st.st_mode))
        return -1;
    return fd;
}

/* The process pipes of a list with input waiting (a read would not wait),
   as a new list in *result, or &null: 0, or -1 after the allocator's
   error.  The elements are read by position, since the result may move
   the list. */
int findactivepty(dptr list, dptr result)
{
    *result = nulldesc;
    Tended<3> t;
    t[0] = *list;
    for (word i = 1; i <= BlkLoc(t[0])->list.size; i++) {
        if (list_element_var(&BlkLoc(t[0])->list, i, &t[1]) == 0)
            continue;
        deref(&t[1], &t[1]);
        struct b_file *f = &BlkLoc(t[1])->file;
        int fd = pipe_poll_fd(f);
        struct pollfd p = {fd, POLLIN, 0};
        if (fd < 0 || (proc_pipe_buffered(f) == 0 && (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))))
            continue;
        if (put_ready(&t[2], &t[1]) < 0)
            return -1;
    }
    if (t[2].dword == D_List)
        *result = t[2];
    return 0;
}

/* An empty list into *d: false after 307. */
bool new_list(dptr d)
{
    struct b_list *l = alclist(0, 8);
    if (l == nullptr) {
        err_msg(307, nullptr);
        return false;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(l), d);
    return true;
}

} // namespace

/*
 * select(x1, ..., xn, timeout).  Before waiting, the files are sorted once
 * into their groups (t[1] windows, t[2] process pipes, t[3] plain files)
 * and copied into t[0] in argument order, so that later steps that
 * allocate read them from tended lists only.  Without anything to wait on
 * and without a timeout, the answer is an empty list at once: nothing
 * could ever become ready.
 */
int Zselect(int nargs, dptr argv)
{
    Tended<6> t;
    word timeout = -1;
    int end = nargs;
    if (nargs > 0 && (argv[nargs].dword == D_Integer || argv[nargs].dword == D_Lrgint)) {
        if (!cnv_c_int(&argv[nargs], &timeout)) {
            err_msg(101, &argv[nargs]);
            return A_Resume;
        }
        end = nargs - 1;
    }
    long long start = now_ms();

    std::vector<entry> files;
    std::vector<struct pollfd> fds;
    bool ok = walk_files(argv, end, [&](dptr d) {
        struct b_file *f = &BlkLoc(*d)->file;
        entry e = {Other, -1, -1};
        if (f->status & Fs_Window) {
            e.group = Windows;
        } else if (f->status & Fs_ProcPipe) {
            e.group = Pipes;
            e.fd = pipe_poll_fd(f);
        } else if (is_plain_file_status(f->status)) {
            if (f->status & Fs_Buff) {
                err_msg(1048, d);
                return false;
            }
            f->status |= Fs_Unbuf;
            e.group = Plain;
            e.fd = waiting_fd(f);
        } else if (f->status & Fs_Compress) {
            err_msg(214, nullptr);
            return false;
        } else {
            e.fd = file_poll_fd(f);
            if (e.fd < 0) {
                err_msg(e.fd == -2 ? 212 : 174, d);
                return false;
            }
        }
        if (e.fd >= 0) {
            for (size_t k = 0; k < fds.size() && e.slot < 0; k++)
                if (fds[k].fd == e.fd)
                    e.slot = int(k);
            if (e.slot < 0) {
                e.slot = int(fds.size());
                fds.push_back({e.fd, POLLIN, 0});
            }
        }
        files.push_back(e);
        return true;
    });
    if (!ok)
        return A_Resume;

    /* The files in order, then each group. */
    word n = word(files.size());
    for (int g = 0; g < 4; g++) {
        struct b_list *l = g == 0 ? alclist(n, n) : alclist(0, 8);
        if (l == nullptr) {
            err_msg(307, nullptr);
            return A_Resume;
        }
        MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[g]);
    }
    word i = 0;
    walk_files(argv, end, [&](dptr d) {
        BlkLoc(t[0])->list.listhead->lelem.lslots[i++] = *d;
        return true;
    });
    for (i = 0; i < n; i++) {
        if (files[size_t(i)].group == Other)
            continue;
        t[4] = BlkLoc(t[0])->list.listhead->lelem.lslots[i];
        c_put(&t[1 + int(files[size_t(i)].group)], &t[4]);
    }

    /* Window input arrives on the window system's connection, which the
       one poll waits on beside the files' descriptors. */
    bool windows = BlkLoc(t[1])->list.size > 0;
    int window_fd = windows ? vq_hooks.window_poll_fd() : -1;
    if (window_fd >= 0)
        fds.push_back({window_fd, POLLIN, 0});
    bool nothing_to_wait_on = fds.empty() && !windows && BlkLoc(t[3])->list.size == 0;
    for (;;) {
        /* The groups, the first that has input winning. */
        t[5] = nulldesc;
        if (findactivewindow(&t[1], &t[5]) < 0 || (t[5].dword == D_Null && findactivepty(&t[2], &t[5]) < 0) ||
            (t[5].dword == D_Null && ready_files(&t[3], &t[5]) < 0)) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        for (struct pollfd &p : fds)
            p.revents = 0;
        int ready = fds.empty() ? 0 : poll(fds.data(), fds.size(), 0);
        bool other_ready = false;
        for (const entry &e : files)
            if (e.group == Other && ready > 0 && fds[size_t(e.slot)].revents != 0)
                other_ready = true;
        long long elapsed = now_ms() - start;
        if (t[5].dword == D_List || other_ready || (timeout >= 0 && elapsed >= timeout) ||
            (timeout < 0 && nothing_to_wait_on))
            break;

        /* Plain files that reported an error without input would wake
           every poll: they are left out of the waits. */
        for (const entry &e : files)
            if (e.group == Plain && e.slot >= 0 && (fds[size_t(e.slot)].revents & (POLLERR | POLLNVAL)))
                fds[size_t(e.slot)].fd = -1;
        int wait = timeout < 0 ? -1 : int(timeout - elapsed > 1 << 30 ? 1 << 30 : timeout - elapsed);
        /* Windows without a connection get input only from the program's
           own threads: look at their queues again now and then. */
        if (windows && window_fd < 0 && (wait < 0 || wait > 50))
            wait = 50;
        struct threadstate *ts = get_curtstate();
        ts->k_errno = zerodesc;
        leave_running();
        int rc = poll(fds.data(), fds.size(), wait);
        int err = errno;
        enter_running();
        if (rc < 0 && err != EINTR) {
            MakeInt(err, &ts->k_errno);
            return A_Resume;
        }
    }

    /* The result: the winning group's list, or a new one, then the other
       files that are ready, in order. */
    if (t[5].dword != D_List && !new_list(&t[5]))
        return A_Resume;
    for (i = 0; i < n; i++) {
        const entry &e = files[size_t(i)];
        if (e.group != Other || !(fds[size_t(e.slot)].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        t[4] = BlkLoc(t[0])->list.listhead->lelem.lslots[i];
        if (select_accept(&t[4]))
            c_put(&t[5], &t[4]);
    }
    argv[0] = t[5];
    report_event(194, &argv[0]);
    return A_Continue;
}

/*
 * ready(f, n): up to n bytes (all, for 0) of what f holds now, without
 * waiting; failure when it holds nothing.  A process pipe asks how much
 * its read end holds and reads that much; other files read through the
 * socket layer's low-level reader.
 */
int Zready(dptr argv)
{
    word n;
    if (!int_arg(&argv[2], true, 0, &n))
        return A_Resume;
    struct b_file *f;
    if (argv[1].dword == D_Null)
        f = &curpstate->K_input;
    else if (argv[1].dword == D_File)
        f = &BlkLoc(argv[1])->file;
    else {
        err_msg(105, &argv[1]);
        return A_Resume;
    }
    if (!(f->status & Fs_Read)) {
        err_msg(212, &argv[1]);
        return A_Resume;
    }
    if (f->status & Fs_Window)
        return A_Resume;
    if (f->status & Fs_ProcPipe) {
        /* What the pipe's read-ahead holds comes first. */
        int fd = pipe_poll_fd(f), inpipe = 0;
        if (fd < 0 || ioctl(fd, FIONREAD, &inpipe) != 0)
            return A_Resume;
        size_t avail = proc_pipe_buffered(f) + size_t(inpipe > 0 ? inpipe : 0);
        if (avail == 0)
            return A_Resume;
        size_t count = n <= 0 || size_t(n) > avail ? avail : size_t(n);
        std::vector<char> buf(count);
        size_t got = proc_pipe_take(f, buf.data(), count);
        if (got < count) {
            ssize_t k = read(fd, buf.data() + got, count - got);
            if (k < 0 && got == 0)
                return A_Resume;
            got += k > 0 ? size_t(k) : 0;
        }
        if (got == 0)
            return A_Resume;
        char *s = alcstr(buf.data(), word(got));
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(s, word(got), &argv[0]);
        return A_Continue;
    }
    if (f->status & Fs_Buff) {
        err_msg(1048, &argv[1]);
        return A_Resume;
    }
    int fd = -1;
    if (f->status & Fs_Socket)
        fd = int(f->fd.fd);
    else if (is_plain_file(f) && f->fd.fp != nullptr)
        fd = fileno(static_cast<FILE *>(f->fd.fp));
    else if (!(f->status & (Fs_Compress | Fs_Directory | Fs_Dbm)))
        fd = file_poll_fd(f);
    if (fd < 0) {
        err_msg(174, &argv[1]);
        return A_Resume;
    }
    word status = f->status;
    if (vq_hooks.sock_read_available(fd, n < 0 ? 0 : n, status, &argv[0]) == nullptr || StrLen(argv[0]) == 0)
        return A_Resume;
    return A_Continue;
}
