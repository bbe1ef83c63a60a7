/*
 * Numeric helpers of the arithmetic operators that other operators and
 * builtins share, so that every numeric operand is read the same way.
 */
#ifndef VEQENT_RUNTIME_OPARITH_H
#define VEQENT_RUNTIME_OPARITH_H

#include "runtime/value.h"

/* x ^ n for a real x and a machine integer n, by repeated squaring:
   -7 with the real in *result, or -8 with error 204 pending (an infinite
   result, or 0.0 to a non-positive power). */
int real_int_power(double x, word n, dptr result);

/* The number that x is or spells, as an integer, a large integer or a
   real, in *result; 0 when x is not numeric.  *result must be a
   descriptor the collector sees (a large integer may be made). */
int numeric_value(dptr x, dptr result);

/* Both operands argv[1] and argv[2] as doubles, x first; false after
   raising 102 on the first that does not convert. */
bool operand_reals(dptr argv, double *a, double *b);

#endif
