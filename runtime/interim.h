/*
 * Interfaces of subsystems that storage management calls but that are not
 * built yet: the seed of &random.
 *
 * interim.cpp holds the least each caller needs until its subsystem lands.
 * Each subsystem replaces its part of interim.cpp with the real routine
 * under the same name and signature, and moves the declaration to its own
 * header.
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

/* Start-up: the first value of &random of a thread. */
word initial_random_seed();

/* Monitoring has its own header; the allocators and conversions that
   report events reach it through this one. */
#include "runtime/monitor.h"

#endif
