/*
 * Large integers.
 *
 * An integer that fits a signed 64-bit word is always an ordinary integer
 * descriptor; every other integer is a `b_bignum` block (value.h): sign and
 * magnitude, base 2^32 digits, most significant first.  Every routine below
 * passes its result through `bignum_normalize`, so the fast paths of the
 * operators apply whenever a value fits a word, and a large integer is never
 * zero and never fits a word.
 *
 * Two layers:
 *  - the digit kernels (`dig_*`, `bignum_divide_digits`) work on bare digit
 *    arrays, most significant digit first, and never allocate in the regions;
 *  - the value routines (`bignum_*`) take integer or large-integer
 *    descriptors, allocate their results in the block region and keep their
 *    operands tended across every allocation, because an allocation may start
 *    a collection that moves blocks.
 *
 * Answers of the value routines: -7 the result descriptor was written, -8 an
 * error is pending in the thread state (an allocation failed, or the routine
 * recorded 204 or 307) and the result descriptor is unchanged.
 */
#ifndef VEQENT_RUNTIME_BIGINT_H
#define VEQENT_RUNTIME_BIGINT_H

#include <cstdint>
#include <cstdio>
#include "runtime/value.h"

typedef uint32_t digit;

/* ---- value routines ---------------------------------------------------- */

/* Turns a freshly computed block into the result value: skips leading zero
   digits and answers an ordinary integer when the value fits a word. */
void bignum_normalize(b_bignum *b, dptr result);

int bignum_copy(dptr da, dptr result);
int bignum_neg(dptr da, dptr result);
int bignum_add(dptr da, dptr db, dptr result);
int bignum_sub(dptr da, dptr db, dptr result);
int bignum_mul(dptr da, dptr db, dptr result);
/* Truncated division; the caller has ruled out a zero divisor. */
int bignum_div(dptr da, dptr db, dptr result);
/* Remainder of truncated division (sign of the dividend); divisor nonzero. */
int bignum_mod(dptr da, dptr db, dptr result);
int bignum_add_small(dptr da, word n, dptr result);
int bignum_sub_small(dptr da, word n, dptr result);
int bignum_mul_small(dptr da, word n, dptr result);
/* Integer power.  Records 204 for 0 to a non-positive power and 307 when
   the result could not fit in memory, before computing anything. */
int bignum_pow(dptr dbase, dptr dexp, dptr result);
/* The real x^n for a large integer n; 204 for 0.0 to a negative power. */
int bignum_real_pow(double x, dptr dn, dptr result);
/* Sign of the answer orders a and b; its magnitude means nothing. */
word bignum_compare(dptr da, dptr db);
/* -1, 0 or 1. */
int bignum_compare_small(dptr da, word n);
/* Pseudo-random integer from 1 to n (n a large integer), advancing &random. */
int bignum_random(dptr dn, dptr result);

/* Bitwise operations on unbounded two's complement values. */
int bignum_and(dptr da, dptr db, dptr result);
int bignum_or(dptr da, dptr db, dptr result);
int bignum_xor(dptr da, dptr db, dptr result);
/* a shifted left by n bits, or right (toward minus infinity) for n < 0;
   dn holds an ordinary integer. */
int bignum_shift(dptr da, dptr dn, dptr result);

/*
 * Digit text [s, end) in the radix (2-36) to an integer.  Answers 1 with the
 * ordinary integer in *result, 2 with the large-integer block's address in
 * *result, -2 when the radix or the text is not acceptable, -8 when the
 * allocation failed.  Only sign '-' makes the value negative.
 */
int bignum_from_radix(int sign, int radix, const char *s, const char *end, word *result);
/* 1 and *d on success, 0 when the magnitude is beyond the double range. */
int bignum_to_real(dptr da, double *d);
/* Integer part of a real of magnitude 2^63 or more.  Infinity and NaN have
   no integer part: answer -5 so the conversion fails. */
int real_to_bignum(double x, dptr result);
/* Decimal text in the string region; an allocation failure is fatal. */
void bignum_to_string(dptr da, dptr result);
/* Prints the non-negative number in d[0..n) in decimal; destroys d. */
void bignum_print_chunks(FILE *f, digit *d, word n);
/* Image for diagnostics: the digits, or "integer(~10^E)" above 29 digits. */
void bignum_image(FILE *f, dptr da);

/* ---- digit kernels ------------------------------------------------------ */
/*
 * A number is (pointer to its most significant digit, length).  Results may
 * not overlap inputs unless said so.  Lengths are digit counts >= 0.  The
 * kernels that need scratch memory take it from the C heap and answer false
 * when it cannot be had; they never touch the regions, so no tending.
 */

/* r[0..n) = a + b (both n digits); answers the carry out. */
digit dig_add_n(digit *r, const digit *a, const digit *b, word n);
/* r[0..n) = a - b; answers the borrow out.  r may equal a or b. */
digit dig_sub_n(digit *r, const digit *a, const digit *b, word n);
/* r[0..na) = a + b for na >= nb; answers the carry.  r may equal a. */
digit dig_add(digit *r, const digit *a, word na, const digit *b, word nb);
/* r[0..na) = a - b for na >= nb; answers the borrow.  r may equal a. */
digit dig_sub(digit *r, const digit *a, word na, const digit *b, word nb);
/* -1, 0, 1 comparing two n-digit numbers. */
int dig_cmp(const digit *a, const digit *b, word n);
/* Compares numbers of any lengths (leading zeros allowed). */
int dig_cmp2(const digit *a, word na, const digit *b, word nb);
/* r[0..n) = a * m, answers the high digit.  r may equal a. */
digit dig_mul_1(digit *r, const digit *a, word n, digit m);
/* q[0..n) = a / d, answers the remainder.  q may equal a. */
digit dig_divmod_1(digit *q, const digit *a, word n, digit d);
/* r[0..na+nb) = a * b; Karatsuba above a threshold.  r must not overlap. */
bool dig_mul(digit *r, const digit *a, word na, const digit *b, word nb);
/*
 * q[0..nu-nv+1) = u / v and r[0..nv) = u mod v, for nu >= nv >= 1 and a
 * nonzero leading digit of v; q or r may be null.  Recursive division
 * for large divisors, Knuth's long division otherwise.
 */
bool dig_divmod(digit *q, digit *r, const digit *u, word nu, const digit *v, word nv);
/*
 * Knuth's long division: u has m + n digits, v has n >= 2 digits with a
 * nonzero first digit; q (m + 1 digits) and r (n digits) may be null; w1
 * holds m + n + 1 digits and w2 n digits of work space.
 */
void bignum_divide_digits(const digit *u, const digit *v, digit *q, digit *r, word m, word n,
                          digit *w1, digit *w2);
/* Upper bound of the decimal digits of an n-digit magnitude. */
word dig_decimal_bound(word n);
/*
 * Writes the decimal text of d[0..n) (no sign, no leading zeros, "0" for
 * zero) so that it ends at `end`; answers its start, or null when scratch
 * memory ran out.  Room of dig_decimal_bound(n) bytes before `end` suffices.
 */
char *dig_to_decimal(char *end, const digit *d, word n);
/* Digits needed for a text of len digits in the radix (an upper bound). */
word dig_radix_bound(word len, int radix);
/*
 * Value of the digit characters s[0..len) ('0'-'9', 'a'-'z', 'A'-'Z', each
 * already known to be below the radix) into r[0..nr), nr >=
 * dig_radix_bound(len, radix); unused leading digits are zeroed.  False when
 * scratch memory ran out.
 */
bool dig_from_radix(digit *r, word nr, const char *s, word len, int radix);

#endif
