/*
 * What storage management and the conversions call in other subsystems,
 * through one include: threads and the stop-the-world protocol, the
 * collector and monitoring (each in its own header), and the first value
 * of &random of a thread (interim.cpp).
 */
#ifndef VEQENT_RUNTIME_INTERIM_H
#define VEQENT_RUNTIME_INTERIM_H

#include <pthread.h>
#include "runtime/value.h"

struct b_coexpr;
struct progstate;

#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"

/* Start-up: the first value of &random of a thread. */
word initial_random_seed();

#endif
