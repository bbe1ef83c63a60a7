/*
 * read, reads and !f: lines and bytes from disk files, standard input,
 * directories and gzip streams, with the line reader and bulk readers they
 * share.
 *
 * A read that may wait without limit (a terminal, a pipe or a FIFO under a
 * stream, any gzip stream) runs outside the count of running threads, so a
 * collection never waits for it; a read that finds its bytes already in the
 * stream's buffer or on a disk cannot wait and stays counted.  Outside the
 * count no string or block is touched: lines collect in C memory and are
 * copied into the string region once, after the wait.
 */
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include "runtime/hooks.h"
#include "runtime/sys/msgfile.h"
#include "runtime/sys/fileio.h"
#include "runtime/sys/filehooks.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/socket.h"

/* Bytes already in a stream's buffer: reading them cannot wait.  These are
   the C library's own fields of the stream. */
static inline bool buffered(FILE *fp)
{
    return fp->_IO_read_ptr < fp->_IO_read_end;
}

/* A refill of this stream may wait: anything but a disk file may. */
static bool may_wait(FILE *fp)
{
    struct stat st;
    return fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode);
}

/* The next byte, outside the running count when the refill may wait. */
static inline int next_byte(FILE *fp)
{
    if (buffered(fp) || !may_wait(fp))
        return getc_unlocked(fp);
    leave_running();
    int c = getc_unlocked(fp);
    enter_running();
    return c;
}

int read_line(FILE *fp, bool untranslated, std::string *line)
{
    line->clear();
    flockfile(fp);
    errno = 0;
    int got = 0;
    for (;;) {
        int c = next_byte(fp);
        if (c == EOF) {
            int e = std::ferror(fp) ? errno : 0;
            /* A terminal may give more input after an end of file. */
            std::clearerr(fp);
            funlockfile(fp);
            if (e != 0 && e != EAGAIN) {
                errno = e;
                return -1;
            }
            errno = e;
            return got ? 1 : 0;
        }
        got = 1;
        if (c == '\n')
            break;
        if (c == '\r' && !untranslated) {
            int d = next_byte(fp);
            if (d != '\n' && d != EOF)
                ungetc(d, fp);
            break;
        }
        /* The common case: copy the rest of the line straight out of the
           stream's buffer, without a call per byte. */
        line->push_back(char(c));
        while (buffered(fp)) {
            char *p = fp->_IO_read_ptr, *end = fp->_IO_read_end;
            char *stop = p;
            while (stop < end && *stop != '\n' && *stop != '\r')
                stop++;
            line->append(p, size_t(stop - p));
            fp->_IO_read_ptr = stop;
            if (stop < end)
                break;
        }
    }
    funlockfile(fp);
    return 1;
}

size_t long_read(char *buf, size_t count, FILE *fp)
{
    constexpr size_t Piece = 0x9fffff;
    size_t done = 0;
    while (done < count) {
        size_t want = count - done < Piece ? count - done : Piece;
        size_t n = std::fread(buf + done, 1, want, fp);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

long long long_read_gz(char *buf, long long count, void *gz)
{
    constexpr long long Piece = 0x9fffff;
    long long done = 0;
    while (done < count) {
        long long want = count - done < Piece ? count - done : Piece;
        int n = gzread(static_cast<gzFile>(gz), buf + done, unsigned(want));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

/* One line of a gzip stream: 1, 0 at the end, -1 on an error. */
static int gz_read_line(gzFile gz, std::string *line)
{
    line->clear();
    char buf[513];
    for (;;) {
        if (gzeof(gz))
            return line->empty() ? 0 : 1;
        leave_running();
        char *r = gzgets(gz, buf, sizeof buf);
        enter_running();
        if (r == nullptr) {
            int zerr;
            gzerror(gz, &zerr);
            if (gzeof(gz) || zerr == Z_OK)
                return line->empty() ? 0 : 1;
            return -1;
        }
        size_t n = std::strlen(buf);
        if (n > 0 && buf[n - 1] == '\n') {
            line->append(buf, n - 1);
            return 1;
        }
        line->append(buf, n);
    }
}

int file_read_line(struct b_file *f, std::string *line)
{
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    if (f->status & Fs_Directory) {
        errno = 0;
        struct dirent *e = readdir(static_cast<DIR *>(f->fd.fp));
        if (e == nullptr) {
            set_syserrortext(errno);
            return 0;
        }
        line->assign(e->d_name);
        return 1;
    }
    if (f->status & Fs_ProcPipe)
        return proc_pipe_read_line(f, line);
    if (f->status & Fs_Compress) {
        int r = gz_read_line(static_cast<gzFile>(f->fd.fp), line);
        if (r < 0) {
            err_msg(214, nullptr);
            return -1;
        }
        return r;
    }
    int r = read_line(static_cast<FILE *>(f->fd.fp), (f->status & Fs_Untrans) != 0, line);
    if (r < 0) {
        set_syserrortext(errno);
        return 0;
    }
    if (r == 0)
        set_syserrortext(0);
    return r;
}

/* The file a read builtin reads: &input for null.  Null after error 105. */
static struct b_file *read_target(dptr a)
{
    if (a->dword == D_Null)
        MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_input), a);
    if (a->dword != D_File) {
        err_msg(105, a);
        return nullptr;
    }
    return &BlkLoc(*a)->file;
}

/* The checks read and reads share: A_Continue when f can be read here,
   else the answer the builtin gives. */
static int check_readable(dptr a, struct b_file *f)
{
    if (!(f->status & Fs_Read)) {
        if (f->status & Fs_Pipe)
            return A_Resume;
        err_msg(212, a);
        return A_Resume;
    }
    if (f->status & (Fs_Dbm | Fs_ODBC)) {
        err_msg(174, a);
        return A_Resume;
    }
    return A_Continue;
}

/* Each thread keeps its line buffer, so a long run of reads allocates in C
   memory only when a line is longer than any before. */
static thread_local std::string line_buf;

int Zread(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    struct b_file *f = read_target(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    ts->k_errornumber = 0;
    ts->k_errno = zerodesc;
    if (check_readable(&argv[1], f) != A_Continue)
        return A_Resume;
    if (f->status & Fs_Window)
        return vq_hooks.window_read(&argv[1], -1, &argv[0]);
    if (f->status & Fs_Socket)
        return socket_read(argv, f);
    if (f->status & Fs_Messaging)
        return message_read_builtin(argv, f);
    if (f->status & Fs_Unbuf)
        f->status = (f->status & ~Fs_Unbuf) | Fs_Buff;
    int r = file_read_line(f, &line_buf);
    if (r <= 0)
        return A_Resume;
    char *s = alcstr(line_buf.data(), word(line_buf.size()));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, word(line_buf.size()), &argv[0]);
    return A_Continue;
}

/*
 * Bytes of a C stream into a new string of at most n bytes (all that is
 * left when `all`).  A disk file is read straight into the string region; a
 * stream that may wait is read into C memory outside the running count,
 * and from it what one read delivers is the answer: a shorter piece does
 * not wait for more.
 */
static int reads_stream(dptr argv, FILE *fp, word n, bool all)
{
    struct threadstate *ts = get_curtstate();
    std::string buf;
    if (!may_wait(fp)) {
        char *s = alcstr(nullptr, n);
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        size_t got = long_read(s, size_t(n), fp);
        /* Hand the part not filled back to the string region. */
        struct region *rp = ts->stringregion;
        if (rp->free == s + n)
            rp->free = s + got;
        if (got == 0)
            return A_Resume;
        MakeStr(s, word(got), &argv[0]);
        return A_Continue;
    }
    leave_running();
    if (all) {
        char piece[65536];
        size_t k;
        while ((k = std::fread(piece, 1, sizeof piece, fp)) > 0)
            buf.append(piece, k);
    } else {
        buf.resize(size_t(n));
        /* The first byte waits; the rest is what the stream has by then. */
        if (std::fread(buf.data(), 1, 1, fp) == 1) {
            size_t more = size_t(fp->_IO_read_end - fp->_IO_read_ptr);
            if (more > size_t(n) - 1)
                more = size_t(n) - 1;
            buf.resize(1 + std::fread(buf.data() + 1, 1, more, fp));
        } else {
            buf.clear();
        }
    }
    std::clearerr(fp);
    enter_running();
    if (buf.empty())
        return A_Resume;
    char *s = alcstr(buf.data(), word(buf.size()));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, word(buf.size()), &argv[0]);
    return A_Continue;
}

int Zreads(dptr argv)
{
    struct b_file *f = read_target(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    word n;
    if (!int_arg(&argv[2], true, 1, &n))
        return A_Resume;
    if (check_readable(&argv[1], f) != A_Continue)
        return A_Resume;
    if (f->status & Fs_Window)
        return vq_hooks.window_read(&argv[1], n, &argv[0]);
    if (f->status & Fs_ProcPipe) {
        if (n <= 0) {
            err_msg_int(205, n);
            return A_Resume;
        }
        return proc_pipe_reads(f, n, &argv[0]);
    }
    if (f->status & Fs_Socket)
        return socket_reads(argv, &argv[1], n);
    if (f->status & Fs_Messaging)
        return message_reads_builtin(argv, f, n);
    if (!(f->status & Fs_Unbuf) && !(StrLen(f->fname) == 4 && std::memcmp(StrLoc(f->fname), "pipe", 4) == 0))
        f->status |= Fs_Buff;
    get_curtstate()->pollctr = (get_curtstate()->pollctr >> 1) + 1;

    if (f->status & Fs_Directory) {
        if (n <= 0) {
            err_msg_int(205, n);
            return A_Resume;
        }
        errno = 0;
        struct dirent *e = readdir(static_cast<DIR *>(f->fd.fp));
        if (e == nullptr) {
            set_syserrortext(errno);
            return A_Resume;
        }
        word len = word(std::strlen(e->d_name));
        if (len > n)
            len = n;
        char *s = alcstr(e->d_name, len);
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(s, len, &argv[0]);
        return A_Continue;
    }

    /* All that is left: a disk file's size bounds it; a pipe or terminal
       has no size and is read to its end. */
    bool plain_read_only = (f->status & ~Fs_Untrans) == (Fs_Read | Fs_Buff);
    bool all = false;
    if ((n == -1 || n >= 65535) && plain_read_only) {
        struct stat st;
        if (fstat(fileno(static_cast<FILE *>(f->fd.fp)), &st) != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        if (!S_ISREG(st.st_mode))
            all = n == -1;
        else if (n == -1 || word(st.st_size) < n)
            n = word(st.st_size);
        if (n == 0)
            return A_Resume;
    } else if (n <= 0) {
        err_msg_int(205, n);
        return A_Resume;
    }

    if (f->status & Fs_Compress) {
        gzFile gz = static_cast<gzFile>(f->fd.fp);
        if (gzeof(gz))
            return A_Resume;
        std::string buf(size_t(n), '\0');
        leave_running();
        int k = gzread(gz, buf.data(), unsigned(n));
        enter_running();
        if (k < 0) {
            err_msg(214, nullptr);
            return A_Resume;
        }
        if (k == 0) {
            if (!gzeof(gz)) {
                MakeInt(214, &get_curtstate()->k_errno);
                set_file_errortext(gz);
            }
            return A_Resume;
        }
        char *s = alcstr(buf.data(), k);
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(s, k, &argv[0]);
        return A_Continue;
    }
    return reads_stream(argv, static_cast<FILE *>(f->fd.fp), n, all);
}

/* !f: the lines of a file, as read gives them, until its end. */
int bang_file(dptr argv, dptr X)
{
    Tended<1> t;
    t[0] = *X;
    struct b_file *f = &BlkLoc(t[0])->file;
    if (check_readable(&t[0], f) != A_Continue)
        return A_Resume;
    if (f->status & Fs_Socket)
        return bang_socket(argv, &t[0]);
    std::string line;
    for (;;) {
        f = &BlkLoc(t[0])->file;
        if (!(f->status & Fs_Read))
            return A_Resume;
        int r = file_read_line(f, &line);
        if (r <= 0)
            return A_Resume;
        char *s = alcstr(line.data(), word(line.size()));
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeStr(s, word(line.size()), &argv[0]);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
}
