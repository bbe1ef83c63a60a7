/*
 * Co-expressions: creation and refresh, the initial stack, activation and
 * the transfer of control between co-expressions, the activator stack, and
 * the release of what a co-expression holds when the collector frees it.
 *
 * A co-expression is an expression with its own interpreter stack, its own
 * registers (kept in its block) and its own native stack, so that it can be
 * left in the middle of its evaluation and entered again later.  A plain
 * block is laid out as
 *
 *   header | interpreter stack -> ... limit | guard | ... <- native stack
 *
 * The interpreter stack grows up from the header, the native stack down
 * from the end of the block.  The interpreter checks its own pushes against
 * the limit (error 301), and at each entry checks that its native frame has
 * not come within a cushion of the limit (error 308).  The guard page just
 * above the limit catches native code that overruns the cushion between two
 * entries of the interpreter: the process faults there instead of writing
 * over the interpreter stack.
 *
 * Transfers between co-expressions of one native thread are a register
 * switch (coswitch.cpp) and a few field updates; only the first activation
 * allocates (the activator stack).
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/gc.h"
#include "runtime/threads.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/lookup.h"
#include "runtime/msgqueue.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"

/* Monitoring events of this file. */

/* Stack alignment of the two stack boundaries of a block. */
constexpr uintptr_t StackAlign = 128;

static inline void coexp_desc(struct b_coexpr *ce, dptr d)
{
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), d);
}

size_t guard_page_bytes()
{
    static const size_t page = [] {
        long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? size_t(p) : size_t(4096);
    }();
    return page;
}

/* ------------------------------------------------------------ the stacks */

/*
 * Guard pages are given back before the block is freed (cleanup_coexp)
 * and before the process ends: the leak checker of the sanitizer build
 * reads every live heap block at exit, and a protected page in one of them
 * would fault there.
 */
static void release_guard(struct b_coexpr *ce)
{
    if (ce->cstate[Cs_Guard] == 0)
        return;
    mprotect(reinterpret_cast<void *>(ce->cstate[Cs_Guard]), guard_page_bytes(), PROT_READ | PROT_WRITE);
    ce->cstate[Cs_Guard] = 0;
}

static void release_all_guards()
{
    for (struct b_coexpr *ce = coexp_list; ce; ce = ce->nextstk)
        release_guard(ce);
}

/*
 * The boundaries of a plain block of `size` bytes: the interpreter stack
 * from the header to the limit (half of the room after the header), the
 * native stack from the block's last word down to the limit, and one
 * protected page at the limit when the native stack is large enough to
 * spare it.  A block that already has its guard keeps it (mprotect of the
 * same page again would be harmless, but the record is in the block).
 */
static void lay_out_stacks(struct b_coexpr *ce, word size)
{
    char *blk = reinterpret_cast<char *>(ce);
    word *base = reinterpret_cast<word *>(ce + 1);
    word room = size - word(sizeof(struct b_coexpr));
    char *limit = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(blk + room / 2) & ~(StackAlign - 1));
    char *top = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(blk + size - 8) & ~(StackAlign - 1));
    if (limit <= reinterpret_cast<char *>(base) || top <= limit)
        fatalerr(301, nullptr);
    ce->es_stackbase = base;
    ce->es_stacklimit = reinterpret_cast<word *>(limit);
    ce->es_argp = reinterpret_cast<dptr>(base);
    ce->cstate[Cs_Top] = reinterpret_cast<word>(top);

    if (ce->cstate[Cs_Guard] != 0)
        return;
    size_t page = guard_page_bytes();
    char *guard = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(limit) + page - 1) & ~(page - 1));
    if (top - (guard + page) < MinGuardedNativeStack)
        return;
    /* Without a guard (the system may refuse more mappings) the overflow
       check of the interpreter still holds; the guard only backs it up. */
    if (mprotect(guard, page, PROT_NONE) == 0) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            atexit(release_all_guards);
        }
        ce->cstate[Cs_Guard] = reinterpret_cast<word>(guard);
    }
}

/*
 * The initial interpreter stack, as if the creating procedure had just
 * been called inside the new co-expression: the procedure and its
 * arguments, a copy of its frame, its locals, and two &null descriptors
 * (the body's first instruction pops the value transmitted by the first
 * activation, which has nowhere to go).
 *
 * The copied frame is the outermost frame of the co-expression.  Every link
 * it held into the creator's stack is cleared: the collector and the
 * traceback stop at a frame without a caller, and a saved scanning
 * environment or pattern cache of the creator must not be swapped into or
 * resolved from the co-expression.
 */
void init_coexp_stack(struct b_coexpr *ce)
{
    struct b_refresh *rb = &BlkLoc(ce->freshblk)->refresh;
    word nlocals = rb->nlocals;
    word nargs1 = (rb->blksize - word(offsetof(b_refresh, elems))) / word(sizeof(descrip)) - nlocals;

    lay_out_stacks(ce, std::max<word>(stksize, sizeof(struct b_coexpr)));

    word *base = ce->es_stackbase;
    word need = 2 * nargs1 + ProcFrameWords + 2 * nlocals + 4;
    if (reinterpret_cast<char *>(ce->es_stacklimit) - reinterpret_cast<char *>(base + need) < StackCushion)
        fatalerr(301, nullptr);

    dptr d = reinterpret_cast<dptr>(base);
    for (word i = 0; i < nargs1; i++)
        d[i] = rb->elems[i];
    struct proc_frame *pf = reinterpret_cast<struct proc_frame *>(d + nargs1);
    std::memcpy(pf, rb->pfmkr, ProcFrameWords * sizeof(word));
    pf->pfp = nullptr;
    pf->efp = nullptr;
    pf->gfp = nullptr;
    pf->argp = nullptr;
    pf->scan_env = nullptr;
    pf->pattern_cache = nullptr;
    for (word j = 0; j < nlocals; j++)
        pf->locals[j] = rb->elems[nargs1 + j];
    dptr top = &pf->locals[nlocals];
    top[0] = nulldesc;
    top[1] = nulldesc;

    ce->pfp = pf;
    ce->efp = nullptr;
    ce->gfp = nullptr;
    ce->ilevel = 0;
    ce->ipc = reinterpret_cast<char *>(rb->ep);
    ce->fail_ipc = nullptr;
    ce->sp = reinterpret_cast<word *>(&top[1]) + 1;
    ce->tvalloc = nullptr;
    ce->tend = nullptr;
    ce->cstate[Cs_Sp] = 0;
}

/* ------------------------------------------------------------- creation */

/*
 * create e: a co-expression over copies of the current procedure's
 * arguments and locals, as they are now.  The room for the refresh block
 * (and a little more) is reserved first, so that making the two blocks does
 * not collect between them; the new block is tended anyway, since it is on
 * the co-expression list and a sweep would free it while nothing else
 * refers to it.
 */
int create_coexpr(char *entry, dptr result)
{
    struct threadstate *ts = get_curtstate();
    struct proc_frame *pf = ts->c->pfp;
    dptr argp = ts->glbl_argp;
    word n = pf ? pf->nargs : 0;
    word m = argp && argp->dword == D_Proc ? std::max<word>(BlkLoc(*argp)->proc.ndynam, 0) : 0;

    if (!reserve(Blocks, (n + 1 + m + 64) * word(sizeof(descrip)))) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    Tended<1> t;
    struct b_coexpr *ce = alccoexp(0, 0);
    if (!ce) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    coexp_desc(ce, &t[0]);
    struct b_refresh *rb = alcrefresh(entry, n + 1, m);
    if (!rb) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    ce = coexp_of(t[0]);
    MakeDesc(D_Refresh, reinterpret_cast<union block *>(rb), &ce->freshblk);

    if (pf) {
        std::memcpy(rb->pfmkr, pf, ProcFrameWords * sizeof(word));
        rb->pfmkr[1] = 0;
    }
    /* The words after the frame header belong to the first local on the
       stack; the block never traces them, so they hold nothing. */
    std::memcpy(&rb->pfmkr[ProcFrameWords], &nulldesc, sizeof(descrip));
    if (argp) {
        for (word i = 0; i <= n; i++)
            rb->elems[i] = argp[i];
        for (word j = 0; j < m; j++)
            rb->elems[n + 1 + j] = pf->locals[j];
    }

    init_coexp_stack(ce);
    *result = t[0];
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_Cocreate, result);
    return A_Continue;
}

/*
 * ^C: a new block sharing C's refresh block.  The allocator may collect:
 * C stays reachable through the tended descriptor.
 */
int refresh_coexpr(struct b_coexpr *ce, dptr result)
{
    Tended<2> t;
    coexp_desc(ce, &t[0]);
    struct b_coexpr *nce = alccoexp(0, 0);
    if (!nce) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    coexp_desc(nce, &t[1]);
    ce = coexp_of(t[0]);
    if (ce->freshblk.dword != D_Refresh) {
        err_msg(215, &t[0]);
        return A_Resume;
    }
    nce->freshblk = ce->freshblk;
    init_coexp_stack(nce);
    *result = t[1];
    return A_Continue;
}

/* --------------------------------------------------------- activator stack */

/*
 * Repeated activation by the same activator shares one entry, so a loop
 * that activates a co-expression a million times costs no memory here.
 * An activator of another program is not recorded: control goes back to
 * other programs through their monitor links instead.
 */
int push_activator(struct b_coexpr *ce, struct b_coexpr *a)
{
    if (a->program != ce->program)
        return Succeeded;
    struct activator_chunk *ap = ce->es_actstk;
    if (ap && ap->nactivators > 0 && ap->arec[ap->nactivators - 1].activator == a) {
        ap->arec[ap->nactivators - 1].count++;
        return Succeeded;
    }
    if (!ap || ap->nactivators == ActStkBlkEnts) {
        struct activator_chunk *nap = alcactstack();
        if (!nap)
            fatalerr(get_curtstate()->pend_errnum, nullptr);
        nap->older = ap;
        ce->es_actstk = ap = nap;
    }
    ap->arec[ap->nactivators].count = 1;
    ap->arec[ap->nactivators].activator = a;
    ap->nactivators++;
    return Succeeded;
}

struct b_coexpr *popact(struct b_coexpr *ce)
{
    struct activator_chunk *ap = ce->es_actstk;
    if (ap && ap->nactivators == 0) {
        ce->es_actstk = ap->older;
        std::free(ap);
        ap = ce->es_actstk;
    }
    if (ap && ap->nactivators > 0) {
        struct actstk_entry *e = &ap->arec[ap->nactivators - 1];
        struct b_coexpr *a = e->activator;
        if (--e->count == 0)
            ap->nactivators--;
        return a;
    }
    struct progstate *p = ce->program;
    if (p && p->monitor && p->monitor->mainhead)
        return p->monitor->mainhead;
    if (ce->status & Ts_Thread)
        cleanup_coexp(ce);
    syserr("empty activator stack\n");
}

/*
 * &source and friends.  A co-expression of another program answers the
 * activator that first entered it (the monitor side of the link); any other
 * the newest one.  Callers only ask of a co-expression that is running or
 * has run, which always has an activator; the &main of the co-expression's
 * program stands in should that ever not hold.
 */
struct b_coexpr *top_activator(struct b_coexpr *ce)
{
    struct activator_chunk *ap = ce->es_actstk;
    if (ce->program != curpstate) {
        while (ap && ap->older)
            ap = ap->older;
        if (ap && ap->nactivators > 0)
            return ap->arec[0].activator;
    } else {
        if (ap && ap->nactivators == 0)
            ap = ap->older;
        if (ap && ap->nactivators > 0)
            return ap->arec[ap->nactivators - 1].activator;
    }
    return ce->program && ce->program->mainhead ? ce->program->mainhead : rootpstate.mainhead;
}

/* ---------------------------------------------------------- activation */

/* x @ C, and C(...): 7 with the value C produced in *result, or 1 when C
   failed. */
int activate(dptr value, struct b_coexpr *ce, dptr result)
{
    if (ce == nullptr || (ce->status & (Ts_Thread | Ts_Active)) == (Ts_Thread | Ts_Active))
        return coexpr_message_exchange(value, ce, result);
    struct threadstate *ts = get_curtstate();
    int first = ce->es_actstk != nullptr;
    if (!first) {
        ce->es_actstk = alcactstack();
        if (!ce->es_actstk) {
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    push_activator(ce, coexp_of(ts->k_current));
    int kind = co_chng(ce, value, result, A_Coact, first);
    return kind == A_Cofail ? A_Resume : A_Continue;
}

/* ------------------------------------------------------------ transfer */

/*
 * Hand control to a co-expression whose context is parked on another native
 * thread, and park this one until some transfer wakes it.  The wait is
 * outside the running count, so a collection does not wait for it.  A
 * thread whose co-expression was ended while it slept (the collector posts
 * the semaphore of a co-expression it releases, then joins its thread)
 * goes at once, without counting itself in again: the collector that woke
 * it holds the world and waits for it.
 */
void sem_handoff(struct b_coexpr *current, struct b_coexpr *target)
{
    if (!target->semp || sem_post(target->semp) != 0)
        syserr("invalid semaphore");
    if (!current->semp)
        syserr("invalid semaphore");
    leave_running();
    sem_wait_retry(current->semp);
    if (std::atomic_ref<int32_t>(current->alive).load() < 0)
        exit_native_thread();
    enter_running();
}

/*
 * Monitoring of a transfer: the target becomes the event value, and the
 * monitor learns which co-expression of ours sent the event.
 */
static void report_transfer(struct b_coexpr *target, int kind)
{
    struct progstate *p = curpstate;
    int code = kind == A_Coact ? E_Coact : kind == A_Coret ? E_Coret : E_Cofail;
    descrip d;
    coexp_desc(target, &d);
    report_event(code, &d);
    if (p->eventmask.dword != D_Null && p->monitor && target->program == p)
        p->monitor->eventsource = d;
}

/*
 * Transfer control to `target`, transmitting *value (null: no value, as
 * for failure), and answer how this co-expression is entered again.  The
 * value goes where the target asked for its next value when it last left;
 * `result` is where this co-expression wants its own.
 */
int co_chng(struct b_coexpr *ncp, dptr valloc, dptr rsltloc, int swtch_typ, int first)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *ccp = coexp_of(ts->k_current);
    bool plain_kind = swtch_typ == A_Coact || swtch_typ == A_Coret || swtch_typ == A_Cofail;

    if (plain_kind && curpstate->eventmask.dword != D_Null)
        report_transfer(ncp, swtch_typ);

    /* The target goes on at the current &level.  One that will run on this
       thread's state has it already; only a context parked on another
       native thread is given it, and a thread state that some other thread
       runs on is never written from here. */
    if (plain_kind && !(ncp->status & Ts_Active) && ncp->program == ccp->program) {
        if (!ncp->tstate)
            ncp->slevel = ts->k_level;
        else if (ncp->status & Ts_Attached)
            ncp->tstate->k_level = ts->k_level;
    }

    /* A variable into the stack being left would name a cell that changes
       while the target holds it; the target gets its value. */
    if (valloc && !Qual(*valloc) && (valloc->dword & F_Variable))
        retderef(valloc, ccp->es_stackbase, ccp->sp + 1);

    /* Activating oneself moves nothing: the value is the answer. */
    if (ncp == ccp) {
        if (valloc && rsltloc && rsltloc != valloc)
            *rsltloc = *valloc;
        if (curpstate->k_trace.vword.integr != 0 && swtch_typ != A_MTEvent)
            trace_coexp_transfer(ccp, ncp, swtch_typ, valloc);
        ccp->coexp_act = swtch_typ == A_MTEvent ? A_Coact : swtch_typ;
        return ccp->coexp_act;
    }

    /*
     * A thread that returns or fails has ended.  Its result goes to its own
     * outbox, where whoever wants it receives it, whether or not the one
     * it would return to is running: that one's context belongs to another
     * native thread, and a store into its result slot would write into a
     * stack that thread may be using.
     */
    if ((ccp->status & Ts_Thread) && (swtch_typ == A_Coret || swtch_typ == A_Cofail)) {
        if (valloc)
            coexpr_outbox_put(ccp, valloc);
        cleanup_coexp(ccp);
    }
    if (valloc && (ccp->status & Ts_Active) && (ncp->status & Ts_Active)) {
        /* Both run on native threads of their own: the value travels
           through this one's outbox and no control changes hands. */
        coexpr_outbox_put(ccp, valloc);
        return A_Continue;
    }
    if (valloc && ncp->tvalloc)
        *ncp->tvalloc = *valloc;
    ncp->tvalloc = nullptr;
    ccp->tvalloc = rsltloc;

    if (curpstate->k_trace.vword.integr != 0 && swtch_typ != A_MTEvent)
        trace_coexp_transfer(ccp, ncp, swtch_typ, valloc);

    ccp->es_argp = ts->glbl_argp;
    struct threadstate *nts = ts;
    if (ncp->program != ccp->program) {
        program_switch_clock(ccp->program, ncp->program);
        curpstate = ncp->program;
        if (ncp->tstate) {
            nts = ncp->tstate;
            if (global_curtstate)
                global_curtstate = nts;
            else
                tls_curtstate = nts;
        }
        if (!(ncp->status & Ts_Attached)) {
            nts->c = ncp;
            coexp_desc(ncp, &nts->k_current);
            nts->glbl_argp = ncp->es_argp;
        }
    } else if (!(ncp->status & Ts_Attached)) {
        ts->c = ncp;
        ncp->tstate = ts;
        coexp_desc(ncp, &ts->k_current);
        ts->glbl_argp = ncp->es_argp;
    }
    nts->stackbase = ncp->es_stackbase;
    nts->stacklimit = ncp->es_stacklimit;

    ncp->status |= Ts_Active;
    ncp->coexp_act = swtch_typ == A_MTEvent ? A_Coact : swtch_typ;
    ccp->status &= ~Ts_Active;

    if (ncp->status & Ts_Attached) {
        sem_handoff(ccp, ncp);
    } else {
        ncp->status |= Ts_Attached;
        ccp->status &= ~Ts_Attached;
        /* A context that has run is never started afresh, whatever the
           caller concluded from the activator stack: a loaded program's
           &main loses its last activator chunk every time it fails into
           its monitor, and is activated again after that. */
        coexpr_switch(ccp, ncp, ncp->cstate[Cs_Sp] != 0 ? 1 : first);
    }
    return coexp_of(get_curtstate()->k_current)->coexp_act;
}

/* The body of a fresh co-expression: the interpreter at the body's entry. */
int new_context()
{
    return interp_slot(0, nullptr);
}

/* --------------------------------------------------------------- release */

/*
 * Release what a co-expression holds besides its block: its guard page,
 * its native thread, its semaphore and its thread state.  Called by the
 * collector's sweep for every unreachable block just before freeing it,
 * and on the co-expression a native thread is running to end that thread
 * (in which case it does not return).
 *
 * The native thread is told apart by identity, not by co-expression: a
 * thread made by spawn may be running a plain co-expression it activated,
 * and ending that one ends the whole thread, counted out like any other
 * end of a thread, or the count of running threads would keep it for good.
 */
void cleanup_coexp(struct b_coexpr *ce)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *own = native_thread_block();
    release_guard(ce);
    std::atomic_ref<int32_t> alive(ce->alive);

    if ((ce->status & Ts_Thread) && alive.load() == 1 && own == ce)
        end_native_thread(ce, true);
    if (ts && ce == ts->c) {
        alive.store(-1);
        ce->joinable = 0;
        if (own)
            end_native_thread(own, true);
        if (ce->semp) {
            sem_destroy(ce->semp);
            ce->semp = nullptr;
        }
        pthread_exit(nullptr);
    }
    if (ts && ts->c && ce->id == 1 && ts->c->id == 1)
        return;

    /* The block is going: a native thread of its own that is parked wakes,
       sees the status and leaves; one that has ended is only joined. */
    alive.store(-1);
    bool joined = false;
    if (ce->joinable) {
        ce->joinable = 0;
        if (ce->semp)
            sem_post(ce->semp);
        leave_running();
        int rc = pthread_join(ce->thread, nullptr);
        enter_running();
        if (rc != 0)
            handle_thread_error(rc, 12, nullptr);
        alive.store(-2);
        joined = true;
    }
    if (ce->semp) {
        sem_destroy(ce->semp);
        ce->semp = nullptr;
    }
    release_switch_state(ce);

    struct threadstate *tts = ce->tstate;
    struct progstate *p = ce->program ? ce->program : curpstate;
    if (tts) {
        if (ce->status & Ts_Thread) {
            release_thread_state(tts, p);
            for (struct b_coexpr *o = coexp_list; o; o = o->nextstk)
                if (o->tstate == tts)
                    o->tstate = nullptr;
            std::free(tts);
        } else if (joined) {
            bool listed = tts->prev != nullptr;
            if (ce->status & Ts_Native)
                release_thread_state(tts, p);
            if (listed && !(tts->c && tts->c->isProghead))
                std::free(tts);
        } else if (tts->c == ce) {
            tts->c = nullptr;
        }
    }
    ce->tstate = nullptr;
}
