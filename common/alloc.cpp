// Checked allocation shared by every program.
#include "common/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The size is taken as size_t rather than a 32-bit count so that a large
// request is refused by the heap instead of being silently truncated into a
// small block that the caller then overruns.
void *alloc(size_t n)
{
    void *p = calloc(n ? n : 1, 1);
    if (p == nullptr) {
        fprintf(stderr, "alloc(%zu): out of memory\n", n);
        exit(1);
    }
    return p;
}

char *salloc(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p == nullptr) {
        fprintf(stderr, "salloc(%zu): out of memory\n", n);
        exit(1);
    }
    memcpy(p, s, n);
    return p;
}
