/*
 * Run-time errors: the error table, the one reporting routine `err_msg`, the
 * pending error that allocators leave behind, and the quiet setters of the
 * error keywords (&errornumber, &errortext, &errorvalue, &errno).
 *
 * Conversions never report (they answer 0 and the caller picks the error);
 * allocators never report either (they leave a pending error and answer
 * null).  Only the operation that sees the failure calls `err_msg`, with 0
 * to raise what is pending.  Keeping it that way means &error converts each
 * fault exactly once, whatever depth it arose at.
 */
#ifndef VEQENT_RUNTIME_ERRORS_H
#define VEQENT_RUNTIME_ERRORS_H

#include <cstdint>
#include <cstdio>
#include "runtime/value.h"

struct errtab {
    int32_t err_no;
    const char *errmsg;
};

/* 128 rows in ascending order of number, then {0, ""}. */
extern const errtab runtime_error_table[];
constexpr int NumRuntimeErrors = 128;

/* The table text of error n; the empty string when n has no row. */
const char *error_text(int n);

/*
 * Report run-time error n (0: the pending error) with offending value *v
 * (v null: none).  Returns only when &error converted the error into
 * failure; the caller then fails the current operation.  Otherwise the
 * report is written and the program ends with status 1.
 */
void err_msg(int n, dptr v);
void err_msg_int(int n, word i);
void err_msg_real(int n, double r);

/*
 * Where an error happened, for code that runs without interpreter frames
 * (programs compiled to C): when set, `where` answers 0 outside any
 * procedure, 1 inside one, 2 inside one where no error may be converted,
 * and gives the position; `traceback` writes the calls.
 */
struct err_site_hook {
    int (*where)(const char **file, word *line);
    void (*traceback)(FILE *log);
};
extern const struct err_site_hook *err_site;

/* Leave error n pending in the current thread, without or with a value. */
void set_pending_error(int n);
void set_pending_error_value(int n, dptr v);

/* Quiet setters for builtins that fail without reporting. */
void set_errortext(int n);
void set_errortext_name(int n, const char *name);
void set_gai_errortext(int code);
void set_syserrortext(int e);
void set_file_errortext(void *gzstream);   /* a zlib gzFile */

/*
 * The error log: the name given with the virtual machine's option -L, or
 * null, in which case VLOG (when set and not empty) names it.  The log is
 * opened only when a report is actually written to it.
 */
extern const char *errlog_name;

#endif
