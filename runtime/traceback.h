/*
 * Error context: the traceback of the call chain, the offending expression,
 * the names of variables and the listing of identifiers.
 *
 * All of these read the running co-expression's frames (interp.h) and the
 * program's tables of names; images are written by outimage at depth 0.
 * Only get_name and table_subscript_name allocate (the names they make go
 * to the string region).
 */
#ifndef VEQENT_RUNTIME_TRACEBACK_H
#define VEQENT_RUNTIME_TRACEBACK_H

#include <cstdio>
#include "runtime/value.h"

struct proc_frame;

/*
 * The call chain of the running co-expression from the oldest call to the
 * newest, one line per call, then the offending-expression line; to
 * standard error and, when log is not null, to the log as well.  The
 * frames are as they were afterwards, so the termination dump or anything
 * else may walk them.
 */
void traceback(FILE *log);

/* One line showing the operation being executed and its operands. */
void trace_offending_expr(FILE *f);

/*
 * The name of the variable *var in *result: 0 a global, 1 a static, 2 a
 * parameter, 3 a local (the name from the program's tables); -7 a name made
 * for it; -5 no name ("(temp)", "(non-variable)", "(struct)"); -8 when the
 * string region has no room (error pending).
 */
int get_name(dptr var, dptr result);

/* "table_N[key image]" (or "dbmfile(name)[...]") for a table element or a
   table-element trapped variable: -7, or -8 with an error pending. */
int table_subscript_name(union block *bp, dptr result);

/*
 * The identifiers of `count` active procedures from the frame pf (whose
 * procedure's argument pointer is argp) outward, then every global in the
 * order of its name: -7, or -5 when the globals' sort array cannot be had.
 */
int display_vars(struct proc_frame *pf, dptr argp, int count, FILE *f);
struct b_coexpr;
/* The same listing for a co-expression running compiled code, whose
   frames the compiled run time describes (native_frame_at). */
int display_native_vars(struct b_coexpr *ce, int count, FILE *f);

/* The lexical order of the names of globals i and j. */
int global_name_compare(int i, int j);

#endif
