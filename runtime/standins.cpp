/*
 * Weak stand-ins for the operations of standins.h.  Until co-expressions
 * exist, `create` is the one way to make one, so it alone needs an answer:
 * run-time error 121; with no co-expression but &main, nothing can be
 * activated, returned to or failed to.  Until tracing exists, &trace still
 * counts down (the interpreter does that) but writes no lines.  Until signals
 * can be caught, none is ever pending.
 */
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/interp.h"
#include "runtime/standins.h"

__attribute__((weak)) int create_coexpr(char *, dptr result)
{
    err_msg(121, result);
    return A_Resume;
}

__attribute__((weak)) int activate(dptr value, struct b_coexpr *, dptr)
{
    err_msg(121, value);
    return A_Resume;
}

__attribute__((weak)) int co_chng(struct b_coexpr *, dptr, dptr, int, int)
{
    syserr("co-expression transfer without co-expressions");
}

__attribute__((weak)) struct b_coexpr *popact(struct b_coexpr *)
{
    syserr("empty activator stack\n");
}

__attribute__((weak)) struct b_coexpr *top_activator(struct b_coexpr *ce)
{
    return ce;
}

__attribute__((weak)) void ctrace(dptr, int, dptr) {}
__attribute__((weak)) void rtrace(dptr, dptr) {}
__attribute__((weak)) void failtrace(dptr) {}
__attribute__((weak)) void strace(dptr, dptr) {}
__attribute__((weak)) void atrace(dptr) {}

__attribute__((weak)) void run_pending_signals() {}
