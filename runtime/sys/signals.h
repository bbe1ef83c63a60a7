/*
 * Operating-system signals: the signal table, the handlers a program sets
 * with trap, and the run of those handlers at the interpreter's safe points.
 */
#ifndef VEQENT_RUNTIME_SYS_SIGNALS_H
#define VEQENT_RUNTIME_SYS_SIGNALS_H

#include "runtime/value.h"
#include "runtime/sys/stringint.h"

struct progstate;

/* The 40 signal names, sorted, with this platform's numbers (0: a signal
   this platform lacks); row 0 holds the count. */
extern const stringint signal_table[];

/* The dispositions every program starts with (SIGPIPE ignored, so that a
   write to a closed pipe or socket answers EPIPE to the writer). */
void init_signal_dispositions();

/* Handlers &null, no signal pending or running. */
void clear_signal_handlers(struct progstate *p);

/* Exchange the handler of signal sig (1 to 40); answers the previous one. */
descrip set_signal_handler(int sig, dptr handler);

/* Run the handlers of the signals caught since the last safe point
   (registers stored in the current co-expression). */
void run_pending_signals();

/* Event 192 with the signal's name, to a monitor that asks for it. */
void report_signal_event(int sig);

#endif
