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
    word cstate[10];           /* native context saved by the switch */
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

/* Process-wide list of every co-expression block, newest first (mutex 28
   once the program is concurrent); the collector sweeps it. */
extern struct b_coexpr *coexp_list;

#endif
