/*
 * Images of values: the text that shows a value the way a programmer would
 * write or recognise it.
 *
 * Two renderings exist.  `value_image` makes the complete image as a new
 * string in the thread's string region (the builtin `image`, the names of
 * table subscripts).  `outimage` writes a shortened image straight to a
 * stream for diagnostics (the error report, the traceback, trace lines,
 * the termination dump): strings and csets are cut after 16 characters or
 * members, structures inside structures show only kind, serial and size,
 * records written to standard error show no fields.  outimage allocates
 * nothing (except the digits of a small large integer), so it can be used
 * while reporting an error in a full heap.
 */
#ifndef VEQENT_RUNTIME_IMAGE_H
#define VEQENT_RUNTIME_IMAGE_H

#include <cstdio>
#include "runtime/value.h"

void outimage(FILE *f, dptr d, int depth);
void out_escaped_char(FILE *f, int c, int quote);
const char *cset_keyword_name(dptr cs);   /* "&digits"...; null when none */
word cset_size(dptr cs);                  /* counts and caches the members */

/*
 * The image of the value *v (not a variable) as a new string in *result:
 * -7, or -8 with a run-time error pending (306 when the string region has
 * no room, 123 with the value when it has no image).  *v may be *result.
 */
int value_image(dptr v, dptr result);

/* Append the escaped form of c to the string region: the number of bytes
   appended (1, 2 or 4), or -8 with the allocator's error pending. */
int image_char(int c, int quote);

/* A, B and C concatenated into a new string: -7, or -8 when the string
   region has no room.  The inputs need not be tended by the caller. */
int cat3_strings(dptr a, dptr b, dptr c, dptr result);

#endif
