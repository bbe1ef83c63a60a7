/*
 * Weak stand-ins for the operations of standins.h whose subsystems are not
 * linked yet.  Co-expressions (coexpr.cpp) and tracing (trace.cpp) have
 * landed; until signals can be caught, none is ever pending.
 */
#include "runtime/standins.h"

__attribute__((weak)) void run_pending_signals() {}
