/*
 * Thread messaging: the send operators x @> t and x @>> t, the receive
 * operators x <@ t and x <<@ t (the first also sets the limits of a
 * queue), the builtins send and receive, and the exchange of values that
 * stands in for a transfer of control when both sides run at once.
 *
 * Every queue operation holds the queue's mutex from its first test to its
 * last signal; a wait gives the mutex up inside the condition wait and
 * leaves the count of running threads, so a collection never waits for a
 * thread that sleeps on a queue.  Receivers are woken after every put that
 * finds one asleep; senders only once the queue has drained to 2% of its
 * capacity (capacity / 50 + 1 elements), so that a producer that filled a
 * queue sleeps until the consumer has taken most of it instead of waking
 * for every element taken.
 *
 * A queue is always reached through the descriptor cell that names it (a
 * co-expression's inbox or outbox, or an operand slot on the interpreter
 * stack), never through a header pointer kept across a wait or an
 * allocation: a collection run by another thread while this one sleeps,
 * or by this one when a put needs a new element block, may move the
 * header, and the cell is what the collector updates.
 */
#include <atomic>
#include <cerrno>
#include <ctime>
#include <limits>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/interp.h"
#include "runtime/lists.h"
#include "runtime/msgqueue.h"
#include "runtime/pstate.h"
#include "runtime/threads.h"

/* ------------------------------------------------------------ the queues */

static inline struct b_list *hdr(dptr q) { return &BlkLoc(*q)->list; }
static inline struct b_coexpr *coexp_of(const descrip &d) { return reinterpret_cast<struct b_coexpr *>(BlkLoc(d)); }
static inline struct b_coexpr *current_coexpr() { return coexp_of(get_curtstate()->k_current); }

/* Only a queue has a capacity: a list that was never made one is
   unbounded. */
static inline bool q_shared(dptr q) { return (hdr(q)->flags & Lf_Queue) != 0; }
static inline bool q_full(dptr q) { return q_shared(q) && hdr(q)->size >= hdr(q)->max; }
static inline bool q_empty(dptr q) { return hdr(q)->size <= 0; }

/* A thread that has ended (or is ending, its queues closed) will neither
   take from its inbox nor put into its outbox again. */
static inline bool dead(struct b_coexpr *ce)
{
    return ce && std::atomic_ref<int32_t>(ce->alive).load() < 0;
}

/* The queues of a co-expression exist from its first messaging operation;
   false after raising 307 when they cannot be made. */
static bool have_queues(struct b_coexpr *ce)
{
    if (ce->cequeue.dword == D_List || init_msgqueues(ce) == Succeeded)
        return true;
    err_msg(307, nullptr);
    return false;
}

/*
 * Sleep on condition cv of a queue whose lock the caller holds; 0 when
 * woken, ETIMEDOUT when the deadline passed.  Before the program is
 * concurrent no other thread exists to put or take, and the queue's mutex
 * was never taken (locks are skipped until then), so the condition cannot
 * be waited on: only the deadline can end the wait, and without one the
 * thread sleeps for good, as a wait nobody can end does once threads run.
 */
static int queue_wait(word cv, const struct timespec *deadline)
{
    if (is_concurrent)
        return cv_wait(int(cv), deadline);
    leave_running();
    if (deadline)
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, nullptr) == EINTR) {
        }
    else
        for (;;)
            pause();
    enter_running();
    return ETIMEDOUT;
}

static inline void signal_receivers(dptr q)
{
    if (q_shared(q) && hdr(q)->empty > 0)
        cv_signal(int(hdr(q)->cvempty));
}

static inline void signal_senders(dptr q)
{
    if (q_shared(q) && hdr(q)->full > 0)
        cv_signal(int(hdr(q)->cvfull));
}

/*
 * Sleep until q has room, or until `watch` (when given) is a dead thread,
 * which will never take from it again.  The tests come before each wait,
 * not after: a thread that ended before the call has nobody left to wake
 * its senders.  Receivers still asleep are woken first, since the room can
 * only come from them.
 */
static void wait_for_room(dptr q, struct b_coexpr *watch)
{
    if (!q_shared(q))
        return;
    hdr(q)->full++;
    while (q_full(q) && !dead(watch)) {
        signal_receivers(q);
        queue_wait(hdr(q)->cvfull, nullptr);
    }
    hdr(q)->full--;
}

/*
 * Sleep until q holds an element, `watch` is dead, or the deadline (when
 * given) has passed.  Being woken proves nothing: another receiver may
 * have taken the element first, or the wake-up may be spurious, so the
 * test is made again after every wait until the deadline.
 */
static void wait_for_element(dptr q, struct b_coexpr *watch, const struct timespec *deadline)
{
    if (!q_shared(q))
        return;
    hdr(q)->empty++;
    while (q_empty(q) && !dead(watch)) {
        signal_senders(q);
        if (queue_wait(hdr(q)->cvempty, deadline) == ETIMEDOUT)
            break;
    }
    hdr(q)->empty--;
}

void queue_added(dptr q)
{
    signal_receivers(q);
}

void queue_taken(dptr q)
{
    if (hdr(q)->size <= hdr(q)->max / 50 + 1)
        signal_senders(q);
}

/* Put *v at the back of q, whose lock the caller holds, and wake a
   receiver.  A packed list becomes an ordinary one first.  false with the
   allocation error pending. */
static bool q_put(dptr q, dptr v)
{
    if (hdr(q)->listtail == nullptr && array_to_list(q) != Succeeded)
        return false;
    c_put(q, v);
    queue_added(q);
    return true;
}

/* Take the first element of q into *r: 1; 0 when q is empty; -1 with the
   allocation error pending (a packed list that could not be unpacked). */
static int q_get(dptr q, dptr r)
{
    if (q_empty(q))
        return 0;
    if (hdr(q)->listtail == nullptr && array_to_list(q) != Succeeded)
        return -1;
    c_get(hdr(q), r);
    queue_taken(q);
    return 1;
}

/*
 * The end of every receive: the element into *r (7), or, on an empty
 * queue, a last call to the senders (who may have been waiting for this
 * receiver) and failure.  Answers with the lock released.
 */
static int finish_receive(dptr q, dptr r, ListLock &lock)
{
    int got = q_get(q, r);
    if (got == 0)
        signal_senders(q);
    lock.release();
    if (got < 0)
        err_msg(0, nullptr);
    return got > 0 ? A_Continue : A_Resume;
}

/* The put of every send: *v into q, and the queue's size into *r. */
static int send_to(dptr q, dptr v, dptr r, ListLock &lock)
{
    if (!q_put(q, v)) {
        lock.release();
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeInt(hdr(q)->size, r);
    return A_Continue;
}

/* The wait of every blocking receive: up to ms milliseconds for an element
   of q, -1 without limit; 0 or any other negative ms does not wait. */
static void await_element(dptr q, struct b_coexpr *watch, word ms)
{
    if (ms == -1) {
        wait_for_element(q, watch, nullptr);
    } else if (ms > 0 && q_empty(q)) {
        struct timespec deadline = deadline_after_ms(ms);
        wait_for_element(q, watch, &deadline);
    }
}

word set_queue_limit(dptr l, word n)
{
    ListLock lock(hdr(l));
    hdr(l)->max = n;
    if (q_shared(l) && hdr(l)->full > 0)
        cv_broadcast(int(hdr(l)->cvfull));
    return n;
}

/* -------------------------------------------------- threads' queues */

int thread_send(dptr current, dptr target, dptr msg, int block)
{
    struct b_coexpr *ce = coexp_of(target ? *target : *current);
    struct b_coexpr *watch = target ? ce : nullptr;
    if (!have_queues(ce))
        return A_Resume;
    dptr q = target ? &ce->inbox : &ce->outbox;
    ListLock lock(hdr(q));
    if (q_full(q)) {
        if (!block)
            return A_Resume;
        wait_for_room(q, watch);
    }
    return send_to(q, msg, msg, lock);
}

int thread_receive(dptr current, dptr target, dptr result, word ms)
{
    struct b_coexpr *ce = coexp_of(target ? *target : *current);
    struct b_coexpr *watch = target ? ce : nullptr;
    if (!have_queues(ce))
        return A_Resume;
    dptr q = target ? &ce->outbox : &ce->inbox;
    ListLock lock(hdr(q));
    await_element(q, watch, ms);
    return finish_receive(q, result, lock);
}

/* ------------------------------------------------ exchange by activation */

/*
 * x @ &null, and x @ T for a thread T that runs on a native thread of its
 * own: no control changes hands.  x (unless &null) goes out first, then
 * the answer is awaited: from the own inbox for &null (what the parent
 * sends down), from T's outbox for T (what T reports back).  A T that
 * ends without reporting makes the activation fail.
 */
int coexpr_message_exchange(dptr value, struct b_coexpr *ce, dptr result)
{
    deref(value, value);
    struct b_coexpr *self = ce ? ce : current_coexpr();
    if (!have_queues(self))
        return A_Resume;
    dptr out = ce ? &ce->inbox : &self->outbox;
    dptr in = ce ? &ce->outbox : &self->inbox;
    if (value->dword != D_Null) {
        ListLock lock(hdr(out));
        wait_for_room(out, ce);
        if (!q_put(out, value)) {
            lock.release();
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    ListLock lock(hdr(in));
    wait_for_element(in, ce, nullptr);
    return finish_receive(in, result, lock);
}

void coexpr_outbox_put(struct b_coexpr *ce, dptr value)
{
    if (ce->cequeue.dword != D_List && init_msgqueues(ce) != Succeeded)
        fatalerr(307, nullptr);
    dptr q = &ce->outbox;
    ListLock lock(hdr(q));
    wait_for_room(q, nullptr);
    if (!q_put(q, value)) {
        lock.release();
        fatalerr(0, nullptr);
    }
}

void wake_queue_waiters(struct b_coexpr *ce)
{
    if (ce->cequeue.dword != D_List)
        return;
    {
        ListLock lock(hdr(&ce->outbox));
        cv_broadcast(int(hdr(&ce->outbox)->cvempty));
    }
    ListLock lock(hdr(&ce->inbox));
    cv_broadcast(int(hdr(&ce->inbox)->cvfull));
}

/* ----------------------------------------------------- the socket hooks */

__attribute__((weak)) word sock_send(int, const char *, word)
{
    return -1;
}

__attribute__((weak)) word sock_read_line(char *, word, int)
{
    return -3;
}

__attribute__((weak)) void sock_pushback(int, const char *, word) {}

/* What a descriptor holds now: read while poll says more is ready, so a
   read never blocks. */
__attribute__((weak)) dptr sock_read_available(int fd, word, word, dptr result)
{
    std::string got;
    char buf[1536];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set_syserrortext(errno);
            return nullptr;
        }
        if (n == 0 || !(p.revents & (POLLIN | POLLHUP)))
            break;
        ssize_t k = read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0) {
            set_syserrortext(errno);
            return nullptr;
        }
        if (k == 0)
            break;
        got.append(buf, size_t(k));
    }
    char *s = got.empty() ? nullptr : alcstr(got.data(), word(got.size()));
    if (!got.empty() && !s) {
        err_msg(0, nullptr);
        return nullptr;
    }
    if (s)
        MakeStr(s, word(got.size()), result);
    else
        *result = emptystr;
    return result;
}

__attribute__((weak)) dptr pipe_read_available(struct b_file *, dptr)
{
    return nullptr;
}

__attribute__((weak)) int datagram_send(dptr argv)
{
    err_msg(121, &argv[1]);
    return A_Resume;
}

__attribute__((weak)) int datagram_receive(dptr argv)
{
    err_msg(121, &argv[1]);
    return A_Resume;
}

/* ---------------------------------------------------- files as targets */

static inline struct b_file *file_of(dptr f) { return &BlkLoc(*f)->file; }

/* The descriptor a low-level read of the file goes to: the socket itself,
   or the descriptor under a plain C stream. */
static int raw_fd(struct b_file *fp)
{
    if (fp->status & Fs_Socket)
        return int(fp->fd.fd);
    return fileno(static_cast<FILE *>(fp->fd.fp));
}

/* x @> s and x @>> s on a socket: the string x, and for @>> a line end
   after it.  1, or failure when a send fails. */
static int socket_send(dptr argv, bool line)
{
    if (!(file_of(&argv[2])->status & Fs_Socket)) {
        err_msg(118, &argv[2]);
        return A_Resume;
    }
    Tended<1> s;
    if (!cnv_str(&argv[1], &s[0])) {
        err_msg(109, &argv[1]);
        return A_Resume;
    }
    struct b_file *fp = file_of(&argv[2]);   /* the conversion may have moved it */
    int mtx = int(fp->mutexid), fd = int(fp->fd.fd);
    mutex_lock(mtx);
    bool ok = sock_send(fd, StrLoc(s[0]), StrLen(s[0])) >= 0 && (!line || sock_send(fd, "\n", 1) >= 0);
    mutex_unlock(mtx);
    if (!ok)
        return A_Resume;
    MakeInt(1, &argv[0]);
    return A_Continue;
}

/* <@ f: what the file holds now, without waiting. */
static int file_receive(dptr argv)
{
    struct b_file *fp = file_of(&argv[2]);
    if (!(fp->status & Fs_Read)) {
        err_msg(212, &argv[2]);
        return A_Resume;
    }
    if (fp->status & Fs_Window)
        return A_Resume;
    if (fp->status & Fs_ProcPipe)
        return pipe_read_available(fp, &argv[0]) ? A_Continue : A_Resume;
    if (fp->status & Fs_Buff) {
        err_msg(1048, &argv[2]);
        return A_Resume;
    }
    if (fp->status & Fs_Compress) {
        /* A compressed stream has no descriptor to read unbuffered. */
        err_msg(121, &argv[2]);
        return A_Resume;
    }
    return sock_read_available(raw_fd(fp), 0, fp->status, &argv[0]) ? A_Continue : A_Resume;
}

/* <<@ s on a socket: one line, without its line end.  A connection that
   ends gives what came before it; a socket error gives back what was read,
   so that the next read sees it again. */
static int socket_receive_line(dptr argv)
{
    if (!(file_of(&argv[2])->status & Fs_Socket)) {
        err_msg(118, &argv[2]);
        return A_Resume;
    }
    int fd = int(file_of(&argv[2])->fd.fd);
    std::string line;
    char buf[512];
    for (;;) {
        leave_running();
        word n = sock_read_line(buf, sizeof buf, fd);
        enter_running();
        if (n == -1) {
            if (line.empty())
                return A_Resume;
            break;
        }
        if (n < 0) {
            sock_pushback(fd, line.data(), word(line.size()));
            return A_Resume;
        }
        if (n == 1 && buf[0] == '\n')
            break;
        line.append(buf, size_t(n));
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            break;
        }
    }
    if (line.empty()) {
        argv[0] = emptystr;
        return A_Continue;
    }
    char *s = alcstr(line.data(), word(line.size()));
    if (!s) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, word(line.size()), &argv[0]);
    return A_Continue;
}

/* ---------------------------------------------------------- operators */

/*
 * The queue an operator works on.  A send goes to the current
 * co-expression's outbox for &null (a thread reports to its parent) and to
 * a co-expression's inbox; a receive takes from the current inbox for
 * &null and from a co-expression's outbox; a list is the queue itself.
 * Null after raising `err` for any other target, or 307.  *watch is the
 * co-expression whose death ends a wait.
 */
static dptr target_queue(dptr t, bool send, int err, struct b_coexpr **watch)
{
    *watch = nullptr;
    if (t->dword == D_List)
        return t;
    if (t->dword == D_Null || t->dword == D_Coexpr) {
        struct b_coexpr *ce = t->dword == D_Null ? current_coexpr() : coexp_of(*t);
        if (!have_queues(ce))
            return nullptr;
        if (t->dword == D_Null)
            return send ? &ce->outbox : &ce->inbox;
        *watch = ce;
        return send ? &ce->inbox : &ce->outbox;
    }
    err_msg(err, t);
    return nullptr;
}

/* x @> t: send without waiting; a full queue fails and stays as it was. */
int operator_snd(dptr argv)
{
    if (argv[2].dword == D_File)
        return socket_send(argv, false);
    struct b_coexpr *watch;
    dptr q = target_queue(&argv[2], true, 118, &watch);
    if (!q)
        return A_Resume;
    ListLock lock(hdr(q));
    if (q_full(q)) {
        signal_receivers(q);
        return A_Resume;
    }
    return send_to(q, &argv[1], &argv[0], lock);
}

/* x @>> t: send, waiting while the queue is full.  A thread that dies
   meanwhile gets the value anyway: it stays in its inbox, unread. */
int operator_sndbk(dptr argv)
{
    if (argv[2].dword == D_File)
        return socket_send(argv, true);
    struct b_coexpr *watch;
    dptr q = target_queue(&argv[2], true, 106, &watch);
    if (!q)
        return A_Resume;
    ListLock lock(hdr(q));
    wait_for_room(q, watch);
    return send_to(q, &argv[1], &argv[0], lock);
}

/* The size of a queue other threads may be changing. */
word locked_size(dptr q)
{
    ListLock lock(hdr(q));
    return hdr(q)->size;
}

/*
 * n <@ t: limits.  On a list a positive n is its capacity; on a
 * co-expression (or &null, the current one) a positive n limits its
 * outbox and a negative n its inbox.  The answer is the size of the
 * queue limited, or of the inbox for n = 0.
 */
static int set_limit(dptr argv)
{
    word n;
    if (!cnv_c_int(&argv[1], &n)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    dptr t = &argv[2];
    if (t->dword == D_List) {
        /* A list has one limit: a negative one would leave every sender
           waiting for room that never comes. */
        if (n < 0) {
            err_msg(205, &argv[1]);
            return A_Resume;
        }
        if (n != 0)
            set_queue_limit(t, n);
        MakeInt(locked_size(t), &argv[0]);
        return A_Continue;
    }
    if (t->dword != D_Null && t->dword != D_Coexpr) {
        err_msg(106, t);
        return A_Resume;
    }
    struct b_coexpr *ce = t->dword == D_Null ? current_coexpr() : coexp_of(*t);
    if (!have_queues(ce))
        return A_Resume;
    dptr q = n > 0 ? &ce->outbox : &ce->inbox;
    if (n != 0)
        set_queue_limit(q, n > 0 ? n : n == std::numeric_limits<word>::min() ? std::numeric_limits<word>::max() : -n);
    MakeInt(locked_size(q), &argv[0]);
    return A_Continue;
}

/* <@ t: receive without waiting; x not &null sets a limit instead. */
int operator_rcv(dptr argv)
{
    if (argv[1].dword != D_Null)
        return set_limit(argv);
    if (argv[2].dword == D_File)
        return file_receive(argv);
    struct b_coexpr *watch;
    dptr q = target_queue(&argv[2], false, 118, &watch);
    if (!q)
        return A_Resume;
    ListLock lock(hdr(q));
    return finish_receive(q, &argv[0], lock);
}

/*
 * x <<@ t: receive, waiting up to x milliseconds (&null or -1: without
 * limit, 0: not at all).  A thread watched through its outbox that ends
 * with nothing in it ends the wait: nothing more can come.
 */
int operator_rcvbk(dptr argv)
{
    word ms;
    if (!def_c_int(&argv[1], -1, &ms)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (argv[2].dword == D_File)
        return socket_receive_line(argv);
    struct b_coexpr *watch;
    dptr q = target_queue(&argv[2], false, 118, &watch);
    if (!q)
        return A_Resume;
    ListLock lock(hdr(q));
    await_element(q, watch, ms);
    return finish_receive(q, &argv[0], lock);
}

/* ----------------------------------------------------------- builtins */

/*
 * send(x, v, block, family): to a thread (x a co-expression, or &null for
 * the caller's own outbox) through thread_send, answering the queue's size
 * after the put; anything else is a datagram to the address x.
 */
int Zsend(dptr argv)
{
    word block;
    if (!def_c_int(&argv[3], 0, &block)) {
        err_msg(101, &argv[3]);
        return A_Resume;
    }
    if (argv[1].dword == D_Null || argv[1].dword == D_Coexpr) {
        struct threadstate *ts = get_curtstate();
        if (thread_send(&ts->k_current, argv[1].dword == D_Null ? nullptr : &argv[1], &argv[2], block != 0) !=
            A_Continue)
            return A_Resume;
        argv[0] = argv[2];
        return A_Continue;
    }
    if (!Qual(argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    if (!cnv_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    if (argv[4].dword != D_Null && !Qual(argv[4])) {
        err_msg(103, &argv[4]);
        return A_Resume;
    }
    return datagram_send(argv);
}

/*
 * receive(x, t): from a thread (x a co-expression, or &null for the
 * caller's own inbox) through thread_receive, waiting t milliseconds
 * (default 0, negative without limit); from a file, a datagram.
 */
int Zreceive(dptr argv)
{
    word ms;
    if (argv[1].dword == D_Null || argv[1].dword == D_Coexpr) {
        if (!def_c_int(&argv[2], 0, &ms)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        struct threadstate *ts = get_curtstate();
        return thread_receive(&ts->k_current, argv[1].dword == D_Null ? nullptr : &argv[1], &argv[0],
                              ms < 0 ? -1 : ms);
    }
    if (argv[1].dword != D_File) {
        err_msg(105, &argv[1]);
        return A_Resume;
    }
    if (!def_c_int(&argv[2], -1, &ms)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (!(file_of(&argv[1])->status & Fs_Socket)) {
        err_msg(175, &argv[1]);
        return A_Resume;
    }
    return datagram_receive(argv);
}
