/*
 * A tended array of descriptors whose length is known only at run time:
 * resolution keeps one parameter per element of a graph in it, and an
 * unevaluated call its argument vector, sized to the call.  It lives on
 * the C heap, linked into the current co-expression's tended chain like a
 * Tended record, so that the collector marks and updates every slot.
 */
#ifndef VEQENT_RUNTIME_PATTERN_PTENDED_H
#define VEQENT_RUNTIME_PATTERN_PTENDED_H

#include <cstdlib>

#include "runtime/alloc.h"
#include "runtime/exit.h"

struct TendedArray {
    tend_desc *hdr = nullptr;
    struct b_coexpr *ce = nullptr;
    word cap = 0;

    explicit TendedArray(word n)
    {
        cap = n < 1 ? 1 : n;
        hdr = static_cast<tend_desc *>(std::malloc(bytes(cap)));
        /* The C heap is exhausted: nothing sensible can go on. */
        if (hdr == nullptr)
            fatalerr(307, &nulldesc);
        hdr->num = int(cap);
        for (word i = 0; i < cap; i++)
            hdr->d[i] = nulldesc;
        struct threadstate *ts = get_curtstate();
        ce = ts ? ts->c : nullptr;
        hdr->previous = ce ? ce->tend : nullptr;
        if (ce)
            ce->tend = hdr;
    }
    ~TendedArray()
    {
        if (ce)
            ce->tend = hdr->previous;
        std::free(hdr);
    }
    TendedArray(const TendedArray &) = delete;
    TendedArray &operator=(const TendedArray &) = delete;

    descrip &operator[](word i) { return hdr->d[i]; }

  private:
    static size_t bytes(word n) { return sizeof(tend_desc) + sizeof(descrip) * size_t(n - 1); }
};

#endif
