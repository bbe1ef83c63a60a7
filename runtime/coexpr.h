/*
 * The co-expression block `b_coexpr`: the object of a co-expression and of a
 * thread, and the home of the interpreter's registers.
 *
 * Co-expression blocks live in the C heap, never in a region: the collector
 * marks them through their title and frees the unreachable ones in its sweep.
 * Everything after the header belongs to the co-expression (its interpreter
 * stack growing up from the header, its native stack growing down from the
 * end); the &main block of a program loaded at run time carries that
 * program's state and first thread state right after the header instead.
 *
 * The collector reads `tend`, the registers, the refresh descriptor, the three
 * queues and the hand-over slot of every reachable block, so a block is never
 * handed out before all of these hold something it can trace.
 */
#ifndef VEQENT_RUNTIME_COEXPR_H
#define VEQENT_RUNTIME_COEXPR_H

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include "runtime/value.h"

struct progstate;
struct threadstate;
struct proc_frame;
struct expr_frame;
struct gen_frame;
struct activator_chunk;

/* Bits of `status`. */
constexpr word Ts_Main = 1;      /* a program's main co-expression */
constexpr word Ts_Thread = 2;    /* made a thread by spawn */
constexpr word Ts_Attached = 4;  /* its context is live on a native thread */
constexpr word Ts_Active = 8;    /* a native thread is running it now */
constexpr word Ts_Native = 16;   /* a native thread was created for it */

/* How a co-expression was last entered (`coexp_act`). */
constexpr int A_Coact = 8;       /* activated */
constexpr int A_Coret = 9;       /* returned to */
constexpr int A_Cofail = 10;     /* failed to */
constexpr int A_MTEvent = 11;    /* entered from another loaded program */

struct b_coexpr {
    word title;                /* T_Coexpr, except while the collector marks it */
    word size;                 /* results produced so far */
    word id;                   /* serial; 1 for a program's &main */
    word status;               /* Ts_ bits */
    word islocked;             /* lock flag; co-expressions never get a mutex */
    word mutexid;              /* unused for co-expressions */
    dptr handdata;             /* hand-over slot: a descriptor the collector marks when set */
    descrip cequeue;           /* control queue; a list here means the queues exist */
    descrip inbox;             /* values sent to this co-expression */
    descrip outbox;            /* values it sends back (a thread's results) */
    word ini_blksize;          /* block region size of a thread made for it */
    word ini_ssize;            /* string region size of that thread */
    word count;                /* read by istate as "count"; set by nothing here */
    struct b_coexpr *nextstk;  /* next block on coexp_list */
    struct tend_desc *tend;    /* tended descriptors of native code running in it */
    dptr es_argp;              /* saved argument pointer while not running */
    dptr tvalloc;              /* where a transferred value is stored; null when none awaited */
    descrip freshblk;          /* refresh block (type 17); &null for a &main */
    struct activator_chunk *es_actstk; /* newest activator-stack chunk; null until first activation */
    int32_t coexp_act;         /* resume kind: A_Coact, A_Coret or A_Cofail */
    int32_t pad_act;
    /* Interpreter registers, stored here whenever control can leave the loop,
       so that the collector and the traceback always see current values. */
    struct proc_frame *pfp;
    struct expr_frame *efp;
    struct gen_frame *gfp;
    char *ipc;                 /* byte address: opcodes are 32-bit, operands 64-bit */
    char *fail_ipc;
    word ilevel;
    word *sp;                  /* last word pushed */
    word *es_stackbase;
    word *es_stacklimit;
    word current_op;
    struct progstate *program; /* the program the co-expression belongs to */
    pthread_t thread;          /* its native thread (&main: the main thread) */
    sem_t sema;                /* semaphore storage, initial value 0 */
    sem_t *semp;               /* &sema; null once destroyed */
    int32_t alive;             /* thread status: 0 none, 1 running, -8 ending, -1 ended, -2 joined (atomic) */
    int32_t slevel;            /* &level handed to a thread made for it */
    int32_t joinable;          /* 1 while a created native thread is not joined */
    int32_t pad_join;
    struct threadstate *tstate; /* thread state it runs on; null until it first runs */
    int32_t isProghead;        /* 1: a &main whose thread state belongs to a program state */
    int32_t pad_prog;
    word cstate[10];           /* native context: see the Cs_ indexes below */
};
static_assert(offsetof(b_coexpr, cequeue) == 56 && offsetof(b_coexpr, ini_blksize) == 104);
static_assert(offsetof(b_coexpr, tend) == 136 && offsetof(b_coexpr, freshblk) == 160);
static_assert(offsetof(b_coexpr, pfp) == 192 && offsetof(b_coexpr, sp) == 240);
static_assert(offsetof(b_coexpr, current_op) == 264 && offsetof(b_coexpr, program) == 272);
static_assert(sizeof(b_coexpr) % 8 == 0, "the interpreter stack starts right after the header");

/* One chunk of a co-expression's activator stack; repeated activation by the
   same activator shares an entry and raises its count. */
constexpr int ActStkBlkEnts = 25;
struct actstk_entry {
    word count;
    struct b_coexpr *activator;
};
struct activator_chunk {
    int32_t nactivators;             /* entries in use */
    struct activator_chunk *older;   /* previous (older) chunk, or null */
    struct actstk_entry arec[ActStkBlkEnts];
};

/*
 * The native context `cstate`.  Words 0 to 6 are what the switch saves and
 * loads: the stack pointer, the frame pointer and the other registers the
 * calling convention makes callee-saved (rbx, r12 to r15).  A saved stack
 * pointer of 0 means the context has never run.  The remaining words
 * describe the block's own native stack, set once when its stacks are laid
 * out: its top (where a fresh context starts) and the guard page at its
 * limit.  Blocks whose context runs on a native thread's own stack (the
 * &main blocks) have 0 there.  The last word belongs to the switch itself
 * (the thread sanitizer's fiber of the context, in that build).
 */
enum {
    Cs_Sp = 0, Cs_Fp = 1,            /* 2..6: rbx, r12, r13, r14, r15 */
    Cs_SavedWords = 7,
    Cs_Top = 7,                      /* initial stack pointer of a fresh context */
    Cs_Guard = 8,                    /* address of the guard page, 0 when none */
    Cs_Spare = 9,                    /* kept by the switch (coswitch.cpp) */
};

/* Process-wide list of every co-expression block, newest first (mutex 28
   once the program is concurrent); the collector sweeps it. */
extern struct b_coexpr *coexp_list;

/*
 * Co-expression operations besides gc.h's cleanup_coexp (which also gives
 * back the guard page of the block).  The interpreter and the invocation
 * call the first five.
 */

/* Create a co-expression on the code at entry: 7, or 1 after the error. */
int create_coexpr(char *entry, dptr result);
/* @: transmit value to ce and run it: 7, or 1 on failure. */
int activate(dptr value, struct b_coexpr *ce, dptr result);
int co_chng(struct b_coexpr *target, dptr value, dptr result, int kind, int first);
struct b_coexpr *popact(struct b_coexpr *ce);
struct b_coexpr *top_activator(struct b_coexpr *ce);

/* The co-expression block of a co-expression descriptor. */
static inline struct b_coexpr *coexp_of(const descrip &d)
{
    return reinterpret_cast<struct b_coexpr *>(BlkLoc(d));
}

/* Lay out the two stacks of a plain block and build the initial
   interpreter stack from its refresh block (creation and ^C). */
void init_coexp_stack(struct b_coexpr *ce);

/* ^x of a co-expression: a new block over the same refresh block, its
   expression started afresh.  7, or 1 after raising the error (215 for a
   &main, which has no refresh block; the allocator's error). */
int refresh_coexpr(struct b_coexpr *ce, dptr result);

/* Activator stack: record a as an activator of ce (-7); take the newest
   activator off (popact); look at the newest (top_activator). */
int push_activator(struct b_coexpr *ce, struct b_coexpr *a);

/* Start the interpreter on a fresh context; answers only if it returns,
   which is a system error for the caller. */
int new_context();

/* Wake the native thread parked in target and park the current one. */
void sem_handoff(struct b_coexpr *current, struct b_coexpr *target);

/*
 * The machine-level switch (coswitch.cpp): store the current native context
 * in old_cs and continue in new_cs.  first 0: new_cs has never run, start a
 * fresh context on the stack whose top is new_cs[Cs_Top].  Returns when
 * some later switch loads old_cs again.
 */
extern "C" void coswitch(word *old_cs, word *new_cs, int first);

/* coswitch between two blocks, with the bookkeeping the address sanitizer
   needs when it is built in. */
void coexpr_switch(struct b_coexpr *from, struct b_coexpr *to, int first);

/* Leave the running context for good for `to`, which has run before (a
   native thread's start context); never returns. */
[[noreturn]] void coexpr_switch_last(struct b_coexpr *to);

/* Give back what switching kept for a block (the thread sanitizer's fiber);
   before the block is freed. */
void release_switch_state(struct b_coexpr *ce);

/* Bytes of the guard page at the limit of a native stack (one page). */
size_t guard_page_bytes();

/*
 * x @ &null, and activation of a thread that runs on another native thread:
 * values travel through message queues instead of a transfer of control
 * (msgqueue.cpp).
 */
int coexpr_message_exchange(dptr value, struct b_coexpr *ce, dptr result);

/* Smallest native stack a plain co-expression gets a guard page for; below
   it the whole area would be the cushion of the overflow check anyway. */
constexpr word MinGuardedNativeStack = 64 * 1024;

#endif
