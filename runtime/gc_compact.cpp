/*
 * Compaction of the collecting thread's current string and block regions,
 * and the clearing of the marks left in the program's other block regions.
 *
 * Strings are compacted first: the qualifier list holds the addresses of
 * the descriptors that point into the string region, some of them inside
 * blocks of the block region, and those descriptors are updated where they
 * stand before the block compaction moves them.
 *
 * In torture mode both regions move to fresh memory of the same size and
 * the old memory is poisoned and freed, so that every live string and
 * block changes address in every collection and any pointer that escaped
 * the marking is caught by its next use.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "runtime/debug.h"
#if VQ_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include <sys/mman.h>
#include <unordered_map>
#include <utility>

#include "runtime/exit.h"
#include "runtime/gcimpl.h"

/*
 * Fresh memory for a torture move of a region of `size` bytes, mapped
 * directly: only the pages the live data fills are ever touched.  Null
 * when no mapping can be had; the collection then slides in place.
 */
static std::unordered_map<char *, size_t> torture_maps;

static char *torture_memory(word size)
{
    if (gc_torture_every == 0 || size <= 0)
        return nullptr;
    void *m = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    torture_maps[static_cast<char *>(m)] = size_t(size);
    return static_cast<char *>(m);
}

/*
 * Memory a region moved out of stays reserved but inaccessible for the
 * next few collections, so that a stale pointer into it faults instead of
 * landing in a later region that happens to be placed at the same address:
 * a mapping of ours is replaced by an inaccessible one; heap memory (a
 * region's first) is poisoned where it held data and, in the sanitizer
 * build, marked unaddressable.  The oldest retired range is given back as
 * a new one comes.
 */
struct retired_range {
    char *mem;
    size_t size;
    bool heap;
};
constexpr size_t RetiredRanges = 8;
static retired_range retired[RetiredRanges];
static size_t next_retired;

static void give_back(const retired_range &r)
{
    if (r.mem == nullptr)
        return;
    if (!r.heap) {
        munmap(r.mem, r.size);
        return;
    }
#if VQ_ASAN
    __asan_unpoison_memory_region(r.mem, r.size);
#endif
    free(r.mem);
}

static void retire(char *mem, size_t size, bool heap)
{
    retired_range &slot = retired[next_retired];
    give_back(slot);
    slot = {mem, size, heap};
    next_retired = (next_retired + 1) % RetiredRanges;
}

/* The old memory of a region that moved: nothing may read it again. */
static void release_moved(char *mem, word size, char *used_end)
{
    auto it = torture_maps.find(mem);
    if (it != torture_maps.end()) {
        size_t msize = it->second;
        torture_maps.erase(it);
        if (mmap(mem, msize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) == MAP_FAILED) {
            munmap(mem, msize);
            return;
        }
        retire(mem, msize, false);
        return;
    }
    memset(mem, GcPoison, size_t(used_end - mem));
#if VQ_ASAN
    __asan_poison_memory_region(mem, size_t(size));
#endif
    retire(mem, size_t(size), true);
}

void free_region_memory(char *mem)
{
    if (mem == nullptr)
        return;
    auto it = torture_maps.find(mem);
    if (it != torture_maps.end()) {
        munmap(mem, it->second);
        torture_maps.erase(it);
        return;
    }
    free(mem);
}

/* ---------------------------------------------------------------- strings */

/* Qualifiers in the order of the bytes they name, and a descriptor listed
   twice next to itself, so that it is updated once. */
static bool qualifier_before(dptr a, dptr b)
{
    if (StrLoc(*a) != StrLoc(*b))
        return StrLoc(*a) < StrLoc(*b);
    return a < b;
}

constexpr int QualDigitBits = 11;
constexpr size_t QualRadixMin = 256;   /* shorter lists sort by comparison */

/*
 * The qualifier list is as long as the program has live strings, and a
 * comparison sort of it through the descriptors was a tenth of the run
 * time of a program with a large table of words.  The addresses lie in the
 * compacted span, so a radix sort on the offset into it takes a few passes
 * whatever the length: least significant digit first, each pass stable,
 * through a second array (the list's spare room when it has enough), a
 * digit that every qualifier shares costing only its count.  Equal
 * addresses then keep the marking's order, so each run of them is sorted
 * by descriptor address after.  Without memory for the second array the
 * comparison sort serves.
 */
static void sort_qualifiers()
{
    size_t n = size_t(qualfree - quallist);
    dptr *spare = nullptr, *owned = nullptr;
    if (n >= QualRadixMin) {
        if (size_t(equallist - qualfree) >= n)
            spare = qualfree;
        else
            spare = owned = static_cast<dptr *>(malloc(n * sizeof(dptr)));
    }
    if (spare == nullptr) {
        std::sort(quallist, qualfree, qualifier_before);
        return;
    }
    const char *base = gcx.sbase;
    uword span = uword(gcx.sfree - base);
    dptr *from = quallist, *to = spare;
    static size_t count[size_t(1) << QualDigitBits];
    for (int shift = 0; shift == 0 || (span >> shift) != 0; shift += QualDigitBits) {
        constexpr uword mask = (uword(1) << QualDigitBits) - 1;
        std::memset(count, 0, sizeof count);
        for (size_t i = 0; i < n; i++)
            count[(uword(StrLoc(*from[i]) - base) >> shift) & mask]++;
        if (count[(uword(StrLoc(*from[0]) - base) >> shift) & mask] == n)
            continue;
        size_t at = 0;
        for (size_t &c : count) {
            size_t k = c;
            c = at;
            at += k;
        }
        for (size_t i = 0; i < n; i++)
            to[count[(uword(StrLoc(*from[i]) - base) >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != quallist)
        std::memcpy(quallist, from, n * sizeof(dptr));
    free(owned);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && StrLoc(*quallist[j]) == StrLoc(*quallist[i]))
            j++;
        if (j - i > 1)
            std::sort(quallist + i, quallist + j);
        i = j;
    }
}

/*
 * Sort the qualifiers by address, then copy maximal runs of live bytes
 * down: strings that overlap or touch stay in one run and keep their
 * distance, so substrings keep sharing their storage.
 */
void compact_strings()
{
    struct region *r = gcx.sreg;
    char *old_free = r->free;

    char *fresh = torture_memory(r->size);
    char *dest_base = fresh ? fresh : r->base;
    char *dest = dest_base;

    sort_qualifiers();
    char *run_start = nullptr, *run_end = nullptr;
    dptr prev = nullptr;
    for (dptr *qp = quallist; qp < qualfree; qp++) {
        dptr q = *qp;
        if (q == prev)
            continue;
        prev = q;
        char *s = StrLoc(*q);
        char *e = s + StrLen(*q);
        if (run_start == nullptr) {
            run_start = s;
            run_end = e;
        } else if (s > run_end) {
            memmove(dest, run_start, size_t(run_end - run_start));
            dest += run_end - run_start;
            run_start = s;
            run_end = e;
        }
        q->vword.sptr = dest + (s - run_start);
        if (e > run_end)
            run_end = e;
    }
    if (run_start != nullptr) {
        memmove(dest, run_start, size_t(run_end - run_start));
        dest += run_end - run_start;
    }

    if (fresh) {
        release_moved(r->base, r->size, old_free);
        r->base = fresh;
        r->end = fresh + r->size;
    } else if (gc_torture_every != 0 && dest < old_free) {
        memset(dest, GcPoison, size_t(old_free - dest));
    }
    r->free = dest;
}

/* ----------------------------------------------------------------- blocks */

/*
 * Two passes over the region.  The first gives every location on a marked
 * block's chain the address the block will have, restores the type code
 * and sets the live bit; the second moves the live blocks down (or into
 * the fresh memory) in address order, so a block never overwrites one that
 * is still to be moved.
 */
void compact_blocks()
{
    struct region *r = gcx.breg;
    char *old_base = gcx.bbase, *old_free = r->free;
    char *fresh = torture_memory(r->size);
    char *dest_base = fresh ? fresh : old_base;

    char *newaddr = dest_base;
    for (char *p = old_base; p < old_free;) {
        word *b = reinterpret_cast<word *>(p);
        word t = *b;
        if (uword(t) >= ChainMin) {
            word *loc = reinterpret_cast<word *>(t);
            while (uword(reinterpret_cast<uintptr_t>(loc)) >= ChainMin) {
                word *next = reinterpret_cast<word *>(*loc);
                *loc = reinterpret_cast<word>(newaddr);
                loc = next;
            }
            t = word(reinterpret_cast<uintptr_t>(loc));
            *b = t | GcMarkBit;
            word size = gc_block_size(b, t, old_free);
            newaddr += size;
            p += size;
        } else {
            p += gc_block_size(b, t, old_free);
        }
    }

    char *dest = dest_base;
    for (char *p = old_base; p < old_free;) {
        word *b = reinterpret_cast<word *>(p);
        word t = *b;
        if (t & GcMarkBit) {
            t &= ~GcMarkBit;
            word size = gc_block_size(b, t, old_free);
            *b = t;
            if (dest != p)
                memmove(dest, p, size_t(size));
            dest += size;
            p += size;
        } else {
            p += gc_block_size(b, t, old_free);
        }
    }

    if (fresh) {
        release_moved(r->base, r->size, old_free);
        r->base = fresh;
        r->end = fresh + r->size;
    } else if (gc_torture_every != 0 && dest < old_free) {
        memset(dest, GcPoison, size_t(old_free - dest));
    }
    r->free = dest;
}

/* The live bit of every block in every other region of the program goes;
   outside a collection a title is a plain type code. */
void unmark_other_regions()
{
    for (const gc_span &s : gcx.others) {
        for (char *p = s.base; p < s.free;) {
            word *b = reinterpret_cast<word *>(p);
            word t = *b & ~GcMarkBit;
            *b = t;
            p += gc_block_size(b, t, s.free);
        }
    }
}
