/*
 * Threads: the least behaviour that is right while no thread can be
 * started.  The program never becomes concurrent, so nobody requests a
 * stop and no lock has anybody to wait for; the pools hand out real mutexes
 * and condition variables so that queues made now keep working once
 * threads exist.
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "runtime/pstate.h"
#include "runtime/threads.h"

int is_concurrent;
int NARthreads = 1;
volatile int thread_stop_requested = 0;
pthread_mutexattr_t rmtx_attr;

namespace {
struct Pools {
    std::vector<pthread_mutex_t *> mutexes;
    std::vector<pthread_cond_t *> cvs;
    std::vector<int> cv_mtx;
    Pools() {
        pthread_mutexattr_init(&rmtx_attr);
        pthread_mutexattr_settype(&rmtx_attr, PTHREAD_MUTEX_RECURSIVE);
        for (int i = 0; i < FirstProgramMutex; i++) add_mutex(i == 40 || i == 42 ? &rmtx_attr : nullptr);
    }
    int add_mutex(pthread_mutexattr_t *a) {
        auto *m = new pthread_mutex_t;
        pthread_mutex_init(m, a);
        mutexes.push_back(m);
        return int(mutexes.size()) - 1;
    }
};
/* Never destroyed: the mutexes must outlive every static destructor that
   may still lock one at exit. */
Pools &pools() {
    static Pools *p = new Pools;
    return *p;
}
}

void init_threads() { pools(); }
void become_concurrent() {}
void thread_control(int) {}
void thread_control_safepoint() { thread_control(0); }
/* Every thread made by spawn has its state on the list after roottstate
   until it ends (a loaded program's thread state is never on it), so a
   second entry means a second native thread, whichever one asks. */
bool other_threads_exist() {
    mutex_lock(MtxThreadList);
    bool any = roottstate.next != nullptr || std::atomic_ref<int>(NARthreads).load() > 1;
    mutex_unlock(MtxThreadList);
    return any;
}
void leave_running() { std::atomic_ref<int>(NARthreads).fetch_sub(1); }
void enter_running() { std::atomic_ref<int>(NARthreads).fetch_add(1); }
int narthreads_inc_fast() { enter_running(); return 1; }

pthread_mutex_t *pool_mutex(int n) { return pools().mutexes.at(size_t(n)); }
void mutex_lock(int n) { if (is_concurrent) pthread_mutex_lock(pool_mutex(n)); }
void mutex_unlock(int n) { if (is_concurrent) pthread_mutex_unlock(pool_mutex(n)); }
int get_mutex(pthread_mutexattr_t *attr) { return pools().add_mutex(attr); }
int mutex_count() { return int(pools().mutexes.size()); }

pthread_cond_t *pool_cv(int i) { return pools().cvs.at(size_t(i)); }
int cv_mutex(int i) { return pools().cv_mtx.at(size_t(i)); }
int cv_count() { return int(pools().cvs.size()); }
int get_cv(int mtx) {
    if (mtx < 0) mtx = get_mutex(&rmtx_attr);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    auto *c = new pthread_cond_t;
    pthread_cond_init(c, &ca);
    pools().cvs.push_back(c);
    pools().cv_mtx.push_back(mtx);
    return int(pools().cvs.size()) - 1;
}
int cv_wait(int i, const struct timespec *deadline) {
    leave_running();
    int rc = deadline ? pthread_cond_timedwait(pool_cv(i), pool_mutex(cv_mutex(i)), deadline)
                      : pthread_cond_wait(pool_cv(i), pool_mutex(cv_mutex(i)));
    enter_running();
    return rc == ETIMEDOUT ? ETIMEDOUT : 0;
}
void cv_signal(int i) { pthread_cond_signal(pool_cv(i)); }
void cv_broadcast(int i) { pthread_cond_broadcast(pool_cv(i)); }
struct timespec deadline_after_ms(word ms) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000;
    if (t.tv_nsec >= 1000000000) { t.tv_sec++; t.tv_nsec -= 1000000000; }
    return t;
}

void handle_thread_error(int error, int, const char *where) {
    fprintf(stderr, "\npthread function error-%s !\n%s\n", where ? where : "", strerror(error));
    abort();
}
