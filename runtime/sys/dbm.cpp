/*
 * dbm files: databases of string keys and contents that the language
 * treats like tables (subscripts, insert, delete, member, key, !, *, fetch).
 *
 * The database library's interface takes no lock of its own, and two
 * writers of one database at once can corrupt it, so every open takes a
 * lock of ours first: an flock on a descriptor of the ".dir" file, shared
 * for reading only and exclusive otherwise, held until the file is closed.
 * "lock=no" skips it.  A conflict is retried until the caller's wait runs
 * out, outside the count of running threads.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
extern "C" {
#include <ndbm.h>
}
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/filehooks.h"
#include "runtime/exit.h"
#include "runtime/hooks.h"

/* What a dbm file's handle points at. */
struct dbm_handle {
    DBM *db;
    int lockfd;     /* -1 without a lock */
};

static DBM *db_of(struct b_file *f)
{
    return static_cast<dbm_handle *>(f->fd.fp)->db;
}

static datum datum_of(dptr s)
{
    datum d;
    d.dptr = StrLoc(*s);
    d.dsize = int(StrLen(*s));
    return d;
}

/*
 * The lock on the ".dir" file: true when held (or not needed), false when
 * another process kept it for the whole wait.  wait_ms 0 waits without
 * limit.
 */
static bool take_lock(const std::string &dirname, bool shared, bool may_create, word wait_ms, int *fdout)
{
    *fdout = -1;
    int fd = ::open(dirname.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CLOEXEC | (may_create ? O_CREAT : 0), 0666);
    if (fd < 0)
        return true;    /* no database to guard yet: the open itself reports */
    int op = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(fd, op) == 0) {
        *fdout = fd;
        return true;
    }
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return true;
    }
    word step = wait_ms > 0 && wait_ms < 10 ? wait_ms : 10;
    struct timespec until = deadline_after_ms(wait_ms > 0 ? wait_ms : 0);
    bool got = false;
    leave_running();
    for (;;) {
        struct timespec pause = {0, long(step) * 1000000L};
        nanosleep(&pause, nullptr);
        if (flock(fd, op) == 0) {
            got = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (wait_ms > 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
                break;
        }
    }
    enter_running();
    if (!got) {
        ::close(fd);
        return false;
    }
    *fdout = fd;
    return true;
}

/* A "lock=" argument: 1 yes, 0 no, -1 anything else. */
static int lock_choice(dptr a)
{
    if (!cnv_str(a, a)) {
        err_msg(103, a);
        return -2;
    }
    if (StrLen(*a) == 7 && std::memcmp(StrLoc(*a), "lock=no", 7) == 0)
        return 0;
    if (StrLen(*a) == 8 && std::memcmp(StrLoc(*a), "lock=yes", 8) == 0)
        return 1;
    return -1;
}

struct b_file *open_dbm(dptr name, word st, int nargs, dptr argv)
{
    int flags;
    if (!(st & Fs_Read) && st == Fs_Dbm) {
        flags = O_RDWR | O_CREAT;
        st |= Fs_Read | Fs_Write;
    } else if (!(st & Fs_Read) && (st & Fs_Write)) {
        flags = O_WRONLY | O_CREAT;
    } else if ((st & Fs_Read) && (st & Fs_Write)) {
        flags = O_RDWR | O_CREAT;
    } else {
        flags = O_RDONLY;
    }
    word wait = 0;
    for (int a = 3; a <= nargs; a++) {
        if (argv[a].dword == D_Null)
            continue;
        word w;
        if (a == 3 && (argv[a].dword == D_Integer || cnv_c_int(&argv[a], &w))) {
            w = argv[a].dword == D_Integer ? IntVal(argv[a]) : w;
            wait = w < 0 ? 0 : w > 2147483647 ? 2147483647 : w;
            continue;
        }
        int c = lock_choice(&argv[a]);
        if (c == -2)
            return nullptr;
        if (c < 0) {
            set_errortext(205);
            return nullptr;
        }
        st = c ? st & ~Fs_Unlocked : st | Fs_Unlocked;
    }

    std::string cname(StrLoc(*name), size_t(StrLen(*name)));
    int lockfd = -1;
    if (!(st & Fs_Unlocked) &&
        !take_lock(cname + ".dir", flags == O_RDONLY, flags != O_RDONLY, wait, &lockfd)) {
        set_errortext(191);
        return nullptr;
    }
    DBM *db = dbm_open(cname.data(), flags, 0666);
    if (db == nullptr) {
        if (lockfd >= 0)
            ::close(lockfd);
        set_errortext(191);
        return nullptr;
    }
    /* The database's own descriptors must not reach commands either. */
    int dfd = dbm_dirfno(db);
    if (dfd >= 0)
        fcntl(dfd, F_SETFD, FD_CLOEXEC);
    dfd = dbm_pagfno(db);
    if (dfd >= 0)
        fcntl(dfd, F_SETFD, FD_CLOEXEC);
    auto *h = static_cast<dbm_handle *>(std::malloc(sizeof(dbm_handle)));
    if (h == nullptr) {
        dbm_close(db);
        if (lockfd >= 0)
            ::close(lockfd);
        err_msg(305, nullptr);
        return nullptr;
    }
    h->db = db;
    h->lockfd = lockfd;
    struct b_file *fb = alcfile(h, st, name);
    if (fb == nullptr) {
        dbm_close(db);
        if (lockfd >= 0)
            ::close(lockfd);
        std::free(h);
        err_msg(0, nullptr);
    }
    return fb;
}

void close_dbm(struct b_file *f)
{
    auto *h = static_cast<dbm_handle *>(f->fd.fp);
    dbm_close(h->db);
    if (h->lockfd >= 0)
        ::close(h->lockfd);
    std::free(h);
    f->fd.fp = nullptr;
}

/* A content into the string region: false after the allocator's error. */
static bool content_string(datum d, dptr result)
{
    char *s = alcstr(d.dptr, d.dsize);
    if (s == nullptr && d.dsize > 0)
        return false;
    MakeStr(s, d.dsize, result);
    return true;
}

int dbm_fetch_string(struct b_file *f, dptr key, dptr result)
{
    datum v = dbm_fetch(db_of(f), datum_of(key));
    if (v.dptr == nullptr)
        return 0;
    if (!content_string(v, result))
        fatalerr(0, nullptr);
    return 1;
}

bool dbm_store_pair(struct b_file *f, dptr key, dptr value)
{
    int rc = dbm_store(db_of(f), datum_of(key), datum_of(value), DBM_REPLACE);
    if (rc < 0) {
        std::fprintf(stderr, "dbm_store returned %d\n", rc);
        std::fflush(stderr);
        return false;
    }
    return true;
}

void dbm_delete_key(struct b_file *f, dptr key)
{
    dbm_delete(db_of(f), datum_of(key));
}

bool dbm_has_key(struct b_file *f, dptr key)
{
    return dbm_fetch(db_of(f), datum_of(key)).dptr != nullptr;
}

word dbm_size(struct b_file *f)
{
    DBM *db = db_of(f);
    word n = 0;
    for (datum k = dbm_firstkey(db); k.dptr != nullptr; k = dbm_nextkey(db))
        n++;
    return n;
}

/*
 * The walk of key(d) and !d.  The database's own cursor moves on with each
 * step; the file stays tended across the suspensions, and a file closed
 * meanwhile ends the walk.
 */
static int walk_dbm(dptr argv, dptr X, bool contents)
{
    Tended<2> t;
    t[0] = *X;
    bool first = true;
    for (;;) {
        struct b_file *f = &BlkLoc(t[0])->file;
        if (!(f->status & Fs_Dbm) || f->fd.fp == nullptr)
            return A_Resume;
        DBM *db = db_of(f);
        datum k = first ? dbm_firstkey(db) : dbm_nextkey(db);
        first = false;
        if (k.dptr == nullptr)
            return A_Resume;
        if (contents) {
            /* The whole content, whatever its length. */
            datum v = dbm_fetch(db, k);
            if (v.dptr == nullptr)
                continue;
            if (!content_string(v, &argv[0])) {
                err_msg(0, nullptr);
                return A_Resume;
            }
        } else if (!content_string(k, &argv[0])) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        int sig = interp_slot(contents ? G_Oper : G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
}

int bang_dbm(dptr argv, dptr X)
{
    return walk_dbm(argv, X, true);
}

int dbm_keys(dptr argv)
{
    return walk_dbm(argv, &argv[1], false);
}

int Zfetch(dptr argv)
{
    dptr d = &argv[1];
    if (d->dword == D_File && (BlkLoc(*d)->file.status & Fs_ODBC))
        return odbc_fetch_builtin(argv);
    if (d->dword != D_File || !(BlkLoc(*d)->file.status & Fs_Dbm)) {
        err_msg(190, d);
        return A_Resume;
    }
    if (!cnv_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    return dbm_fetch_string(&BlkLoc(*d)->file, &argv[2], &argv[0]) ? A_Continue : A_Resume;
}

/* The table and element operations of the core fetch dbm records through
   the hook table. */
static const vq_hook_filler fill_dbm([] { vq_hooks.dbm_fetch_string = dbm_fetch_string; });
