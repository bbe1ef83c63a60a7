/*
 * Value conversions, dereferencing, and the text forms of numbers and csets.
 *
 * Every conversion answers 1 when it converted and 0 when the value does not
 * convert, and reports nothing: the caller knows which run-time error fits
 * (101, 102, 103, 104...).  Only allocation failures inside a conversion are
 * reported at once (through fatalerr with the pending error), because no
 * caller could tell them from "not convertible".
 *
 * The _0 routines are the plain forms and the _1 routines the event-reporting
 * twins installed in a monitored program's routine table; everything else in
 * the system calls the slot through the unsuffixed names below (cnv_str,
 * deref, ...), never a _0 routine directly.
 */
#ifndef VEQENT_RUNTIME_CONVERT_H
#define VEQENT_RUNTIME_CONVERT_H

#include <cstdint>
#include "runtime/value.h"

/* Size of the caller's buffer for temporary text ("t" conversions, tmp_str,
   int_to_str, cset_to_str): the longest text is 256 cset members and a NUL. */
constexpr int MaxCvtLen = 257;

/* What ston produced: 1 integer, 2 large integer, 3 real, -2 not a number. */
union numeric {
    word integer;
    union block *big;
    double real;
};

/* Routine-table slots 8-14: plain forms and event-reporting twins. */
int cnv_cset_0(dptr s, dptr d);
int cnv_cset_1(dptr s, dptr d);
int cnv_int_0(dptr s, dptr d);
int cnv_int_1(dptr s, dptr d);
int cnv_real_0(dptr s, dptr d);
int cnv_real_1(dptr s, dptr d);
int cnv_str_0(dptr s, dptr d);
int cnv_str_1(dptr s, dptr d);
int cnv_tcset_0(struct b_cset *cbuf, dptr s, dptr d);
int cnv_tcset_1(struct b_cset *cbuf, dptr s, dptr d);
int cnv_tstr_0(char *sbuf, dptr s, dptr d);
int cnv_tstr_1(char *sbuf, dptr s, dptr d);
void deref_0(dptr s, dptr d);
void deref_1(dptr s, dptr d);

/* The same operations through curpstate's routine table. */
int cnv_cset(dptr s, dptr d);
int cnv_int(dptr s, dptr d);
int cnv_real(dptr s, dptr d);
int cnv_str(dptr s, dptr d);
int cnv_tcset(struct b_cset *cbuf, dptr s, dptr d);
int cnv_tstr(char *sbuf, dptr s, dptr d);
void deref(dptr s, dptr d);

/* Called directly. s and d may be the same descriptor unless noted. */
int tmp_str(char *sbuf, dptr s, dptr d);
int cnv_c_str(dptr s, dptr d);        /* NUL-terminated; the length counts the NUL */
int cnv_c_dbl(dptr s, double *d);
int cnv_c_int(dptr s, word *d);
int cnv_c_int_exact(dptr s, word *d);
int cnv_to_int_exact(dptr s, dptr d);
double desc_real_value(dptr d);
int set_to_list(dptr s, dptr d);
word cnv_position(word i, word n);    /* 1..n+1, or -2 */
struct b_proc *find_builtin(dptr name, int arity);
struct b_proc *find_proc(dptr name, int arity);

/* &null gives the default; anything else is the plain conversion. */
int def_c_dbl(dptr s, double df, double *d);
int def_c_int(dptr s, word df, word *d);
int def_c_str(dptr s, const char *df, dptr d);
int def_to_cset(dptr s, struct b_cset *df, dptr d);
int def_to_tmp_cset(struct b_cset *cbuf, dptr s, struct b_cset *df, dptr d);
int def_to_tmp_str(char *sbuf, dptr s, dptr df, dptr d);

/* An integer argument of a builtin: an integer as it is, &null the default
   when has_default, anything else through cnv_c_int.  Raises 101 with the
   argument and answers false when it does not convert. */
bool int_arg(dptr d, bool has_default, word df, word *out);

/* Numbers and text (numtext.cpp). */
int ston(dptr sp, union numeric *result);
void rtos(double x, dptr dp, char *buf);             /* buf: at least 32 bytes */
void int_to_str(word n, dptr dp, char *buf);         /* buf: MaxCvtLen bytes */
void cset_to_str(const uint32_t *bits, dptr dp, char *buf); /* buf: MaxCvtLen bytes */

/* Member tests on the 256 bits of a cset. */
inline bool Testb(unsigned c, const uint32_t *bits) { return (bits[c >> 5] >> (c & 31)) & 1; }
inline void Setb(unsigned c, uint32_t *bits) { bits[c >> 5] |= uint32_t(1) << (c & 31); }

#endif
