/*
 * The storage figures of the keywords &allocated, &regions and &storage,
 * for any program: the keywords report the running one, the keyword
 * builtin (fkeyword.cpp) that of another co-expression.  One routine per
 * figure, so that the two can never count differently.
 */
#ifndef VEQENT_RUNTIME_KEYWORD_H
#define VEQENT_RUNTIME_KEYWORD_H

#include "runtime/value.h"

struct progstate;
struct region;

/* Bytes of strings and of blocks that program p has allocated: the
   totals of its ended threads plus those of its thread states. */
void allocation_totals(struct progstate *p, word *strings, word *blocks);

/* Over every region of the list that holds rp, in both directions: the
   region sizes, or (used) the parts in use.  0 for no region.  `mutex` is
   the region-list mutex of the kind. */
word region_sum(struct region *rp, bool used, int mutex);

#endif
