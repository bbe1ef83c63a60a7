/*
 * Operations the interpreter calls that live in other subsystems:
 * co-expression transfer (coexpr.cpp), tracing (trace.cpp) and the running
 * of caught signals.  The last has a weak stand-in in standins.cpp, right
 * while no signal can be caught; the signal subsystem defines the real
 * routine under the same name and signature, and the linker takes that one
 * (programs link vqrt whole).
 */
#ifndef VEQENT_RUNTIME_STANDINS_H
#define VEQENT_RUNTIME_STANDINS_H

#include "runtime/value.h"

struct b_coexpr;

/* Co-expressions. */
int create_coexpr(char *entry, dptr result);                 /* 7 or 1 */
int activate(dptr value, struct b_coexpr *ce, dptr result);  /* 7 or 1 */
int co_chng(struct b_coexpr *target, dptr value, dptr result, int kind, int first);
struct b_coexpr *popact(struct b_coexpr *ce);
struct b_coexpr *top_activator(struct b_coexpr *ce);

/* Tracing: the lines &trace asks for.  The callee descriptor, and the
   value returned or suspended. */
void ctrace(dptr callee, int nargs, dptr args);
void rtrace(dptr callee, dptr value);
void failtrace(dptr callee);
void strace(dptr callee, dptr value);
void atrace(dptr callee);

/* Signals caught since the last checkpoint run their handlers. */
void run_pending_signals();

#endif
