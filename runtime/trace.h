/*
 * Tracing: the lines that &trace asks for on standard error: the call,
 * return, failure, suspension and resumption lines the interpreter and the
 * invocation write, and the transfer lines of the co-expression switch.
 *
 * Every line starts with the source position of its event and one "| "
 * per call level, so that a call and its return line up.  The caller
 * decides whether to trace and lowers &trace; the routines only write
 * (except trace_coexp_transfer, which lowers &trace itself, because the
 * switch tests it before it knows whether it will transfer at all).
 */
#ifndef VEQENT_RUNTIME_TRACE_H
#define VEQENT_RUNTIME_TRACE_H

#include <cstdio>
#include "runtime/value.h"

struct b_coexpr;

/* The position prefix: "%-13s: %4d  " with the last 13 characters of the
   file name, or 21 blanks and a colon when the line is 0 (no position). */
void trace_location_prefix(FILE *f, const char *fname, word line);

/* One line for a transfer of kind A_Coact, A_Coret or A_Cofail from one
   co-expression (or thread) to another, transmitting *value. */
void trace_coexp_transfer(struct b_coexpr *from, struct b_coexpr *to, int kind, dptr value);

/* The lines &trace asks for: the callee descriptor, and the value returned
   or suspended. */
void ctrace(dptr callee, int nargs, dptr args);
void rtrace(dptr callee, dptr value);
void failtrace(dptr callee);
void strace(dptr callee, dptr value);
void atrace(dptr callee);

#endif
