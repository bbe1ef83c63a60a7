/*
 * Lookups in the sorted string-to-integer tables (stringint.h).
 */
#include <cstring>

#include "runtime/sys/stringint.h"

int si_s2i(const stringint *sip, const char *s, long len)
{
    // Row 0 is the header; a count of 0 there skips the loop and gives -1.
    int lo = 1, hi = sip[0].i;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const char *name = sip[mid].s;
        long nlen = long(std::strlen(name));
        int cmp = std::memcmp(name, s, size_t(nlen < len ? nlen : len));
        // With an equal prefix the shorter name sorts first: row "ab" against "abc" gives -1, so
        // the search moves up.
        if (cmp == 0)
            cmp = nlen < len ? -1 : nlen > len ? 1 : 0;
        if (cmp == 0)
            return sip[mid].i;
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

const char *si_i2s(const stringint *sip, int i)
{
    // A linear scan, because rows are ordered by name, not by code.
    for (int k = 1; k <= sip[0].i; k++)
        if (sip[k].i == i)
            return sip[k].s;
    return nullptr;
}
