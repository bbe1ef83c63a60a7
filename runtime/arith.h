/*
 * 64-bit integer arithmetic that reports overflow through a flag instead of
 * wrapping, so that the operators can switch to large integers.  Every
 * routine sets *over to 0 or 1 and answers 0 when it is 1.
 */
#ifndef VEQENT_RUNTIME_ARITH_H
#define VEQENT_RUNTIME_ARITH_H

#include "runtime/value.h"

word add_overflow(word a, word b, int *over);
word sub_overflow(word a, word b, int *over);
word mul_overflow(word a, word b, int *over);
word div_overflow(word a, word b, int *over);   /* truncated toward zero */
word mod_overflow(word a, word b, int *over);   /* sign of a */
word neg_overflow(word a, int *over);

/* The names the operators and builtins use for the same checks. */
inline word div_checked(word a, word b, int *over) { return div_overflow(a, b, over); }
inline word mod_checked(word a, word b, int *over) { return mod_overflow(a, b, over); }
inline word neg_checked(word a, int *over) { return neg_overflow(a, over); }

#endif
