/*
 * The order the sorting builtins sort by.
 */
#ifndef VEQENT_RUNTIME_FSORT_H
#define VEQENT_RUNTIME_FSORT_H

#include "runtime/value.h"

/*
 * The value order of sort_compare, made a strict weak ordering for every
 * pair of values so that no sort can be led astray: a NaN sorts before
 * every other number and equal to every NaN, an infinity equals itself, and
 * an integer or large integer compares with a real by exact value (not
 * after rounding the integer to a double, which would make 2^53 and 2^53+1
 * both equal to 2^53.0 but not to each other).  -1, 0 or 1.
 */
int sort_order(dptr a, dptr b);

#endif
