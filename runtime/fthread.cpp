/*
 * The thread builtins: spawn, which runs a co-expression on a native thread
 * of its own; mutex and condvar, which make the program's mutexes and
 * condition variables (or give a structure a mutex, or make a list a
 * blocking queue); lock, trylock, unlock and signal on them; and wait for
 * a thread to end or for a condition to be signalled.
 *
 * Numbers as the program sees them: a mutex of pool number k is k + 1, so
 * that 0 names nothing; a condition variable of pool index i is -(i + 2).
 * Wherever a mutex is expected a condition variable stands for the mutex it
 * is bound to.  The run time's own mutexes (pool numbers 0 to 42) can never
 * be named.
 *
 * Anything that may wait for a lock may let a collection run meanwhile, so
 * no block pointer is kept across a lock or a pool addition: the argument
 * descriptors are read again afterwards.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/interp.h"
#include "runtime/lists.h"
#include "runtime/pstate.h"
#include "runtime/standins.h"
#include "runtime/threads.h"
#include "runtime/sys/process.h"

/* Records, lists, sets and tables share the words that carry a mutex. */
struct lock_words {
    word title, size, id, flags, mutexid;
};
static_assert(offsetof(b_record, flags) == offsetof(lock_words, flags) &&
              offsetof(b_record, mutexid) == offsetof(lock_words, mutexid));
static_assert(offsetof(b_list, flags) == offsetof(lock_words, flags) &&
              offsetof(b_list, mutexid) == offsetof(lock_words, mutexid));
static_assert(offsetof(b_set, flags) == offsetof(lock_words, flags) &&
              offsetof(b_set, mutexid) == offsetof(lock_words, mutexid));
static_assert(offsetof(b_table, flags) == offsetof(lock_words, flags) &&
              offsetof(b_table, mutexid) == offsetof(lock_words, mutexid));

static inline bool lockable_type(const descrip &d)
{
    return d.dword == D_Record || d.dword == D_List || d.dword == D_Set || d.dword == D_Table;
}

static inline struct lock_words *lockwords(const descrip &d)
{
    return reinterpret_cast<struct lock_words *>(BlkLoc(d));
}

static inline struct b_coexpr *coexp_of(const descrip &d)
{
    return reinterpret_cast<struct b_coexpr *>(BlkLoc(d));
}

/*
 * The pool number behind a program's number n, or -1: a mutex (n - 1), or
 * the mutex a condition variable is bound to.  Numbers of the run time and
 * numbers not handed out yet name nothing.
 */
static int resolve_mutex(word n)
{
    word k;
    if (n >= 0) {
        k = n - 1;
    } else if (n <= -2) {
        word i = -(n + 2);
        if (i >= cv_count())
            return -1;
        k = cv_mutex(int(i));
    } else {
        return -1;
    }
    if (k < FirstProgramMutex || k >= mutex_count())
        return -1;
    return int(k);
}

/* A mutex number argument: true with the pool number, or false after
   raising 180 with the number (the argument slot takes it: the argument
   may have been a string that converted). */
static bool mutex_arg(dptr d, word n, int *pool)
{
    *pool = resolve_mutex(n);
    if (*pool < 0) {
        MakeInt(n, d);
        err_msg(180, d);
        return false;
    }
    return true;
}

/* The pool number of structure d's mutex, which it is given first when it
   has none.  d is read again after the pool addition, which may have
   waited for the pool's lock. */
static int structure_mutex(dptr d)
{
    if (lockwords(*d)->flags == 0) {
        int made = get_mutex(&rmtx_attr);
        lockwords(*d)->mutexid = made;
        lockwords(*d)->flags = Lf_Shared;
    }
    return int(lockwords(*d)->mutexid);
}

/* ------------------------------------------------------ lock and friends */

enum LockKind { Lock, TryLock, Unlock };

/*
 * The three share their dispatch: a number (a mutex or a condition
 * variable), a file, or a structure that has a mutex.  Before the program
 * is concurrent a number is only checked; so is a structure, except that
 * trylock tries its mutex anyway.  A file is locked for real: locking one
 * is what makes a program concurrent.
 */
static int lock_op(dptr argv, LockKind kind)
{
    dptr x = &argv[1];
    word n;
    int pool = -1;
    bool number = false;
    if (x->dword == D_Integer) {
        n = IntVal(*x);
        number = true;
    } else if (x->dword != D_File && !lockable_type(*x) && cnv_c_int(x, &n)) {
        number = true;
    }

    bool really;
    if (number) {
        if (!mutex_arg(x, n, &pool))
            return A_Resume;
        really = is_concurrent != 0;
    } else if (x->dword == D_File) {
        if (kind != Unlock)
            become_concurrent();
        pool = int(BlkLoc(*x)->file.mutexid);
        really = is_concurrent != 0;
    } else if (lockable_type(*x) && lockwords(*x)->flags != 0) {
        pool = int(lockwords(*x)->mutexid);
        really = is_concurrent != 0 || kind == TryLock;
    } else {
        err_msg(180, x);
        return A_Resume;
    }

    if (really) {
        pthread_mutex_t *m = pool_mutex(pool);
        int rc;
        switch (kind) {
        case Lock:
            lock_controlled(m);
            break;
        case TryLock:
            rc = pthread_mutex_trylock(m);
            if (rc == EBUSY)
                return A_Resume;
            if (rc != 0)
                handle_thread_error(rc, 2, "trylock()");
            break;
        case Unlock:
            rc = pthread_mutex_unlock(m);
            if (rc == EPERM) {
                err_msg(186, &argv[1]);
                return A_Resume;
            }
            if (rc != 0)
                handle_thread_error(rc, 3, "unlock()");
            break;
        }
    }
    if (number)
        MakeInt(n, &argv[0]);
    else
        argv[0] = argv[1];
    return A_Continue;
}

int Zlock(dptr argv)
{
    return lock_op(argv, Lock);
}

int Ztrylock(dptr argv)
{
    return lock_op(argv, TryLock);
}

int Zunlock(dptr argv)
{
    return lock_op(argv, Unlock);
}

/*
 * signal(C): wake the thread of C parked on its semaphore (delay with a
 * negative time, or a hand-over); fails when C runs no thread.
 * signal(c, n): wake n waiters of condition variable c, all of them for 0.
 */
int Zsignal(dptr argv)
{
    if (argv[1].dword == D_Coexpr) {
        struct b_coexpr *ce = coexp_of(argv[1]);
        if (std::atomic_ref<int32_t>(ce->alive).load() <= 0 || !ce->semp)
            return A_Resume;
        if (sem_post(ce->semp) != 0)
            syserr("invalid semaphore");
        argv[0] = argv[1];
        return A_Continue;
    }
    word c, n;
    if (!cnv_c_int(&argv[1], &c) || c > -2 || -(c + 2) >= cv_count()) {
        err_msg(181, &argv[1]);
        return A_Resume;
    }
    if (!int_arg(&argv[2], true, 1, &n))
        return A_Resume;
    pthread_cond_t *cv = pool_cv(int(-(c + 2)));
    int rc = 0;
    if (n == 0)
        rc = pthread_cond_broadcast(cv);
    for (word i = 0; i < n && rc == 0; i++)
        rc = pthread_cond_signal(cv);
    if (rc != 0) {
        char msg[64];
        snprintf(msg, sizeof msg, "condition variable wait failure %d\n", rc);
        syserr(msg);
    }
    MakeInt(1, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------- mutex and condvar */

/*
 * mutex(): a new mutex.  mutex(x, y): structure x gets a mutex: a new one
 * (y &null), file y's, structure y's (which gets one first when it has
 * none, so that the two share it), or the one numbered y.  A structure has
 * one mutex for good: locks taken on the old one would no longer exclude
 * anything.
 */
int Zmutex(dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (x->dword == D_Null && y->dword == D_Null) {
        become_concurrent();
        MakeInt(get_mutex(&rmtx_attr) + 1, &argv[0]);
        return A_Continue;
    }
    if (x->dword == D_Null) {
        err_msg(180, x);
        return A_Resume;
    }
    if (!lockable_type(*x) || Qual(*y)) {
        err_msg(122, x);
        return A_Resume;
    }
    bool integer = y->dword == D_Integer || y->dword == D_Lrgint;
    if (y->dword != D_Null && y->dword != D_File && !lockable_type(*y) && !integer) {
        err_msg(122, x);
        return A_Resume;
    }
    become_concurrent();
    if (lockwords(*x)->flags != 0) {
        err_msg(184, x);
        return A_Resume;
    }

    int pool;
    if (y->dword == D_Null) {
        pool = get_mutex(&rmtx_attr);
    } else if (y->dword == D_File) {
        pool = int(BlkLoc(*y)->file.mutexid);
    } else if (integer) {
        if (y->dword != D_Integer) {
            err_msg(180, y);
            return A_Resume;
        }
        if (!mutex_arg(y, IntVal(*y), &pool))
            return A_Resume;
    } else {
        pool = structure_mutex(y);
    }
    /* x was read again: get_mutex may have waited for the pool's lock. */
    if (lockwords(*x)->flags != 0) {
        err_msg(184, x);
        return A_Resume;
    }
    lockwords(*x)->mutexid = pool;
    lockwords(*x)->flags = Lf_Shared;
    argv[0] = argv[1];
    return A_Continue;
}

/*
 * condvar(L): list L becomes a blocking queue of capacity 1024, with two
 * condition variables on its mutex.  condvar(m): a condition variable
 * bound to mutex m, or to a new mutex when m is omitted or 0: a condition
 * is never bound to a mutex of the run time.
 */
int Zcondvar(dptr argv)
{
    if (argv[1].dword == D_List) {
        become_concurrent();
        int mtx = structure_mutex(&argv[1]);
        int cvfull = get_cv(mtx);
        int cvempty = get_cv(mtx);
        struct b_list *lp = &BlkLoc(argv[1])->list;
        lp->cvfull = cvfull;
        lp->cvempty = cvempty;
        lp->max = 1024;
        lp->flags |= Lf_Queue;
        lp->full = lp->empty = 0;
        argv[0] = argv[1];
        return A_Continue;
    }
    word x;
    if (!def_c_int(&argv[1], -1, &x)) {
        err_msg(180, &argv[1]);
        return A_Resume;
    }
    int m = -1;
    if (x > 0 && !mutex_arg(&argv[1], x, &m))
        return A_Resume;
    become_concurrent();
    MakeInt(-(word(get_cv(m)) + 2), &argv[0]);
    return A_Continue;
}

/* --------------------------------------------------------------- spawn */

/*
 * spawn(C, b, s, k, e): C runs on a native thread of its own from now on,
 * with block and string regions of b and s bytes (a tenth of the first
 * regions when 0, never below 5000) and a native stack of at least k bytes
 * for its start routine (the co-expression's own stack carries its work).
 * e is accepted and has no effect.  spawn of a procedure only makes the
 * program concurrent.
 */
int Zspawn(dptr argv)
{
    word b, s, k, e;
    if (!int_arg(&argv[2], true, 0, &b) || !int_arg(&argv[3], true, 0, &s) ||
        !int_arg(&argv[4], true, 0, &k) || !int_arg(&argv[5], true, 0, &e))
        return A_Resume;
    (void)e;
    if (argv[1].dword == D_Proc) {
        become_concurrent();
        argv[0] = nulldesc;
        return A_Continue;
    }
    if (argv[1].dword != D_Coexpr) {
        err_msg(106, &argv[1]);
        return A_Resume;
    }
    if (curpstate->eventmask.dword != D_Null) {
        fputs("monitoring of concurrent programs is not yet supported.", stderr);
        err_msg(183, nullptr);
        return A_Resume;
    }
    become_concurrent();
    struct b_coexpr *ce = coexp_of(argv[1]);
    if (ce->status & Ts_Thread) {
        argv[0] = argv[1];
        return A_Continue;
    }
    if (init_msgqueues(ce) != Succeeded) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    /*
     * Only a co-expression that has never run becomes a thread.  One that
     * ran has native frames on its stack that keep the state of the thread
     * it ran on (the interpreter holds its thread state in a local), so
     * continuing them on another native thread would work on the wrong
     * state; and a context that lives on a native thread now (the running
     * one, one parked in a hand-over, a &main) cannot be run by a second.
     */
    if (std::atomic_ref<int32_t>(ce->alive).load() != 0 || (ce->status & (Ts_Attached | Ts_Main)) ||
        ce->cstate[Cs_Top] == 0 || ce->cstate[Cs_Sp] != 0) {
        err_msg(185, &argv[1]);
        return A_Resume;
    }
    ce->ini_blksize = std::max<word>(b != 0 ? b : abrsize / 10, 5000);
    ce->ini_ssize = std::max<word>(s != 0 ? s : ssize / 10, 5000);

    /* The activator first: nothing is left to undo when it cannot be had. */
    if (!ce->es_actstk) {
        ce->es_actstk = alcactstack();
        if (!ce->es_actstk) {
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    push_activator(ce, coexp_of(get_curtstate()->k_current));
    /* Regions too large for the memory there is are the program's error,
       not the process's end: the co-expression is left as it was. */
    if (!start_native_thread(ce, k)) {
        popact(ce);
        err_msg(307, nullptr);
        return A_Resume;
    }
    argv[0] = argv[1];
    return A_Continue;
}

/* ---------------------------------------------------------------- wait */

/*
 * wait(T): wait for thread T to end, once; a second wait, or a wait for a
 * co-expression that is not a thread, fails.  wait(c): wait on condition
 * variable c, whose mutex the caller holds.  Waiting for a process comes
 * with the process builtins.
 */
int Zwait(dptr argv)
{
    if (argv[1].dword == D_Coexpr) {
        struct b_coexpr *ce = coexp_of(argv[1]);
        if (!(ce->status & Ts_Thread) || ce->outbox.dword != D_List)
            return A_Resume;
        int mtx = int(BlkLoc(ce->outbox)->list.mutexid);
        mutex_lock(mtx);
        ce = coexp_of(argv[1]);
        bool joinable = (ce->status & Ts_Native) && ce->joinable &&
                        std::atomic_ref<int32_t>(ce->alive).load() != -2;
        if (joinable)
            ce->joinable = 0;
        mutex_unlock(mtx);
        if (!joinable)
            return A_Resume;
        pthread_t tid = ce->thread;
        leave_running();
        int rc = pthread_join(tid, nullptr);
        enter_running();
        if (rc != 0)
            handle_thread_error(rc, 12, "wait()");
        std::atomic_ref<int32_t>(coexp_of(argv[1])->alive).store(-2);
        argv[0] = argv[1];
        return A_Continue;
    }
    word x;
    if (!def_c_int(&argv[1], -1, &x)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    descrip opts;
    if (!def_c_str(&argv[2], "", &opts)) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    if (x >= -1)
        return wait_process(argv, x, &opts);
    word i = -(x + 2);
    if (i >= cv_count()) {
        MakeInt(x, &argv[1]);
        err_msg(181, &argv[1]);
        return A_Resume;
    }
    pthread_cond_t *cv = pool_cv(int(i));
    pthread_mutex_t *m = pool_mutex(cv_mutex(int(i)));
    int rc = cond_wait_counted(cv, m, nullptr);
    if (rc == EPERM || rc == EINVAL) {
        MakeInt(x, &argv[1]);
        err_msg(186, &argv[1]);
        return A_Resume;
    }
    if (rc != 0)
        handle_thread_error(rc, 0, "wait()");
    MakeInt(1, &argv[0]);
    return A_Continue;
}
