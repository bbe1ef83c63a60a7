/*
 * Run-time errors: the table, the report, and the quiet setters of the
 * error keywords.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <zlib.h>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/valimage.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/pstate.h"

const errtab runtime_error_table[] = {
#define RTERR(number, text) {number, text},
#include "runtime/errors.def"
    {0, ""},
};
static_assert(sizeof runtime_error_table / sizeof runtime_error_table[0] == NumRuntimeErrors + 1);

const char *errlog_name = nullptr;

/* The rows are in ascending order, so a binary search finds the text. */
const char *error_text(int n)
{
    int lo = 0, hi = NumRuntimeErrors - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int k = runtime_error_table[mid].err_no;
        if (k == n)
            return runtime_error_table[mid].errmsg;
        if (k < n)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return "";
}

static void text_desc(const char *t, dptr d)
{
    MakeStr(const_cast<char *>(t), word(strlen(t)), d);
}

/* ------------------------------------------------------- pending errors */

void set_pending_error(int n)
{
    struct threadstate *ts = get_curtstate();
    ts->pend_errnum = n;
    ts->pend_hasval = 0;
    ts->pend_errval = nulldesc;
}

void set_pending_error_value(int n, dptr v)
{
    struct threadstate *ts = get_curtstate();
    ts->pend_errnum = n;
    ts->pend_hasval = 1;
    ts->pend_errval = *v;
}

void err_msg_int(int n, word i)
{
    descrip v;
    MakeInt(i, &v);
    set_pending_error_value(n, &v);
    err_msg(0, nullptr);
}

void err_msg_real(int n, double r)
{
    descrip v;
    MakeReal(r, &v);
    set_pending_error_value(n, &v);
    err_msg(0, nullptr);
}

/* ------------------------------------------------------------ the report */

/* The error log named by -L, else by VLOG; null when none or unopenable. */
static FILE *open_error_log(const char **name)
{
    *name = errlog_name;
    if (*name == nullptr) {
        const char *env = getenv("VLOG");
        if (env == nullptr || *env == '\0')
            return nullptr;
        *name = env;
    }
    return fopen(*name, "a");
}

static void offending_line(FILE *f, struct threadstate *ts)
{
    if (ts->have_errval) {
        fputs("offending value: ", f);
        outimage(f, &ts->k_errorvalue, 0);
        putc('\n', f);
    }
}

/*
 * Either the error becomes failure (&error is nonzero inside a procedure),
 * or the numbered report goes to standard error, and to the error log, and
 * the program ends.
 *
 * The log is opened only once it is certain that a report will be written
 * to it: a program that converts thousands of errors with &error must not
 * create, or open and close, the log thousands of times.
 */
const struct err_site_hook *err_site = nullptr;

void err_msg(int n, dptr v)
{
    int e = errno;   /* before anything below can change it */
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;

    if (term_error_flag == 0)
        term_error_flag = 4;
    bool monitored = p->eventmask.dword != D_Null;
    if (!monitored && IntVal(p->k_error) == 0)
        thread_control(3);   /* the report ends the program: they are never released */

    if (n != 0) {
        ts->k_errornumber = n;
        if (v != nullptr) {
            ts->k_errorvalue = *v;
            ts->have_errval = 1;
        } else {
            ts->k_errorvalue = nulldesc;
            ts->have_errval = 0;
        }
    } else {
        ts->k_errornumber = ts->pend_errnum;
        ts->have_errval = ts->pend_hasval ? 1 : 0;
        ts->k_errorvalue = ts->have_errval ? ts->pend_errval : nulldesc;
    }
    int errnum = ts->k_errornumber;
    const char *text = error_text(errnum);
    text_desc(text, &ts->k_errortext);

    if (monitored)
        report_event_int(E_Error, errnum);

    struct b_coexpr *ce = ts->c;
    const char *file = "?";
    word line = 0;
    int site = err_site != nullptr ? err_site->where(&file, &line) : ce != nullptr && ce->pfp != nullptr;
    bool inproc = site != 0;
    if (inproc) {
        word k = IntVal(p->k_error);
        if (k != 0 && site == 1) {
            /* A negative count converts every error: it only moves away
               from zero (and stops at the most negative value). */
            if (k != LLONG_MIN)
                MakeInt(k - 1, &p->k_error);
            return;
        }
        if (err_site == nullptr) {
            file = ipc_file_name(ce->ipc);
            line = ipc_line(ce->ipc);
        }
        fprintf(stderr, "\nRun-time error %d\n", errnum);
        fprintf(stderr, "File %s; Line %lld\n", file, (long long)line);
    } else {
        fprintf(stderr, "\nRun-time error %d in startup code\n", errnum);
    }
    fprintf(stderr, "%s\n", text);
    offending_line(stderr, ts);
    if (e != 0 && errnum >= 1000)
        fprintf(stderr, "system error (errno %d): \"%s\"\n", e, strerror(e));

    if (inproc) {
        fputs("Traceback:\n", stderr);
        const char *logname;
        FILE *log = open_error_log(&logname);
        if (log != nullptr) {
            fprintf(log, "Run-time error %d\n", errnum);
            fprintf(log, "File %s; Line %lld\n", file, (long long)line);
            fprintf(log, "%s\n", text);
            offending_line(log, ts);
            fputs("Traceback:\n", log);
        }
        if (err_site != nullptr)
            err_site->traceback(log);
        else
            traceback(log);
        if (log != nullptr)
            fprintf(stderr, "Complete error traceback written to %s\n\n", logname);
        fflush(stderr);
        if (log != nullptr)
            fclose(log);
    }
    fflush(stderr);

    if (abort_flag)
        abort();
    c_exit(1);
}

/* ------------------------------------------------------- quiet setters */

void set_errortext(int n)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errornumber = n;
    text_desc(error_text(n), &ts->k_errortext);
}

void set_errortext_name(int n, const char *name)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errornumber = n;
    if (name != nullptr) {
        word len = word(strlen(name));
        char *p = alcstr(name, len);
        if (p != nullptr) {
            MakeStr(p, len, &ts->k_errorvalue);
            ts->have_errval = 1;
        }
    }
    text_desc(error_text(n), &ts->k_errortext);
}

/*
 * A text from a library copied into the string region for &errortext.  When
 * the region has no room the text is left empty rather than stale, so that
 * a new number is never paired with the text of an older error.
 */
static void copy_errortext(struct threadstate *ts, const char *text)
{
    word len = word(strlen(text));
    char *p = alcstr(text, len);
    if (p != nullptr)
        MakeStr(p, len, &ts->k_errortext);
    else
        ts->k_errortext = emptystr;
}

void set_gai_errortext(int code)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errornumber = code;
    char buf[512];
    snprintf(buf, 511, "%s", gai_strerror(code));
    copy_errortext(ts, buf);
}

void set_syserrortext(int e)
{
    struct threadstate *ts = get_curtstate();
    MakeInt(e, &ts->k_errno);
    if (e == 0)
        text_desc("Success", &ts->k_errortext);
    else
        copy_errortext(ts, strerror(e));
}

void set_file_errortext(void *gzstream)
{
    struct threadstate *ts = get_curtstate();
    MakeInt(214, &ts->k_errno);
    int zerr;
    const char *text = gzstream ? gzerror((gzFile)gzstream, &zerr) : nullptr;
    copy_errortext(ts, text ? text : "");
}
