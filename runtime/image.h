/*
 * The shortened image of a value written straight to a stream: the
 * offending value of an error report, traceback and trace lines.  It
 * allocates nothing (except the digits of a small large integer), so it can
 * be used while reporting an error in a full heap.
 */
#ifndef VEQENT_RUNTIME_IMAGE_H
#define VEQENT_RUNTIME_IMAGE_H

#include <cstdio>
#include "runtime/value.h"

void outimage(FILE *f, dptr d, int depth);
void out_escaped_char(FILE *f, int c, int quote);
const char *cset_keyword_name(dptr cs);   /* "&digits"...; null when none */
word cset_size(dptr cs);                  /* counts and caches the members */

#endif
