/*
 * The program and thread states: the process-wide records of the root
 * program and the main thread, their initialisation, the standard files and
 * the main co-expression of the root program.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/hash.h"
#include "runtime/lists.h"
#include "runtime/monitor.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/pstate.h"
#include "runtime/sys/signals.h"

struct progstate rootpstate;
struct threadstate roottstate;
/* Both point at the root records from the start, so that anything run
   before start-up has filled them (static constructors, unit tests) still
   finds a program and a thread. */
struct progstate *curpstate = &rootpstate;
struct threadstate *global_curtstate = &roottstate;
pthread_key_t tstate_key;
thread_local struct threadstate *tls_curtstate;
const char *prog_name;

descrip blank = {1, {.sptr = const_cast<char *>(" ")}};
descrip lcase = {26, {.sptr = const_cast<char *>("abcdefghijklmnopqrstuvwxyz")}};
descrip ucase = {26, {.sptr = const_cast<char *>("ABCDEFGHIJKLMNOPQRSTUVWXYZ")}};
descrip letr = {1, {.sptr = const_cast<char *>("r")}};
descrip rzerodesc = {D_Real, {.realval = 0.0}};

/* Status bits of the standard files (the file kinds own the full set). */
constexpr word Fs_Read = 1, Fs_Write = 2;

/*
 * Fill a program state with its initial values and install the plain
 * routines.  Fields that loading sets (code and table pointers, the icode
 * size, the standard files, the regions) are left alone: a loaded program's
 * record is filled in around this call.  Value fields the collector marks
 * get a valid value here even where loading overwrites them later.
 */
void init_program_state(struct progstate *p)
{
    clear_signal_handlers(p);

    p->pending_signal = 0;
    p->monitor = nullptr;
    p->eventmon = p->eventmask = p->valuemask = nulldesc;
    p->eventcode = p->eventval = p->eventsource = nulldesc;
    p->lastEventWin = p->k_window = p->k_pick = nulldesc;
    p->eventcount = zerodesc;
    p->k_error = zerodesc;
    p->k_x = p->k_y = p->k_row = p->k_col = p->k_interval = zerodesc;
    p->lastEvFWidth = p->lastEvLeading = p->lastEvAscent = 0;
    p->xmod_control = p->xmod_shift = p->xmod_meta = 0;
    p->current_line_ptr = nullptr;
    p->k_progname = emptystr;
    p->k_trace = zerodesc;
    p->k_main = nulldesc;
    std::atomic_ref<int32_t>(p->interrupt_flags).store(0);

    std::atomic_ref<word>(p->coexp_ser).exchange(2);
    std::atomic_ref<word>(p->list_ser).exchange(1);
    std::atomic_ref<word>(p->intern_list_ser).exchange(-1);
    std::atomic_ref<word>(p->pat_ser).exchange(1);
    std::atomic_ref<word>(p->set_ser).exchange(1);
    std::atomic_ref<word>(p->table_ser).exchange(1);

    struct routine_table &rt = p->rt;
    memset(&rt, 0, sizeof rt);
    /* Slot 23 (the matcher) is installed by its subsystem's start-up
       code as it is added; slot 34 never holds a routine.  Every routine
       that has an event twin starts as the plain one, as an empty event
       mask sets them. */
    rt.realarray_section = realarray_section_0;
    rt.intarray_section = intarray_section_0;
    set_event_mask(p, &nulldesc);
}

/*
 * Fill a thread state with its initial values.  `c`, the regions and the
 * list links are the creator's: a new thread's state is filled after its
 * co-expression is attached and before its heap exists.
 */
void init_threadstate(struct threadstate *ts)
{
    ts->tid = pthread_self();
    ts->pollctr = 0;
    ts->log_base = 0;
    ts->log_lnbase = 0;

    ts->curop_desc = nulldesc;
    ts->ret_temp = nulldesc;
    ts->op_args = nullptr;
    ts->op_nargs = 0;
    ts->stackbase = ts->stacklimit = nullptr;
    ts->glbl_argp = nullptr;
    ts->pat_cursor = 0;
    ts->field_work = nullptr;

    ts->maps2 = ts->maps3 = nulldesc;
    memset(ts->maptbl, 0, sizeof ts->maptbl);
    MakeInt(1, &ts->k_pos);
    ts->k_subject = emptystr;
    MakeInt(initial_random_seed(), &ts->k_random);
    ts->k_current = nulldesc;
    ts->k_errornumber = 0;
    ts->k_level = 0;
    ts->k_errortext = emptystr;
    ts->k_errorvalue = nulldesc;
    ts->have_errval = 0;
    ts->pend_errnum = 0;
    ts->pend_hasval = 0;
    ts->pend_errval = nulldesc;
    ts->k_errno = zerodesc;
    ts->mon_lineword = ts->mon_column = ts->mon_lastline = 0;
    ts->stringregion = ts->blockregion = nullptr;
    ts->stringtotal = ts->blocktotal = 0;
    memset(ts->ser_counter, 0, sizeof ts->ser_counter);
    memset(ts->ser_next, 0, sizeof ts->ser_next);
    memset(ts->ser_limit, 0, sizeof ts->ser_limit);
}

static void init_std_file(struct b_file *f, FILE *stream, word status, const char *name)
{
    f->title = T_File;
    f->fd.fp = stream;
    f->status = status;
    f->serial = 0;
    MakeStr(const_cast<char *>(name), word(strlen(name)), &f->fname);
}

/*
 * The standard files of the current program, the root thread's scanning
 * keywords and &random, &progname and the shared constants.  Runs once,
 * before the icode is opened.  This is the console build: the standard
 * streams are the real ones and never carry the console-window bit.
 */
void init_std_files()
{
    struct progstate *p = curpstate;
    init_threads();
    /* The pool numbers are handed out in this order; programs can tell. */
    p->K_errout.mutexid = get_mutex(&rmtx_attr);
    p->K_input.mutexid = get_mutex(&rmtx_attr);
    p->K_output.mutexid = get_mutex(&rmtx_attr);
    init_std_file(&p->K_errout, stderr, Fs_Write, "&errout");
    init_std_file(&p->K_input, stdin, Fs_Read, "&input");
    init_std_file(&p->K_output, stdout, Fs_Write, "&output");

    MakeInt(1, &roottstate.k_pos);
    MakeInt(initial_random_seed(), &roottstate.k_random);
    roottstate.k_subject = emptystr;
    if (prog_name)
        MakeStr(const_cast<char *>(prog_name), word(strlen(prog_name)), &p->k_progname);

    MakeStr(const_cast<char *>(" "), 1, &blank);
    emptystr.dword = 0;
    MakeStr(const_cast<char *>("abcdefghijklmnopqrstuvwxyz"), 26, &lcase);
    MakeStr(const_cast<char *>("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 26, &ucase);
    MakeStr(const_cast<char *>("r"), 1, &letr);
    MakeInt(0, &zerodesc);
    MakeInt(1, &onedesc);
    nulldesc.dword = D_Null;
    nulldesc.vword.integr = 0;
    MakeReal(0.0, &rzerodesc);
}

/*
 * The main co-expression of the root program: its block (of the main stack
 * size, with the interpreter stack right after the header), its activator
 * stack with itself as the only activator, its message queues and its
 * semaphore.  The regions must exist already: the queues are lists.
 */
struct b_coexpr *init_main_coexpr(word size)
{
    size_t bytes = std::max<size_t>(size_t(std::max<word>(size, 0)), sizeof(struct b_coexpr) + 16);
    struct b_coexpr *ce = static_cast<struct b_coexpr *>(malloc(bytes));
    if (!ce)
        fatalerr(303, nullptr);
    memset(ce, 0, sizeof *ce);
    ce->title = T_Coexpr;
    ce->size = 1;
    ce->id = 1;
    ce->freshblk = nulldesc;
    ce->cequeue = ce->inbox = ce->outbox = nulldesc;
    ce->program = &rootpstate;
    ce->es_stackbase = reinterpret_cast<word *>(ce + 1);
    ce->es_stacklimit =
        reinterpret_cast<word *>(reinterpret_cast<uintptr_t>(reinterpret_cast<char *>(ce) + bytes) & ~uintptr_t(7));
    ce->es_argp = reinterpret_cast<dptr>(ce->es_stackbase);
    rootpstate.mainhead = ce;
    roottstate.c = ce;
    roottstate.stackbase = ce->es_stackbase;
    roottstate.stacklimit = ce->es_stacklimit;

    ce->es_actstk = alcactstack();
    if (!ce->es_actstk)
        fatalerr(0, nullptr);
    ce->es_actstk->nactivators = 1;
    ce->es_actstk->arec[0].count = 1;
    ce->es_actstk->arec[0].activator = ce;

    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &rootpstate.k_main);
    roottstate.k_current = rootpstate.k_main;
    ce->status = Ts_Main | Ts_Attached | Ts_Active;
    std::atomic_ref<int>(NARthreads).exchange(1);
    if (init_coexp_queues(ce) != -7)
        fatalerr(307, nullptr);
    make_sem(ce);
    ce->thread = pthread_self();
    std::atomic_ref<int32_t>(ce->alive).store(1);
    roottstate.prev = roottstate.next = nullptr;
    ce->isProghead = 1;
    ce->tstate = &roottstate;
    return ce;
}
