/*
 * What the reflection builtins (fprogvars.cpp, fkeyword.cpp,
 * fstructure.cpp, fcoexpr.cpp) share: the co-expression an argument names
 * and the frame at a level of a co-expression.
 *
 * A level counts procedure frames outward from the innermost one of a
 * co-expression: level 0 is the procedure running in it.  The current
 * co-expression's registers are in its block whenever a builtin runs (the
 * interpreter stores them before every call), but its argument pointer is
 * live only in the thread state; any other co-expression keeps its own in
 * its block.
 */
#ifndef VEQENT_RUNTIME_PROGVARS_H
#define VEQENT_RUNTIME_PROGVARS_H

#include "runtime/value.h"

struct b_coexpr;
struct proc_frame;

/* The co-expression C names (&null: the current one), or null after
   raising 118 with C. */
struct b_coexpr *coexpr_arg(dptr C);

/*
 * The procedure frame at `level` of ce and the argument pointer of the
 * procedure that runs in it (element 0 is that procedure); false when the
 * chain of frames is shorter or ce has none.
 */
bool frame_at_level(struct b_coexpr *ce, word level, struct proc_frame **pf, dptr *argp);

/* A level argument: &null is 0; 101 when it does not convert, 205 when it
   is negative (false after raising either). */
bool level_arg(dptr d, word *level);

#endif
