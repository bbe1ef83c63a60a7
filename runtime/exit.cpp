/*
 * Termination and the fatal paths.  Every end of a run comes through
 * c_exit, so that the monitor hears of it, other threads are stopped before
 * anything is released, and the termination dump sees the program as it
 * was.
 */
#include <cstdio>
#include <cstdlib>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"
#include "runtime/hooks.h"

int term_error_flag = 0;
int startup_error_flag = 0;
int started_flag = 0;
int abort_flag = 0;
descrip k_dump = {D_Integer, {.integr = 0}};

/*
 * The console build's exit.  A loaded program that ends normally hands
 * control back to its monitor and does not end the process; once any
 * run-time error was raised (even one &error converted) that is no longer
 * safe, and the process ends.
 */
void c_exit(int status)
{
    struct progstate *p = curpstate;
    struct threadstate *ts = get_curtstate();

    if (p != nullptr && p->eventmask.dword != D_Null)
        report_event_int(E_Exit, status);
    if (p != nullptr && p->monitor != nullptr && term_error_flag == 0)
        return_to_monitor();

    if (!startup_error_flag)
        thread_control(4);

    if (IntVal(k_dump) != 0 && started_flag && ts != nullptr && ts->c != nullptr) {
        fputs("\nTermination dump:\n\n", stderr);
        fflush(stderr);
        fprintf(stderr, "co-expression #%lld(%lld)\n", (long long)ts->c->id, (long long)ts->c->size);
        fflush(stderr);
        if (native_frames(ts->c))
            display_native_vars(ts->c, ts->k_level, stderr);
        else
            display_vars(ts->c->pfp, ts->glbl_argp, ts->k_level, stderr);
        fflush(stderr);
    }

    vq_hooks.close_odbc_connections();
    if (p != nullptr)
        free_dynrecords(p);
    /* The console window waits for the user before any window goes. */
    vq_hooks.console_exit(status);
    /* Windows still open go in order, before the streams' last flush. */
    vq_hooks.close_windows();
    vq_hooks.remove_temp_files();
    exit(finish_std_files(status));
}

void startup_error(const char *file, const char *message)
{
    if (file != nullptr)
        fprintf(stderr, "error in startup code\n%s: %s\n", file, message);
    else
        fprintf(stderr, "error in startup code\n%s\n", message);
    fflush(stderr);
    startup_error_flag = 1;
    if (abort_flag)
        abort();
    c_exit(1);
}

void syserr(const char *message)
{
    struct threadstate *ts = get_curtstate();
    fputs("System error", stderr);
    if (ts != nullptr && ts->c != nullptr && ts->c->pfp != nullptr)
        fprintf(stderr, " at line %lld in %s", (long long)ipc_line(ts->c->ipc), ipc_file_name(ts->c->ipc));
    else
        fputs(" in startup code", stderr);
    fprintf(stderr, "\n%s\n", message);
    fflush(stderr);
    if (abort_flag)
        abort();
    c_exit(1);
}

/* &error is cleared first so that err_msg always reports. */
void fatalerr(int n, dptr v)
{
    MakeInt(0, &curpstate->k_error);
    err_msg(n, v);
    c_exit(0);
}

int err()
{
    syserr("call to 'err'\n");
}

static void free_actstack(struct activator_chunk *a)
{
    while (a != nullptr) {
        struct activator_chunk *older = a->older;
        free(a);
        a = older;
    }
}

/*
 * After a quit message has ended the run, the program entry gives back the
 * main storage.  Only the memory that start-up took from the C heap for the
 * root program is released; everything else dies with the process.
 */
void xmfree()
{
    struct progstate *p = curpstate;
    struct b_coexpr *mainblk = p ? p->mainhead : nullptr;
    if (mainblk == nullptr)
        return;
    free_actstack(mainblk->es_actstk);
    mainblk->es_actstk = nullptr;
    free(mainblk);
    p->mainhead = nullptr;
    p->k_main = nulldesc;
    free(p->code_base);
    p->code_base = nullptr;

    struct threadstate *ts = &roottstate;
    if (ts->stringregion != nullptr) {
        free(ts->stringregion->base);
        ts->stringregion->base = nullptr;
    }
    if (ts->blockregion != nullptr) {
        free(ts->blockregion->base);
        ts->blockregion->base = nullptr;
    }
    free(quallist);
    quallist = qualfree = equallist = nullptr;

    /* The process is single-threaded again by now: no list lock is needed.
       The main block may head the list; it is gone already. */
    struct b_coexpr *first = coexp_list;
    if (first != nullptr && first != mainblk) {
        free_actstack(first->es_actstk);
        free(first);
    }
    coexp_list = nullptr;
}
