/*
 * Native threads, the stop-the-world protocol and the mutex and
 * condition-variable pools.
 *
 * A program pays for none of this until it becomes concurrent (its first
 * spawn, mutex, condvar or file lock): before that `is_concurrent` is 0, the
 * current thread state is one process-wide variable and every lock below is
 * skipped.  Afterwards every run-time wait that can block is bracketed by
 * `leave_running` / `enter_running`, so that a collection never waits for a
 * thread that is parked.
 *
 * The count of running threads `NARthreads` and the stop flag form a
 * Dekker-style handshake: a thread counts itself in and then looks at the
 * flag; a collector raises the flag and then looks at the count.  Both sides
 * use sequentially consistent atomics, so at least one of them sees the
 * other: either the collector waits for the thread, or the thread backs off
 * and waits for the collection to end.
 */
#ifndef VEQENT_RUNTIME_THREADS_H
#define VEQENT_RUNTIME_THREADS_H

#include <pthread.h>
#include <semaphore.h>
#include <atomic>
#include <ctime>
#include "runtime/value.h"

struct b_coexpr;
struct threadstate;
struct region;
struct progstate;

/* The run time's fixed mutex numbers (pool numbers 0 to 42). */
constexpr int MtxQuicken0 = 0;          /* 0 to 6: first execution of an instruction, per kind */
constexpr int MtxStringRegions = 12, MtxBlockRegions = 13, MtxThreadList = 14, MtxLoadFunc = 15,
              MtxDynrec = 17, MtxSockets = 18, MtxStopEntry = 19, MtxNARthreads = 20,
              MtxStopCond = 21, MtxSignals = 22, MtxCoexpAlloc = 23, MtxPublicStrings = 24,
              MtxPublicBlocks = 25, MtxPatternImage = 27, MtxCoexpList = 28, MtxPollEvent = 29,
              MtxMonitorVar = 31, MtxMutexPool = 32, MtxCvPool = 33, MtxStringTotal = 34,
              MtxBlockTotal = 35, MtxQueues = 36, MtxWindows = 37, MtxImageFiles = 38,
              MtxPalettes = 39, MtxLastEventWin = 41, MtxInitial = 42;
constexpr int FirstProgramMutex = 43;

extern int is_concurrent;               /* 1 once the program has become concurrent */
extern int NARthreads;                  /* running native threads; change only atomically */
/* The stop flag the interpreter polls at its checkpoints.  A sequentially
   consistent load is a plain load on the platforms we build for, so the
   checkpoint costs one read. */
extern std::atomic<int> thread_stop_requested;
extern pthread_mutexattr_t rmtx_attr;   /* the recursive mutex attribute */

void init_threads();
/* The pools alone (init_threads calls it; every pool entry point does too,
   so that nothing depends on the order of start-up). */
void init_pools();
/* The first operation that needs threads calls this; it is idempotent. */
void become_concurrent();

/* 0 safe point, 2 collection done, 3 request a collection, 4 kill all. */
void thread_control(int action);
/* The interpreter's safe point: its registers are already stored in the
   current co-expression. */
void thread_control_safepoint();

/* Whether any native thread besides the caller exists, running or parked
   in a wait: what decides whether locking may ever be switched off again. */
bool other_threads_exist();

/* Leave and re-enter the count of running threads around a blocking wait.
   Between the two the caller touches no string or block: a collection may
   be moving them. */
void leave_running();
void enter_running();
int narthreads_inc_fast();

/* The mutex pool.  `mutex_lock` is the controlled lock: it never blocks a
   collection.  Both do nothing while the program is not concurrent. */
pthread_mutex_t *pool_mutex(int n);
void mutex_lock(int n);
void mutex_unlock(int n);
/* The controlled lock of a native mutex, whatever is_concurrent says. */
void lock_controlled(pthread_mutex_t *m);
int get_mutex(pthread_mutexattr_t *attr);
int mutex_count();                      /* next free pool number */

/* The condition-variable pool (clock: monotonic). */
pthread_cond_t *pool_cv(int i);
int cv_mutex(int i);                    /* the pool mutex a condition is bound to */
int cv_count();
int get_cv(int mtx);
/* Wait on condition i with its bound mutex held, outside the running count.
   `deadline` (CLOCK_MONOTONIC) null: no limit.  Answers 0 or ETIMEDOUT. */
int cv_wait(int i, const struct timespec *deadline);
/* The same for any condition and mutex; answers what the library answered
   (0, ETIMEDOUT, or EPERM when the caller does not hold the mutex). */
int cond_wait_counted(pthread_cond_t *cv, pthread_mutex_t *m, const struct timespec *deadline);
void cv_signal(int i);
void cv_broadcast(int i);
/* now + ms milliseconds on the monotonic clock */
struct timespec deadline_after_ms(word ms);

/* Sleep ms milliseconds (ms > 0), or wait on the current co-expression's
   semaphore until `signal` posts it (ms < 0), outside the running count;
   0 does nothing.  Answers -7. */
int idelay(word ms);

/* Thread-library failures: kind as in the table of handle_thread_error. */
void handle_thread_error(int error, int kind, const char *where);

/* A co-expression's semaphore (value 0): where its native thread parks in
   a hand-over or a delay, and what signal posts. */
void make_sem(struct b_coexpr *ce);
/* Wait on a semaphore, again after a signal; any other failure ends the
   process, since a thread can no longer be woken. */
void sem_wait_retry(sem_t *s);

/* Threads' heaps and start. */
struct threadstate *alloc_tstate();
void add_tstate(struct threadstate *ts, struct b_coexpr *ce);
void remove_tstate(struct threadstate *ts);
bool init_threadheap(struct threadstate *ts, word blksiz, word strsiz, struct progstate *p);
struct region *take_public_region(word size, int kind);
void *nctramp(void *ce);

/*
 * The end of a native thread made by spawn: its regions go public, waiters
 * on its queues are woken, its thread state leaves the list and it stops
 * counting as running; then the native thread returns from its start
 * routine.  `counted` says whether the caller is still in the running
 * count.  Does not return.
 */
[[noreturn]] void end_native_thread(struct b_coexpr *ce, bool counted);
/* The co-expression of the thread spawn made for this native thread; null
   on the main thread. */
struct b_coexpr *native_thread_block();
/*
 * Spawn's part: a thread state and heap for ce, a native thread that runs
 * it (with a stack of at least `stacksize` bytes when that is positive),
 * and the thread counted as running.  ce has never had a native thread;
 * its activator and queues are in place.  false, with nothing changed,
 * when the thread's regions cannot be had.
 */
bool start_native_thread(struct b_coexpr *ce, word stacksize);
/* A thread state that no thread runs on any more: its regions go public
   and it leaves the thread-state list (when it is on it). */
void release_thread_state(struct threadstate *ts, struct progstate *p);
/* Leave this native thread at once, without any bookkeeping: the caller has
   done it (a thread parked on a semaphore that was ended meanwhile). */
[[noreturn]] void exit_native_thread();

#endif
