/*
 * The routines that the bodies the compiler expands in line call for the
 * parts they do not do in C themselves.  Each runs the virtual machine's
 * own routine of the operation, without the adapter's bookkeeping of an
 * offending expression, and only in a case where that routine can raise
 * no error, so that the answer is the one a call would give.
 */
#include "compiler/rt/rt_adapt.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/exit.h"
#include "runtime/lookup.h"

/* x[i] of a list x and an integer i: 1 with the element variable in
   *result, 0 when i lies outside the list (the subscript fails). */
extern "C" int vqrt_list_subscript(dptr x, word i, dptr result)
{
    /* An unshared list needs no lock, and no monitor watches a compiled
       program: what is left of the routine is the position and the
       element's variable, its own steps, with nothing to tend since
       neither allocates.  A list of several blocks (one grown by put) is
       most of the subscripts that reach here. */
    struct b_list *lp = &BlkLoc(*x)->list;
    if (lp->flags == 0) {
        word p = cnv_position(i, lp->size);
        if (p == -2 || p > lp->size)
            return 0;
        return list_element_var(lp, p, result);
    }
    Tended<3> a;
    a[1] = *x;
    MakeInt(i, &a[2]);
    if (operator_subsc(&a[0]) != A_Continue)
        return 0;
    *result = a[0];
    return 1;
}

/* The constant csets, as the keywords' routines give them. */
extern "C" {
extern struct b_cset *const vqrt_k_ascii, *const vqrt_k_cset, *const vqrt_k_digits, *const vqrt_k_lcase,
    *const vqrt_k_letters, *const vqrt_k_ucase;
struct b_cset *const vqrt_k_ascii = &k_ascii;
struct b_cset *const vqrt_k_cset = &k_cset;
struct b_cset *const vqrt_k_digits = &k_digits;
struct b_cset *const vqrt_k_lcase = &k_lcase;
struct b_cset *const vqrt_k_letters = &k_letters;
struct b_cset *const vqrt_k_ucase = &k_ucase;
}

/* exit(i) of an integer: the routine itself, which ends the program (or,
   for 10101 in a spawned thread, that thread) and does not come back. */
extern "C" [[noreturn]] void vqrt_exit(word i)
{
    Tended<2> a;
    MakeInt(i, &a[1]);
    Zexit(&a[0]);
    syserr("exit came back");
}

/* s[i] of a string s, held in the variable x or not, and an integer i: 1
   with the one-character substring (a variable when x is one) in
   *result, 0 when i lies outside s.  A substring variable is allocated,
   and a failed allocation is the routine's error, so the operation is
   recorded as a call records it for the traceback. */
extern "C" int vqrt_string_subscript(dptr x, word i, dptr result)
{
    Tended<3> a;
    a[1] = *x;
    MakeInt(i, &a[2]);
    struct threadstate *ts = get_curtstate();
    dptr old_args = ts->op_args;
    word old_nargs = ts->op_nargs, old_op = ts->c->current_op;
    ts->op_args = &a[0];
    ts->op_nargs = 2;
    ts->c->current_op = Op_Subsc;
    int rc = operator_subsc(&a[0]);
    ts->op_args = old_args;
    ts->op_nargs = old_nargs;
    ts->c->current_op = old_op;
    if (rc != A_Continue)
        return 0;
    *result = a[0];
    return 1;
}
