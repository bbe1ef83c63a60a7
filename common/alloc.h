// Allocation that never answers null: every program of the system treats an
// exhausted heap as the end of the run, so callers need no checks.
#ifndef VEQENT_COMMON_ALLOC_H
#define VEQENT_COMMON_ALLOC_H

#include <cstddef>

// A zero-filled block of n bytes (one byte when n is 0).  Out of memory:
// "alloc(%d): out of memory" on standard error and exit status 1.
void *alloc(size_t n);

// A new copy of the text.  Out of memory: "salloc(%d): out of memory" and
// exit status 1.
char *salloc(const char *s);

#endif
