/*
 * The two records that carry all mutable state of the virtual machine apart
 * from the heap: the program state (`progstate`, one per loaded program) and
 * the thread state (`threadstate`, one per native thread), with the routine
 * table through which everything reaches the operations that a monitoring
 * program may intercept.
 *
 * Nothing calls an allocator, a conversion, `deref`, `reserve` or the
 * interpreter directly: every call goes through `curpstate`'s slot, so that
 * installing an event-reporting twin in a monitored program is one store and
 * an unmonitored program pays only the indirect call.
 */
#ifndef VEQENT_RUNTIME_PSTATE_H
#define VEQENT_RUNTIME_PSTATE_H

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include "runtime/value.h"

struct region;
struct b_coexpr;
struct ipc_fname;
struct ipc_line;
struct dynrec_node;

constexpr int NSignals = 41; /* handler slots, one per signal number */

/*
 * The routine table.  The member names are the operation names; the plain
 * routine of each is the name with "_0", its event-reporting twin "_1".
 * The signatures are fixed here: a routine installed in a slot must have
 * exactly this type.
 */
struct routine_table {
    int (*realarray_section)(dptr l, dptr result, word i, word j);   /* 1 */
    int (*intarray_section)(dptr l, dptr result, word i, word j);    /* 2 */
    int (*copy_list)(dptr l, dptr result, word i, word j);           /* 3 */
    int (*copy_set)(dptr s, dptr result, word n);                    /* 4 */
    int (*copy_table)(dptr t, dptr result, word n);                  /* 5 */
    void (*alloc_hook)(word n);                                      /* 6 */
    int (*interp)(int fsig, dptr cargp);                             /* 7 */
    int (*cnv_cset)(dptr s, dptr d);                                 /* 8 */
    int (*cnv_int)(dptr s, dptr d);                                  /* 9 */
    int (*cnv_real)(dptr s, dptr d);                                 /* 10 */
    int (*cnv_str)(dptr s, dptr d);                                  /* 11 */
    int (*cnv_tcset)(struct b_cset *cbuf, dptr s, dptr d);           /* 12 */
    int (*cnv_tstr)(char *sbuf, dptr s, dptr d);                     /* 13 */
    void (*deref)(dptr s, dptr d);                                   /* 14 */
    struct b_bignum *(*alclargeint)(word ndigits);                   /* 15 */
    struct b_cset *(*alccset)();                                     /* 16 */
    struct b_file *(*alcfile)(void *handle, word status, dptr name); /* 17 */
    union block *(*alchash)(int tcode);                              /* 18 */
    struct b_slots *(*alchashblock)(word nslots);                    /* 19 */
    struct b_pattern *(*alcpattern)(word stck_size);                 /* 20 */
    struct b_pelem *(*alcpatternelem)(word pcode, word extra);       /* 21 */
    int (*cnv_pattern)(dptr s, dptr d);                              /* 22 */
    int (*pattern_match)(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                         int *stop, int pos, int anchored);                 /* 23 */
    struct b_list *(*alclist_uninit)(word size, word nslots);               /* 24 */
    struct b_list *(*alclist)(word size, word nslots);                      /* 25 */
    struct b_lelem *(*alclstb)(word nslots, word first, word nused);        /* 26 */
    struct b_record *(*alcrecd)(word nfields, union block *recptr);         /* 27 */
    struct b_refresh *(*alcrefresh)(char *entry, word nargs, word nlocals); /* 28 */
    struct b_selem *(*alcsetelem)(dptr member, uword hn);                   /* 29 */
    char *(*alcstr)(const char *s, word slen);                              /* 30 */
    struct b_tvsubs *(*alcsubstrtv)(word len, word pos, dptr var);          /* 31 */
    struct b_telem *(*alctableelem)();                                      /* 32 */
    struct b_tvtbl *(*alctabletv)(dptr tbl, dptr key, uword hn);            /* 33 */
    void *unused34;                                                         /* 34 */
    void (*alloc_hook2)(union block *b);                                    /* 35 */
    char *(*reserve)(int kind, word n);                                     /* 36 */
};
static_assert(sizeof(routine_table) == 36 * sizeof(void *));

/*
 * The program state.  Field order is the record's order; the comments give
 * the initial value where it is not obvious.  Serial counters and the
 * interruption flags are changed only atomically (std::atomic_ref), because
 * every thread of the program shares them.
 */
struct progstate {
    word icodesize;            /* only for programs loaded by load */
    struct progstate *monitor; /* the program that loaded this one; null for the root */
    struct progstate *next;    /* next loaded program (list starts at rootpstate) */
    descrip eventmon;          /* &main of the monitor */
    descrip eventmask;         /* cset of wanted codes; &null: not monitored */
    descrip eventcount;        /* integer */
    descrip valuemask;         /* table, or &null */
    descrip eventcode;         /* &eventcode */
    descrip eventval;          /* &eventvalue */
    descrip eventsource;       /* &eventsource */
    descrip sighandlers[NSignals];
    int32_t sigstate_a[NSignals]; /* kept by the signal machinery */
    int32_t sigstate_b[NSignals];
    int32_t pending_signal;    /* signal whose monitoring event is pending */
    int32_t interrupt_flags;   /* 1 signal event, 2 monitored interpreter, 4 handlers pending */
    descrip k_error;           /* &error */
    descrip k_progname;        /* &progname */
    descrip k_trace;           /* &trace */
    struct b_coexpr *mainhead; /* the &main block */
    char *code_base;           /* first byte of the code */
    char *ecode;               /* end of the code = start of the records */
    word *records;             /* the record count, then the constructors */
    int32_t *ftabp;            /* field table, 4-byte view */
    int16_t ftabwidth;         /* field-table entry width: 1, 2 or 4 */
    int16_t foffwidth;         /* row-index entry width: 1, 2 or 4 */
    unsigned char *ftabcp;     /* field table, 1-byte view */
    unsigned char *focp;       /* row index, 1-byte view */
    int16_t *ftabsp;           /* field table, 2-byte view */
    int16_t *fosp;             /* row index, 2-byte view */
    int32_t *fo;               /* row index, 4-byte view */
    char *bm;                  /* record/field presence bitmap */
    dptr fnames, efnames;      /* field names */
    dptr globals, eglobals;    /* globals (global 0 is main) */
    dptr gnames, egnames;      /* global names */
    dptr statics, estatics;    /* statics */
    int32_t n_globals, n_statics;
    char *string_space;                         /* names and string constants */
    struct ipc_fname *filenms, *efilenms;       /* file-name table */
    struct ipc_line *ilines, *elines;           /* line table; elines ends the icode image */
    struct ipc_line *current_line_ptr;          /* the monitored interpreter's line cursor */
    descrip k_x, k_y, k_row, k_col, k_interval; /* integer 0 */
    descrip lastEventWin;                       /* &null */
    int32_t lastEvFWidth, lastEvLeading, lastEvAscent;
    word xmod_control, xmod_shift, xmod_meta;
    descrip k_window;                   /* &window */
    descrip k_pick;                     /* &pick list */
    word coexp_ser;                     /* 2: &main is 1 */
    word list_ser;                      /* 1 */
    word intern_list_ser;               /* -1, counting down */
    word pat_ser;                       /* 1 */
    word set_ser;                       /* 1 */
    word table_ser;                     /* 1 */
    word start_time;                    /* elapsed ms at start: base of &time */
    word last_start_time;               /* elapsed ms when last entered through mt_activate */
    word mutexid_stringtotal;           /* 34 for the root program */
    word mutexid_blocktotal;            /* 35 for the root program */
    struct region *Public_stringregion; /* regions no thread allocates from */
    struct region *Public_blockregion;
    struct region *stringregion; /* entry to the program's string region list */
    struct region *blockregion;  /* entry to the program's block region list */
    word stringtotal;            /* bytes allocated by threads that have ended */
    word blocktotal;
    word colltot, collstat, collstr, collblk; /* collections: total, type 1, 2, 3 */
    descrip k_main;                           /* &main */
    struct b_file K_errout;                   /* the blocks behind &errout, &input, &output */
    struct b_file K_input;
    struct b_file K_output;
    int32_t dynrec_capacity;      /* 16 */
    struct dynrec_node **dynrecs; /* constructor cache indexed by field count */
    struct routine_table rt;      /* the 36 slots */
    struct threadstate *tstate;   /* the program's first thread state */
};
typedef struct progstate pstate;

/*
 * The thread state.  Touched only by its own thread, except by the collector
 * and &allocated, which walk every thread state while the others are stopped.
 * Every routine that needs it fetches it once with get_curtstate() and keeps
 * it in a local.
 */
constexpr int NSerialBatches = 8;
constexpr int CallFromCWords = 164;

struct threadstate {
    struct b_coexpr *c; /* current co-expression: registers, tend chain */
    pthread_t tid;      /* the native thread that owns the record */
    int32_t pollctr;    /* window-poll countdown */
    double log_base;    /* last base of two-argument log, and ln of it */
    double log_lnbase;
    descrip maps2, maps3; /* last 2nd and 3rd arguments of map */
    char maptbl[256];     /* translation table built from them */
    word *cfc_ipc;        /* start of the call-from-C code */
    word cfc_code[CallFromCWords];
    descrip curop_desc; /* tended temporary of the interpreter */
    dptr op_args;       /* argument block of the operation being called */
    word op_nargs;
    word *stackbase, *stacklimit; /* interpreter stack of the current co-expression */
    dptr glbl_argp;               /* argument pointer of the current procedure */
    descrip k_pos;                /* &pos */
    descrip k_subject;            /* &subject */
    descrip k_random;             /* &random */
    int32_t pat_cursor;           /* work field of the pattern matcher */
    void *field_work;             /* work field of the field reference */
    descrip k_current;            /* &current */
    int32_t k_errornumber;        /* &errornumber; 0 = none */
    int32_t k_level;              /* &level */
    descrip k_errortext;          /* &errortext */
    descrip k_errorvalue;         /* &errorvalue */
    int32_t have_errval;          /* 1 when &errorvalue holds a value */
    /* The pending error: number and flag are adjacent and 8-aligned so that
       a routine can leave a value-less error with one 64-bit store. */
    alignas(8) int32_t pend_errnum;
    int32_t pend_hasval;
    descrip pend_errval;
    descrip k_errno;                             /* &errno */
    word mon_lineword, mon_column, mon_lastline; /* monitored interpreter's work */
    descrip ret_temp;                            /* value being returned by eret, tended */
    struct region *stringregion;                 /* current string region of this thread */
    struct region *blockregion;                  /* current block region */
    word stringtotal;                            /* bytes of strings allocated by this thread */
    word blocktotal;                             /* bytes of blocks allocated */
    word *ser_counter[NSerialBatches];           /* program counter whose batch the slot holds */
    word ser_next[NSerialBatches];
    word ser_limit[NSerialBatches];
    struct threadstate *prev, *next; /* process-wide list of thread states */
};
static_assert(offsetof(threadstate, pend_errnum) % 8 == 0);

/* Process-wide state. */
extern struct progstate *curpstate;          /* the program whose code is running */
extern struct progstate rootpstate;          /* the program named on the command line */
extern struct threadstate roottstate;        /* the main thread; head of the thread-state list */
extern struct threadstate *global_curtstate; /* non-null exactly while not concurrent */
extern pthread_key_t tstate_key;

/* The first value of &random of a new thread state (randseed.cpp). */
word initial_random_seed();
extern thread_local struct threadstate *tls_curtstate;
extern const char *prog_name; /* the icode name exactly as on the command line */

/*
 * The current thread state: one load and one test while the program is
 * single-threaded; the thread-local variable only once it is concurrent.
 */
inline struct threadstate *get_curtstate()
{
    struct threadstate *ts = global_curtstate;
    return ts ? ts : tls_curtstate;
}

/* Shared constant strings completed by init_std_files (value.h has the rest). */
extern descrip blank, lcase, ucase, letr, rzerodesc;

void init_program_state(struct progstate *p);
void init_threadstate(struct threadstate *ts);
void init_std_files();

/* The root program's &main: a block of `size` bytes that becomes
   rootpstate's &main and roottstate's current co-expression, with its
   activator stack, queues and semaphore.  Needs the regions (initalloc). */
struct b_coexpr *init_main_coexpr(word size);

#endif
