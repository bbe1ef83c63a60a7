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
#include "runtime/lookup.h"

/* x[i] of a list x and an integer i: 1 with the element variable in
   *result, 0 when i lies outside the list (the subscript fails). */
extern "C" int vqrt_list_subscript(dptr x, word i, dptr result)
{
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
extern struct b_cset *const vqrt_k_cset, *const vqrt_k_digits, *const vqrt_k_lcase, *const vqrt_k_letters,
    *const vqrt_k_ucase;
struct b_cset *const vqrt_k_cset = &k_cset;
struct b_cset *const vqrt_k_digits = &k_digits;
struct b_cset *const vqrt_k_lcase = &k_lcase;
struct b_cset *const vqrt_k_letters = &k_letters;
struct b_cset *const vqrt_k_ucase = &k_ucase;
}
