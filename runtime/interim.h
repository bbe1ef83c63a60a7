/*
 * Interfaces of subsystems that storage management calls but that are not
 * built yet: co-expression semaphores, execution monitoring and the seed of
 * &random.
 *
 * interim.cpp holds the least each caller needs until its subsystem lands:
 * the program never becomes concurrent (so the
 * stop-the-world requests and the locks have nothing to wait for), and no
 * program can be monitored yet (load and eventmask do not exist).  Each
 * subsystem replaces its part of interim.cpp with the real routine under the
 * same name and signature, and moves the declaration to its own header.
 */
#ifndef VEQENT_RUNTIME_INTERIM_H
#define VEQENT_RUNTIME_INTERIM_H

#include <pthread.h>
#include "runtime/value.h"

struct b_coexpr;
struct progstate;

/* Threads, the stop-the-world protocol and the pools have their own header. */
#include "runtime/threads.h"

/* The collector has its own header now; the callers that include this one
   for the stop-the-world requests that bracket a collection see it too. */
#include "runtime/gc.h"

/* Co-expressions: initialise the block's semaphore (value 0). */
void make_sem(struct b_coexpr *ce);

/* Start-up: the first value of &random of a thread. */
word initial_random_seed();

/*
 * Monitoring.  `report_event` is the one reporting pattern every
 * event-reporting routine follows: when the current program's event mask
 * holds the code, the value becomes the monitor's &eventvalue and the event
 * is reported unless the value mask excludes it.  `notify_monitor` transfers
 * to the monitor.
 */
bool event_wanted(int code);
void report_event(int code, dptr value);
void report_event_int(int code, word value);
int notify_monitor(int code);

#endif
