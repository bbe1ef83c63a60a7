/*
 * write, writes and stop: the output builtins every program uses first.
 *
 * Arguments are written in order to the current file; a file argument
 * switches to that file, so write(f, s, g, t) puts s on f and t on g.
 * Every call flushes what it wrote, so that the output of a program that
 * ends with a run-time error is complete up to the error.  In the console
 * build the standard files are the process's own streams.
 */
#include <cerrno>
#include <cstdio>
#include <string>
#include <stdio_ext.h>
#include <zlib.h>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/builtin.h"
#include "runtime/sys/msgfile.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/socket.h"
#include "runtime/threads.h"
#include "runtime/hooks.h"

/* Kinds whose output does not go through a C stream or a gzip stream: each
   has its own writer below, or is refused. */
constexpr word Fs_NotStream = Fs_Window | Fs_Socket | Fs_Messaging | Fs_ProcPipe | Fs_Dbm | Fs_ODBC | Fs_Directory;

/* Write one string to the current file; -1 on an output error. */
static int put_text(struct b_file *f, const char *s, word n)
{
    if (f->status & Fs_ProcPipe)
        return proc_pipe_write(f, s, n);
    if (f->status & Fs_Compress) {
        while (n > 0) {
            unsigned chunk = unsigned(n > (1 << 30) ? (1 << 30) : n);
            if (gzwrite(static_cast<gzFile>(f->fd.fp), s, chunk) <= 0)
                return -1;
            s += chunk;
            n -= chunk;
        }
        return 0;
    }
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    if (f->status & Fs_Pipe)
        return cmd_pipe_put(fp, s, n, false);
    if (n > 0 && std::fwrite(s, 1, size_t(n), fp) != size_t(n))
        return -1;
    return 0;
}

/*
 * The flush every call ends with; its own result counts, so a full disk is
 * error 214 at the call that lost the text.  What could not be written is
 * dropped with the error, so the same loss is not reported again by the
 * next call or at the end of the program.
 */
static int flush_stream(FILE *fp)
{
    if (std::fflush(fp) == 0 && !std::ferror(fp))
        return 0;
    __fpurge(fp);
    std::clearerr(fp);
    return -1;
}

/* A socket's text, under the file's mutex so that lines of threads
   writing at once do not interleave within a send. */
static int put_socket(struct b_file *f, const char *s, word n, bool end = false)
{
    int mtx = int(f->mutexid);
    /* Waiting for the mutex lets a collection move the text: send a copy. */
    std::string copy;
    if (is_concurrent && !end) {
        copy.assign(s, size_t(n));
        s = copy.data();
    }
    descrip file;
    MakeDesc(D_File, reinterpret_cast<union block *>(f), &file);
    Tended<1> t;
    t[0] = file;
    mutex_lock(mtx);
    f = &BlkLoc(t[0])->file;
    int rc = end ? socket_end(f, n != 0) : socket_put(f, s, n);
    int e = errno;
    mutex_unlock(mtx);
    errno = e;
    return rc;
}

/* The line end of write and stop, then the flush every call does. */
static int put_line_end(struct b_file *f)
{
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    if (f->status & Fs_ProcPipe)
        return proc_pipe_write(f, "\n", 1);
    if (f->status & Fs_Window)
        return vq_hooks.window_write(f, "\n", 1);
    if (f->status & Fs_Socket)
        return put_socket(f, nullptr, 1, true) < 0 ? -2 : 0;
    if (f->status & Fs_Messaging) {
        long r = message_put(f, "\n", 1);
        return r == -1 ? -3 : r < 0 ? -4 : 0;
    }
    if (f->status & Fs_Compress) {
        if (gzputc(static_cast<gzFile>(f->fd.fp), '\n') == -1)
            return -1;
        return 0;
    }
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    if (f->status & Fs_Pipe)
        return cmd_pipe_put(fp, "\n", 1, true);
    std::fputc('\n', fp);
    return flush_stream(fp);
}

/* Leaving a file after writes: check and flush a plain stream. */
static int finish_plain(struct b_file *f)
{
    if (f->status & Fs_Socket)
        return put_socket(f, nullptr, 0, true) < 0 ? -2 : 0;
    if (f->status & (Fs_Compress | Fs_NotStream))
        return 0;
    if (f->status & Fs_Pipe)
        return cmd_pipe_put(static_cast<FILE *>(f->fd.fp), nullptr, 0, true);
    return flush_stream(static_cast<FILE *>(f->fd.fp));
}

/* A message file that takes no body is misuse; a send that failed makes
   the call fail, except that stop cannot go on without its line end. */
static int message_failed(int rc, bool stopping = false)
{
    if (rc == -4 && stopping)
        syserr("tp_write failed in stop()");
    if (rc == -3)
        err_msg(213, nullptr);
    else
        set_errortext(214);
    return A_Resume;
}

/* A send to a socket failed: the call fails with &errno, except that stop
   cannot go on without its line end. */
static int socket_failed(struct b_file *, bool stopping)
{
    if (stopping)
        syserr("sock_write failed in stop()");
    set_syserrortext(errno);
    return A_Resume;
}

/*
 * The mutex of the file a call writes to, held from the first piece it
 * writes there to the flush, so that the pieces of one call from two
 * threads never interleave.  Taken only once the program is concurrent,
 * and released as taken whatever the flag says by then.
 */
struct FileCallLock {
    pthread_mutex_t *held = nullptr;

    void take(struct b_file *f)
    {
        release();
        if (!is_concurrent)
            return;
        held = pool_mutex(int(f->mutexid));
        lock_controlled(held);
    }
    void release()
    {
        if (held)
            pthread_mutex_unlock(held);
        held = nullptr;
    }
    FileCallLock() = default;
    FileCallLock(const FileCallLock &) = delete;
    FileCallLock &operator=(const FileCallLock &) = delete;
    ~FileCallLock() { release(); }
};

/*
 * The common body.  `lines`: write and stop end each file's output with a
 * line end; `deflt`: the file used until a file argument comes.
 */
static int general_write(int nargs, dptr argv, bool lines, struct b_file *deflt, bool stopping = false)
{
    struct b_file *f = deflt;
    if (!(f->status & Fs_Write)) {
        err_msg(213, nullptr);
        return A_Resume;
    }
    /* A file argument's block lives in the heap, and converting a later
       argument may collect and move it: the file is found again through
       this tended descriptor after each conversion. */
    Tended<1> cur;
    FileCallLock lock;
    lock.take(f);
    for (int i = 1; i <= nargs; i++) {
        dptr a = &argv[i];
        if (a->dword == D_File) {
            struct b_file *nf = &BlkLoc(*a)->file;
            if (!(nf->status & Fs_Write)) {
                err_msg(213, a);
                return A_Resume;
            }
            if (nf->status & (Fs_Dbm | Fs_ODBC)) {
                err_msg(174, a);
                return A_Resume;
            }
            if (i > 1) {
                if (cur[0].dword == D_File)
                    f = &BlkLoc(cur[0])->file;
                int rc = lines ? put_line_end(f) : finish_plain(f);
                if (rc == -2)
                    return socket_failed(f, stopping);
                if (rc == -3 || rc == -4)
                    return message_failed(rc, stopping);
                if (rc) {
                    err_msg(214, nullptr);
                    return A_Resume;
                }
            }
            cur[0] = *a;
            lock.take(&BlkLoc(cur[0])->file);
            /* A wait for the file's mutex may have moved the blocks. */
            f = &BlkLoc(cur[0])->file;
            continue;
        }
        char sbuf[MaxCvtLen];
        descrip t;
        if (a->dword == D_Null)
            t = emptystr;
        else if (!cnv_tstr(sbuf, a, &t)) {
            err_msg(109, a);
            return A_Resume;
        }
        if (cur[0].dword == D_File)
            f = &BlkLoc(cur[0])->file;
        if (f->status & Fs_Socket) {
            /* The text may live in the string region: no allocation comes
               between the conversion and the send. */
            if (put_socket(f, StrLoc(t), StrLen(t)) < 0)
                return socket_failed(f, false);
            continue;
        }
        if (f->status & Fs_Messaging) {
            long r = message_put(f, StrLoc(t), StrLen(t));
            if (r < 0)
                return message_failed(r == -1 ? -3 : -4);
            continue;
        }
        if (f->status & Fs_Window) {
            if (vq_hooks.window_write(f, StrLoc(t), StrLen(t)) < 0) {
                err_msg(214, a);
                return A_Resume;
            }
            continue;
        }
        if (f->status & (Fs_NotStream & ~Fs_ProcPipe)) {
            /* A kind that takes no text. */
            err_msg(174, nullptr);
            return A_Resume;
        }
        if (put_text(f, StrLoc(t), StrLen(t)) < 0) {
            err_msg(214, a);
            return A_Resume;
        }
    }
    if (cur[0].dword == D_File)
        f = &BlkLoc(cur[0])->file;
    int rc = lines ? put_line_end(f) : finish_plain(f);
    if (rc == -2)
        return socket_failed(f, stopping);
    if (rc == -3 || rc == -4)
        return message_failed(rc, stopping);
    if (rc) {
        err_msg(214, nullptr);
        return A_Resume;
    }
    argv[0] = nargs > 0 ? argv[nargs] : nulldesc;
    return A_Continue;
}

int Zwrite(int nargs, dptr argv)
{
    return general_write(nargs, argv, true, &curpstate->K_output);
}

int Zwrites(int nargs, dptr argv)
{
    return general_write(nargs, argv, false, &curpstate->K_output);
}

int Zstop(int nargs, dptr argv)
{
    general_write(nargs, argv, true, &curpstate->K_errout, true);
    c_exit(1);
}
