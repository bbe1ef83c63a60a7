/*
 * The process-wide pools of mutexes and condition variables, named by small
 * integers, and the controlled lock through which run-time code takes them.
 *
 * Both pools are tables of pages that are allocated once and never move:
 * any thread may look a number up without a lock while another adds to the
 * pool, because a number is published (the count is stored with release
 * order) only after its page and its entry exist.  Pools only grow; no
 * mutex or condition variable is destroyed while the process runs, so a
 * pointer taken from the pool stays valid for good.
 *
 * Mutexes 0 to 42 belong to the run time (threads.h names them); later
 * numbers go to files, message queues, structures and the program's own
 * mutexes.
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/pstate.h"
#include "runtime/threads.h"

pthread_mutexattr_t rmtx_attr;

constexpr int MutexPage = 8192, MaxMutexPages = 8192;
constexpr int CvPage = 4096, MaxCvPages = 16384;

static pthread_mutex_t **mutex_pages[MaxMutexPages];
static std::atomic<int> next_mutex{0};

struct cv_entry {
    pthread_cond_t cv;
    int mtx;                 /* the pool mutex the condition is bound to */
};
static cv_entry **cv_pages[MaxCvPages];
static std::atomic<int> n_cvs{0};
static pthread_condattr_t cv_attr;

static std::once_flag pools_once;

/* ------------------------------------------------------------- the pools */

static pthread_mutex_t **mutex_page(int page, const char *nomem)
{
    if (!mutex_pages[page]) {
        auto **pg = static_cast<pthread_mutex_t **>(calloc(MutexPage, sizeof(pthread_mutex_t *)));
        if (!pg)
            syserr(nomem);
        mutex_pages[page] = pg;
    }
    return mutex_pages[page];
}

/* Mutex k, made with attribute a; the caller serialises additions. */
static void make_mutex(int k, pthread_mutexattr_t *a, const char *nomem)
{
    int page = k / MutexPage;
    if (page >= MaxMutexPages)
        syserr("get_mutex(): too many mutexes!");
    pthread_mutex_t **pg = mutex_page(page, nomem);
    auto *m = static_cast<pthread_mutex_t *>(malloc(sizeof(pthread_mutex_t)));
    if (!m)
        syserr(nomem);
    int rc = pthread_mutex_init(m, a);
    if (rc != 0)
        handle_thread_error(rc, 4, "get_mutex()");
    pg[k % MutexPage] = m;
}

/*
 * The system mutexes 0 to 42 and the attributes.  40 and 42 are recursive:
 * an initial clause may call its own procedure again, which takes 42 once
 * more on the same thread.  Runs once, before anything locks; every entry
 * to the pools comes here first, so start-up order does not matter.
 */
static void make_pools()
{
    pthread_mutexattr_init(&rmtx_attr);
    pthread_mutexattr_settype(&rmtx_attr, PTHREAD_MUTEX_RECURSIVE);
    /* Timed waits of the program (queue limits) measure time that the
       wall clock cannot jump over. */
    pthread_condattr_init(&cv_attr);
    pthread_condattr_setclock(&cv_attr, CLOCK_MONOTONIC);
    for (int k = 0; k < FirstProgramMutex; k++)
        make_mutex(k, k == 40 || k == MtxInitial ? &rmtx_attr : nullptr,
                   "init_threads(): out of memory for mutexes!");
    next_mutex.store(FirstProgramMutex, std::memory_order_release);
}

void init_pools()
{
    std::call_once(pools_once, make_pools);
}

pthread_mutex_t *pool_mutex(int n)
{
    if (n < 0 || n >= next_mutex.load(std::memory_order_acquire)) {
        init_pools();
        if (n < 0 || n >= next_mutex.load(std::memory_order_acquire))
            syserr("invalid mutex number");
    }
    return mutex_pages[n / MutexPage][n % MutexPage];
}

int mutex_count()
{
    init_pools();
    return next_mutex.load(std::memory_order_acquire);
}

/* Files, queues, structures and the program take their mutexes here; the
   number is handed out only once the mutex exists. */
int get_mutex(pthread_mutexattr_t *attr)
{
    init_pools();
    mutex_lock(MtxMutexPool);
    int k = next_mutex.load(std::memory_order_relaxed);
    make_mutex(k, attr, "get_mutex(): out of memory for mutexes!");
    next_mutex.store(k + 1, std::memory_order_release);
    mutex_unlock(MtxMutexPool);
    return k;
}

int cv_count()
{
    return n_cvs.load(std::memory_order_acquire);
}

static cv_entry *cv_at(int i)
{
    if (i < 0 || i >= n_cvs.load(std::memory_order_acquire))
        syserr("invalid condition variable number");
    return cv_pages[i / CvPage][i % CvPage];
}

pthread_cond_t *pool_cv(int i)
{
    return &cv_at(i)->cv;
}

int cv_mutex(int i)
{
    return cv_at(i)->mtx;
}

/*
 * A condition variable bound to pool mutex mtx; a negative mtx gets a new
 * recursive mutex of its own.  The mutex is made before mutex 33 is taken,
 * so that the two pool locks are never nested.
 */
int get_cv(int mtx)
{
    init_pools();
    if (mtx < 0)
        mtx = get_mutex(&rmtx_attr);
    mutex_lock(MtxCvPool);
    int i = n_cvs.load(std::memory_order_relaxed);
    int page = i / CvPage;
    if (page >= MaxCvPages)
        syserr("get_cv(): out of memory for condition variables!");
    if (!cv_pages[page]) {
        cv_pages[page] = static_cast<cv_entry **>(calloc(CvPage, sizeof(cv_entry *)));
        if (!cv_pages[page])
            syserr("get_cv(): out of memory for condition variables!");
    }
    auto *e = static_cast<cv_entry *>(malloc(sizeof(cv_entry)));
    if (!e)
        syserr("get_cv(): out of memory for condition variables!");
    int rc = pthread_cond_init(&e->cv, &cv_attr);
    if (rc != 0)
        handle_thread_error(rc, 7, "get_cv()");
    e->mtx = mtx;
    cv_pages[page][i % CvPage] = e;
    n_cvs.store(i + 1, std::memory_order_release);
    mutex_unlock(MtxCvPool);
    return i;
}

/* ------------------------------------------------------ locks and waits */

void mutex_lock(int n)
{
    if (is_concurrent)
        lock_controlled(pool_mutex(n));
}

void mutex_unlock(int n)
{
    if (!is_concurrent)
        return;
    int rc = pthread_mutex_unlock(pool_mutex(n));
    if (rc != 0)
        handle_thread_error(rc, 3, nullptr);
}

/*
 * Wait on condition i with its bound mutex held.  The pool is read before
 * the thread leaves the running count: a thread outside the count touches
 * nothing a collection may change.
 */
int cv_wait(int i, const struct timespec *deadline)
{
    cv_entry *e = cv_at(i);
    int rc = cond_wait_counted(&e->cv, pool_mutex(e->mtx), deadline);
    if (rc != 0 && rc != ETIMEDOUT)
        handle_thread_error(rc, 0, "cv_wait()");
    return rc;
}

void cv_signal(int i)
{
    int rc = pthread_cond_signal(pool_cv(i));
    if (rc != 0)
        handle_thread_error(rc, 0, "cv_signal()");
}

void cv_broadcast(int i)
{
    int rc = pthread_cond_broadcast(pool_cv(i));
    if (rc != 0)
        handle_thread_error(rc, 0, "cv_broadcast()");
}

struct timespec deadline_after_ms(word ms)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (ms < 0)
        ms = 0;
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000;
    if (t.tv_nsec >= 1000000000) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000;
    }
    return t;
}

/* ------------------------------------------------------------- reports */

/*
 * A failure of the thread library.  Only a busy mutex (the caller treats
 * it as such) and the destruction errors come back; everything else means
 * the process can no longer keep its locks straight, and ends it.
 */
void handle_thread_error(int error, int kind, const char *where)
{
    const char *w = where ? where : "";
    switch (kind) {
    case 1:
    case 2:
    case 3:
        if (error == EBUSY)
            return;
        fprintf(stderr, "\nLock/Unlock mutex error-%s: ", w);
        if (error == EINVAL)
            fatalerr(180, nullptr);
        break;
    case 4:
        fprintf(stderr, "\nInit mutex error-%s: ", w);
        break;
    case 5:
        fprintf(stderr, "\nDestroy mutex error-%s:", w);
        if (error != EBUSY)
            fputs(" pthread function error!\n ", stderr);
        return;
    case 7:
        fprintf(stderr, "cond init error-%s\n ", w);
        break;
    case 11:
        fprintf(stderr, "\nThread create error-%s:", w);
        if (error == EAGAIN)
            fputs("Insufficient resources to create another thread, or a system imposed limit on the "
                  "number of threads was encountered.\n",
                  stderr);
        break;
    case 12:
        fprintf(stderr, "\nThread join error-%s:", w);
        break;
    case 13:
        fprintf(stderr, "sem open error-%s\n ", w);
        break;
    case 14:
        fprintf(stderr, "sem init error-%s\n ", w);
        break;
    default:
        fprintf(stderr, "\npthread function error-%s !\n", w);
        break;
    }
    fprintf(stderr, "%s\n", strerror(error));
    syserr("");
}
