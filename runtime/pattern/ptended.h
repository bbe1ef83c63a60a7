/*
 * A tended array of descriptors whose length is known only at run time:
 * resolution keeps one parameter per element of a graph in it, and the
 * matcher's backtrack stack grows its node descriptors in one.  It lives on
 * the C heap, linked into the current co-expression's tended chain like a
 * Tended record, so that the collector marks and updates every slot.
 */
#ifndef VEQENT_RUNTIME_PATTERN_PTENDED_H
#define VEQENT_RUNTIME_PATTERN_PTENDED_H

#include <cstdlib>
#include <new>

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
        if (hdr == nullptr)
            throw std::bad_alloc();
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

    /*
     * Room for n slots, the new ones &null.  Only while this array is the
     * innermost tended record, so that nothing newer points at the header
     * that moves; false when the memory cannot be had.
     */
    bool grow(word n)
    {
        if (n <= cap)
            return true;
        if (ce != nullptr && ce->tend != hdr)
            syserr("pattern stack grown under a newer tended record");
        auto *nh = static_cast<tend_desc *>(std::realloc(hdr, bytes(n)));
        if (nh == nullptr)
            return false;
        for (word i = cap; i < n; i++)
            nh->d[i] = nulldesc;
        nh->num = int(n);
        hdr = nh;
        cap = n;
        if (ce)
            ce->tend = hdr;
        return true;
    }

  private:
    static size_t bytes(word n) { return sizeof(tend_desc) + sizeof(descrip) * size_t(n - 1); }
};

#endif
