/*
 * One total order over all values, identity (===), lexical comparison and a
 * general binary search.  Nothing here allocates or locks, so these may run
 * on any thread and inside the error report.
 */
#ifndef VEQENT_RUNTIME_COMPARE_H
#define VEQENT_RUNTIME_COMPARE_H

#include <cstdint>
#include "runtime/value.h"

/* Results: -1 first before second, 0 same place, 1 first after second. */
int order(dptr d, int realclass);        /* collating class of a value */
int anycmp(dptr a, dptr b, int realclass);
int sort_compare(dptr a, dptr b);        /* usable as a qsort comparator over descrips */
int sort_compare_qsort(const void *a, const void *b);
int lex_compare(dptr a, dptr b);
int cset_compare(const uint32_t *a, const uint32_t *b);
int equiv(dptr a, dptr b);               /* 1 when a === b */
int str_equal(dptr a, dptr b);           /* 1 when same length and bytes */

/* Binary search; cmp(element, key) answers <0, 0, >0. */
typedef int (*qsearch_cmp)(const void *elem, const void *key);
void *qsearch(const void *key, const void *base, int count, int width, qsearch_cmp cmp);

#endif
