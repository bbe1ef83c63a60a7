/*
 * Native threads and the stop-the-world protocol.
 *
 * Every native thread allocates in regions of its own, so allocation takes
 * no lock; the price is that a collection runs with every other thread
 * stopped.  A thread counts as running (`NARthreads`) while it may touch
 * the heap; it stops counting at a safe point of the interpreter and around
 * every wait that can block.  A collector raises the stop flag, takes the
 * stop entry (mutex 19) and mutex 20, and waits until nobody counts; a
 * thread that wants to count again while the flag is up waits on mutex 19,
 * which the collector holds until the collection is over.
 *
 * Three rules keep the protocol free of deadlocks:
 *  - nobody waits for the stop to end while holding a mutex it just took:
 *    the controlled lock and the condition waits give their mutex back
 *    first and take it again afterwards, so a collector that needs that
 *    mutex (the public region lists, say) never waits for a stopped thread;
 *  - the collector is known by its native thread (a thread-local depth),
 *    not by a co-expression, which can move between native threads; its
 *    own locks and waits never step out of or into the count;
 *  - a thread that is told to end while it waits (its co-expression was
 *    released) ends without counting itself in again, since the collector
 *    that ended it may be waiting to join it.
 *
 * Before the program is concurrent none of this runs: the requests of a
 * collection only keep their depth, and no lock is taken.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore.h>
#include <unistd.h>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/gc.h"
#include "runtime/interp.h"
#include "runtime/msgqueue.h"
#include "runtime/pstate.h"
#include "runtime/threads.h"

int is_concurrent;
int NARthreads = 1;
std::atomic<int> thread_stop_requested{0};

/* 4 while the program ends with other threads stopped; -1 otherwise.
   Written under mutex 21, read anywhere. */
static std::atomic<int> stop_mode{-1};
static int waiting_collectors;          /* under mutex 20 */
static sem_t stop_sem;                  /* admits one collector at a time */
static pthread_cond_t stop_cond = PTHREAD_COND_INITIALIZER;  /* with mutex 21 */
static pthread_cond_t count_cond;       /* with mutex 20: a thread stopped counting */

/* Per native thread. */
static thread_local int stop_depth;     /* stop requests this thread holds */
static thread_local bool stop_held;     /* ... and the outermost took mutexes 19 and 20 */
static thread_local bool entry_held;    /* spawn holds mutex 19 outside a collection */
static thread_local int machinery_held; /* mutexes of the stop machinery held (plock) */
static thread_local struct b_coexpr *thread_block;  /* the block spawn made this thread for */
static thread_local struct b_coexpr *thread_base;   /* the context nctramp left */

static inline std::atomic_ref<int> running() { return std::atomic_ref<int>(NARthreads); }

static inline struct b_coexpr *coexp_of(const descrip &d)
{
    return reinterpret_cast<struct b_coexpr *>(BlkLoc(d));
}

static void plock(int n)
{
    int rc = pthread_mutex_lock(pool_mutex(n));
    if (rc != 0)
        handle_thread_error(rc, 1, nullptr);
    machinery_held++;
}

static void punlock(int n)
{
    machinery_held--;
    int rc = pthread_mutex_unlock(pool_mutex(n));
    if (rc != 0)
        handle_thread_error(rc, 3, nullptr);
}

/* A semaphore wait that survives signals; the failures are the process's. */
void sem_wait_retry(sem_t *s)
{
    while (sem_wait(s) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL)
            syserr("invalid semaphore");
        perror("sem_wait()");
        syserr("sem_wait error");
    }
}

static struct timespec after_micros(long us)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_nsec += us * 1000;
    if (t.tv_nsec >= 1000000000) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000;
    }
    return t;
}

/* ------------------------------------------------------------- start-up */

static void make_thread_machinery()
{
    init_pools();
    if (sem_init(&stop_sem, 0, 1) != 0)
        handle_thread_error(errno, 14, "thread_init():cannot init GC semaphore");
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&count_cond, &ca);
    if (rc != 0)
        handle_thread_error(rc, 7, "init_threads()");
    rootpstate.mutexid_stringtotal = MtxStringTotal;
    rootpstate.mutexid_blocktotal = MtxBlockTotal;
}

void init_threads()
{
    static std::once_flag once;
    std::call_once(once, make_thread_machinery);
}

/*
 * From here on every lock is taken and each native thread finds its state
 * through its thread-local pointer.  Only one thread exists when this runs
 * (every thread is started after it), so the switch needs no care beyond
 * giving the running thread its pointer before the global one goes.
 */
void become_concurrent()
{
    if (is_concurrent)
        return;
    init_threads();
    struct threadstate *ts = get_curtstate();
    tls_curtstate = ts;
    pthread_setspecific(tstate_key, ts);
    is_concurrent = 1;
    global_curtstate = nullptr;
}

/* ------------------------------------------------------ the running count */

int narthreads_inc_fast()
{
    if (thread_stop_requested.load())
        return 0;
    running().fetch_add(1);
    if (!thread_stop_requested.load())
        return 1;
    running().fetch_sub(1);
    return 0;
}

/* Stop counting; a collector waiting for the count hears of it at once. */
static void leave_count()
{
    running().fetch_sub(1);
    if (thread_stop_requested.load()) {
        plock(MtxNARthreads);
        pthread_cond_signal(&count_cond);
        punlock(MtxNARthreads);
    }
}

/* Count again once the collection that raised the flag is over: the
   collector holds mutex 19 until then.  Spawn holds 19 itself while it
   sets a thread up, and no collection can be under way meanwhile. */
static void reenter_slow()
{
    if (!entry_held)
        plock(MtxStopEntry);
    plock(MtxNARthreads);
    running().fetch_add(1);
    punlock(MtxNARthreads);
    if (!entry_held)
        punlock(MtxStopEntry);
}

void leave_running()
{
    if (stop_depth > 0)
        return;
    leave_count();
}

void enter_running()
{
    if (stop_depth > 0)
        return;
    if (!is_concurrent) {
        running().fetch_add(1);
        return;
    }
    if (!narthreads_inc_fast())
        reenter_slow();
}

/*
 * Back into the count with m held, from outside it with m held.  While a
 * stop is pending, m goes back first: the collector may need it (the
 * public region lists are taken during a collection), and it would wait
 * for us while we waited for it.
 */
static void reenter_holding(pthread_mutex_t *m)
{
    for (;;) {
        if (narthreads_inc_fast())
            return;
        pthread_mutex_unlock(m);
        reenter_slow();
        int rc = pthread_mutex_trylock(m);
        if (rc == 0)
            return;
        if (rc != EBUSY)
            handle_thread_error(rc, 2, nullptr);
        leave_count();
        rc = pthread_mutex_lock(m);
        if (rc != 0)
            handle_thread_error(rc, 1, nullptr);
    }
}

/*
 * The controlled lock.  A busy mutex is waited for outside the count, so
 * that a thread blocked on a lock never holds up a collection.  The
 * collector itself runs alone and takes its locks plainly.
 */
void lock_controlled(pthread_mutex_t *m)
{
    int rc;
    if (stop_depth > 0) {
        if ((rc = pthread_mutex_lock(m)) != 0)
            handle_thread_error(rc, 1, nullptr);
        return;
    }
    rc = pthread_mutex_trylock(m);
    if (rc == 0)
        return;
    if (rc != EBUSY)
        handle_thread_error(rc, 2, nullptr);
    leave_count();
    if ((rc = pthread_mutex_lock(m)) != 0)
        handle_thread_error(rc, 1, nullptr);
    reenter_holding(m);
}

/*
 * A condition wait outside the count.  The library hands the mutex back on
 * waking; getting back into the count then follows the controlled lock's
 * rule, so a woken waiter may give the mutex up once more and take it
 * again: to the caller, who tests its condition in a loop anyway, that is
 * one more spurious wake-up.
 */
int cond_wait_counted(pthread_cond_t *cv, pthread_mutex_t *m, const struct timespec *deadline)
{
    if (stop_depth > 0)
        return deadline ? pthread_cond_timedwait(cv, m, deadline) : pthread_cond_wait(cv, m);
    leave_count();
    int rc = deadline ? pthread_cond_timedwait(cv, m, deadline) : pthread_cond_wait(cv, m);
    if (rc == EPERM || rc == EINVAL) {
        /* The caller did not hold the mutex: nothing was released. */
        enter_running();
        return rc;
    }
    if (is_concurrent)
        reenter_holding(m);
    else
        running().fetch_add(1);
    return rc;
}

/* ------------------------------------------------------ stop the world */

/*
 * Request (3): wait for our turn, raise the flag, and wait until no other
 * thread counts.  Returns holding 19 and 20 for the whole collection.  A
 * thread that holds the stop already (a collection that ends in an error
 * report, say) only counts one more level.
 */
static void stop_request()
{
    if (stop_depth++ > 0)
        return;
    stop_held = false;
    if (!is_concurrent)
        return;
    stop_held = true;
    plock(MtxNARthreads);
    running().fetch_sub(1);
    waiting_collectors++;
    punlock(MtxNARthreads);
    sem_wait_retry(&stop_sem);
    /* A collector handing over the stop releases the world under 21. */
    plock(MtxStopCond);
    punlock(MtxStopCond);
    plock(MtxStopEntry);
    thread_stop_requested.store(1);
    plock(MtxNARthreads);
    while (running().load() > 0) {
        struct timespec t = after_micros(50);
        pthread_cond_timedwait(&count_cond, pool_mutex(MtxNARthreads), &t);
    }
    waiting_collectors--;
}

/*
 * Done (2).  When another collector is waiting, the stop is handed to it
 * with the flag still up, and this thread waits like any stopped one until
 * the last collector lowers it; otherwise the flag goes down and every
 * stopped thread is woken.
 */
static void stop_release()
{
    if (stop_depth == 0)
        return;
    if (--stop_depth > 0)
        return;
    if (!stop_held)
        return;
    stop_held = false;
    if (waiting_collectors > 0) {
        punlock(MtxNARthreads);
        punlock(MtxStopEntry);
        plock(MtxStopCond);
        sem_post(&stop_sem);
        while (thread_stop_requested.load())
            pthread_cond_wait(&stop_cond, pool_mutex(MtxStopCond));
        punlock(MtxStopCond);
        plock(MtxNARthreads);
        running().fetch_add(1);
        punlock(MtxNARthreads);
        return;
    }
    plock(MtxStopCond);
    if (stop_mode.load() != 4)
        thread_stop_requested.store(0);
    punlock(MtxStopCond);
    running().fetch_add(1);
    sem_post(&stop_sem);
    punlock(MtxNARthreads);
    punlock(MtxStopEntry);
    pthread_cond_broadcast(&stop_cond);
}

/*
 * The end of the program with other threads about: they are stopped at
 * their next safe point (or stay in the waits they are in) and never
 * released, so that nothing runs beside the exit code while it closes
 * files and the process goes.  The stop stays held: a request during the
 * exit is a nested one.
 */
static void kill_all()
{
    if (!is_concurrent)
        return;
    /* A fatal error in the middle of spawn comes here holding the stop
       entry, which the stop below takes again. */
    if (entry_held) {
        entry_held = false;
        punlock(MtxStopEntry);
    }
    /* A fatal error inside the stop machinery itself: stopping the world
       would wait on a lock this thread holds.  The others park at their
       next safe point instead, and the process ends beside them. */
    if (machinery_held > 0 && stop_depth == 0) {
        stop_mode.store(4);
        thread_stop_requested.store(1);
        stop_depth = INT_MAX / 2;
        return;
    }
    stop_request();
    plock(MtxStopCond);
    stop_mode.store(4);
    thread_stop_requested.store(1);
    punlock(MtxStopCond);
    stop_depth = INT_MAX / 2;
}

/* A thread stopped while the program ends waits for the process to go. */
[[noreturn]] static void park_for_good()
{
    for (;;)
        pause();
}

/*
 * Safe point (0).  A thread whose block region is nearly full collects for
 * itself now, since the world stops anyway; otherwise it stops counting
 * and sleeps until the flag goes down.
 */
static void safe_point()
{
    if (stop_depth > 0 || !thread_stop_requested.load())
        return;
    struct threadstate *ts = get_curtstate();
    if (stop_mode.load() == 4) {
        running().fetch_sub(1);
        park_for_good();
    }
    struct region *r = ts->blockregion;
    word avail = r ? r->end - r->free : 0;
    if (r && double(avail) < 0.09 * double(r->size)) {
        if (!reserve(Blocks, avail + 100))
            fputs(" Disaster! in thread_control. \n", stderr);
        return;
    }
    plock(MtxNARthreads);
    running().fetch_sub(1);
    pthread_cond_signal(&count_cond);
    punlock(MtxNARthreads);
    plock(MtxStopCond);
    while (thread_stop_requested.load()) {
        if (stop_mode.load() == 4) {
            punlock(MtxStopCond);
            park_for_good();
        }
        pthread_cond_wait(&stop_cond, pool_mutex(MtxStopCond));
    }
    punlock(MtxStopCond);
    if (!narthreads_inc_fast())
        reenter_slow();
}

void thread_control(int action)
{
    switch (action) {
    case 0:
        safe_point();
        break;
    case 2:
        stop_release();
        break;
    case 3:
        stop_request();
        break;
    case 4:
        kill_all();
        break;
    default:
        break;
    }
}

void thread_control_safepoint()
{
    safe_point();
}

/* Every thread made by spawn has its state on the list after roottstate
   until it ends (a loaded program's thread state is never on it), so a
   second entry means a second native thread, whichever one asks. */
bool other_threads_exist()
{
    mutex_lock(MtxThreadList);
    bool any = roottstate.next != nullptr || running().load() > 1;
    mutex_unlock(MtxThreadList);
    return any;
}

/* --------------------------------------------------------------- delays */

int idelay(word ms)
{
    if (ms == 0)
        return Succeeded;
    if (ms > 0) {
        struct timespec until = deadline_after_ms(ms);
        leave_running();
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
            ;
        enter_running();
        return Succeeded;
    }
    struct b_coexpr *ce = coexp_of(get_curtstate()->k_current);
    sem_t *s = ce->semp;
    if (!s)
        syserr("invalid semaphore");
    leave_running();
    sem_wait_retry(s);
    enter_running();
    return Succeeded;
}

void make_sem(struct b_coexpr *ce)
{
    if (sem_init(&ce->sema, 0, 0) != 0)
        handle_thread_error(errno, 14, "make_sem()");
    ce->semp = &ce->sema;
}

/* ------------------------------------------------------- thread states */

struct threadstate *alloc_tstate()
{
    auto *ts = static_cast<struct threadstate *>(calloc(1, sizeof(struct threadstate)));
    if (!ts)
        syserr("alloc_tstate(): Out of memory");
    return ts;
}

/* New thread states go right after the root, where the collector and
   &allocated find them. */
void add_tstate(struct threadstate *ts, struct b_coexpr *ce)
{
    mutex_lock(MtxThreadList);
    ts->prev = &roottstate;
    ts->next = roottstate.next;
    if (roottstate.next)
        roottstate.next->prev = ts;
    roottstate.next = ts;
    mutex_unlock(MtxThreadList);
    ts->c = ce;
    if (ce)
        ce->tstate = ts;
}

/* Off the list, its allocation totals kept by the root program; the caller
   holds mutexes 14, 34 and 35.  A state is on the list while it has a
   predecessor (the root heads the list and is never taken off). */
void remove_tstate(struct threadstate *ts)
{
    if (ts == &roottstate || !ts->prev)
        return;
    ts->prev->next = ts->next;
    if (ts->next)
        ts->next->prev = ts->prev;
    ts->prev = ts->next = nullptr;
    rootpstate.stringtotal += ts->stringtotal;
    rootpstate.blocktotal += ts->blocktotal;
    ts->stringtotal = ts->blocktotal = 0;
}

/* ------------------------------------------------------- thread heaps */

/*
 * A public region of at least `size` bytes for a new thread: the first
 * with a quarter of it free, else the one with the most room.  Regions
 * smaller than asked are never taken: the thread would collect at once.
 */
struct region *take_public_region(word size, int kind)
{
    struct progstate *p = curpstate;
    struct region **head = kind == Blocks ? &p->Public_blockregion : &p->Public_stringregion;
    int mtx = kind == Blocks ? MtxPublicBlocks : MtxPublicStrings;
    mutex_lock(mtx);
    struct region *best = nullptr;
    for (struct region *r = *head; r; r = r->Gnext) {
        if (r->size < size)
            continue;
        if (r->end - r->free >= size / 4) {
            best = r;
            break;
        }
        if (!best || r->end - r->free > best->end - best->free)
            best = r;
    }
    if (best) {
        if (best->Gprev)
            best->Gprev->Gnext = best->Gnext;
        else
            *head = best->Gnext;
        if (best->Gnext)
            best->Gnext->Gprev = best->Gprev;
        best->Gprev = best->Gnext = nullptr;
    }
    mutex_unlock(mtx);
    return best;
}

/* A new region joins the program's list of its kind right after the
   program's current one, where the collector's walk finds it. */
static void link_region(struct region *after, struct region *nr, int mtx)
{
    mutex_lock(mtx);
    nr->prev = after;
    nr->next = after->next;
    if (after->next)
        after->next->prev = nr;
    after->next = nr;
    mutex_unlock(mtx);
}

/* A region for a new thread, or null when the memory cannot be had. */
static struct region *thread_region(word size, int kind, struct progstate *p)
{
    if (struct region *r = take_public_region(size, kind))
        return r;
    struct region *r = new_region(size, size);
    if (!r)
        return nullptr;
    link_region(kind == Blocks ? p->blockregion : p->stringregion, r,
                kind == Blocks ? MtxBlockRegions : MtxStringRegions);
    return r;
}

static void publish_regions(struct threadstate *ts, struct progstate *p);

/* false when either region cannot be had; the one made goes public then,
   for later threads. */
bool init_threadheap(struct threadstate *ts, word blksiz, word strsiz, struct progstate *p)
{
    if (!p)
        p = curpstate;
    ts->stringregion = thread_region(std::max<word>(strsiz, 5000), Strings, p);
    ts->blockregion = ts->stringregion ? thread_region(std::max<word>(blksiz, 5000), Blocks, p) : nullptr;
    if (ts->stringregion && ts->blockregion)
        return true;
    publish_regions(ts, p);
    return false;
}

/* A thread's regions go public when it ends: later threads and growing
   regions take them over instead of asking for new memory. */
static void publish_regions(struct threadstate *ts, struct progstate *p)
{
    if (ts->blockregion) {
        mutex_lock(MtxPublicBlocks);
        region_make_public(ts->blockregion, nullptr, &p->Public_blockregion);
        mutex_unlock(MtxPublicBlocks);
    }
    if (ts->stringregion) {
        mutex_lock(MtxPublicStrings);
        region_make_public(ts->stringregion, nullptr, &p->Public_stringregion);
        mutex_unlock(MtxPublicStrings);
    }
    ts->blockregion = ts->stringregion = nullptr;
}

/* Only the thread that ran on ts, or the sweep after it ended, takes ts off
   the list; the neighbours' links change under mutex 14, and so are read
   under it. */
void release_thread_state(struct threadstate *ts, struct progstate *p)
{
    mutex_lock(MtxThreadList);
    bool listed = ts->prev != nullptr;
    mutex_unlock(MtxThreadList);
    if (!listed)
        return;
    publish_regions(ts, p);
    mutex_lock(MtxThreadList);
    mutex_lock(MtxStringTotal);
    mutex_lock(MtxBlockTotal);
    remove_tstate(ts);
    mutex_unlock(MtxBlockTotal);
    mutex_unlock(MtxStringTotal);
    mutex_unlock(MtxThreadList);
}

/* ------------------------------------------------------ thread start, end */

struct b_coexpr *native_thread_block()
{
    return thread_block;
}

/*
 * The start routine of a native thread made by spawn, which has already
 * given the thread its state and heap.  It parks until spawn posts the
 * semaphore, then starts the co-expression's body on the co-expression's
 * own stacks (spawn takes only co-expressions that never ran).  The thread
 * ends by switching back here and returning, so no frame of the
 * interpreter is ever unwound.
 */
void *nctramp(void *arg)
{
    auto *ce = static_cast<struct b_coexpr *>(arg);
    struct threadstate *ts = ce->tstate;
    tls_curtstate = ts;
    pthread_setspecific(tstate_key, ts);
    thread_block = ce;
    struct b_coexpr base;
    memset(static_cast<void *>(&base), 0, sizeof base);
    base.title = T_Coexpr;
    thread_base = &base;
    sem_wait_retry(ce->semp);
    if (std::atomic_ref<int32_t>(ce->alive).load() == 1)
        coexpr_switch(&base, ce, 0);
    thread_base = nullptr;
    thread_block = nullptr;
    return nullptr;
}

void exit_native_thread()
{
    if (!thread_base)
        pthread_exit(nullptr);
    coexpr_switch_last(thread_base);
}

void end_native_thread(struct b_coexpr *ce, bool counted)
{
    struct threadstate *ts = get_curtstate();
    if (!counted)
        enter_running();
    std::atomic_ref<int32_t> alive(ce->alive);
    release_thread_state(ts, ce->program ? ce->program : curpstate);
    alive.store(-8);
    if (ce->cequeue.dword == D_List)
        wake_queue_waiters(ce);
    ce->tend = nullptr;
    alive.store(-1);
    running().fetch_sub(1);
    exit_native_thread();
}

/*
 * Spawn's part under the stop entry: no collection can start while the
 * new thread's state and heap are made and it is counted, so the
 * collector always finds it either not there at all or complete.
 */
static void take_stop_entry()
{
    for (;;) {
        int rc = pthread_mutex_trylock(pool_mutex(MtxStopEntry));
        if (rc == 0) {
            entry_held = true;
            machinery_held++;   /* spawn gives it back with punlock */
            return;
        }
        if (rc != EBUSY)
            handle_thread_error(rc, 2, nullptr);
        if (thread_stop_requested.load()) {
            safe_point();
        } else {
            leave_running();
            struct timespec t = {0, 1000000};
            nanosleep(&t, nullptr);
            enter_running();
        }
    }
}

static size_t thread_stack_bytes(word k)
{
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t n = size_t(k) < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : size_t(k);
    return (n + page - 1) / page * page;
}

bool start_native_thread(struct b_coexpr *ce, word stacksize)
{
    take_stop_entry();
    struct threadstate *ts = alloc_tstate();
    init_threadstate(ts);
    /* The heap first, while nothing refers to the new state: a heap that
       cannot be made leaves nothing to undo but the state itself. */
    if (!init_threadheap(ts, ce->ini_blksize, ce->ini_ssize, curpstate)) {
        free(ts);
        entry_held = false;
        punlock(MtxStopEntry);
        return false;
    }
    add_tstate(ts, ce);
    ts->k_level = ce->slevel;
    ts->stackbase = ce->es_stackbase;
    ts->stacklimit = ce->es_stacklimit;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &ts->k_current);
    ts->glbl_argp = ce->es_argp;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stacksize > 0)
        pthread_attr_setstacksize(&attr, thread_stack_bytes(stacksize));
    pthread_t tid;
    int rc = pthread_create(&tid, &attr, nctramp, ce);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        /* The report ends the program, which stops the world first. */
        entry_held = false;
        punlock(MtxStopEntry);
        handle_thread_error(rc, 11, "spawn()");
    }
    ce->thread = tid;
    ts->tid = tid;
    std::atomic_ref<int32_t>(ce->alive).store(1);
    ce->joinable = 1;
    ce->status |= Ts_Attached | Ts_Native | Ts_Thread | Ts_Active;

    plock(MtxNARthreads);
    running().fetch_add(1);
    punlock(MtxNARthreads);
    if (!ce->semp || sem_post(ce->semp) != 0)
        syserr("invalid semaphore");
    entry_held = false;
    punlock(MtxStopEntry);
    return true;
}
