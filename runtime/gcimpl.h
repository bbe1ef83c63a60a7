/*
 * What the collector's files share while a collection runs: the bounds of
 * the two regions being compacted, the other block regions of the program
 * (marked in place), and the marking entry for the roots.
 *
 * Marking in the compacted block region threads every location that points
 * at a block into a chain that starts in the block's title and ends with
 * the block's type code; the compaction walks those chains to give every
 * location the block's new address.  A location entered twice would make a
 * cycle of that chain, so the root walk visits every program state, thread
 * state and co-expression exactly once (gc_mark.cpp keeps the sets).
 */
#ifndef VEQENT_RUNTIME_GCIMPL_H
#define VEQENT_RUNTIME_GCIMPL_H

#include <array>
#include <cstddef>
#include <vector>
#include "runtime/alloc.h"
#include "runtime/gc.h"
#include "runtime/value.h"

/* In a block of another region, the title bit that marks it live. */
constexpr word GcMarkBit = 0x8000;

/* A title below this is a type code; anything else (in the compacted
   region) is the address of the first location of the block's chain. */
constexpr uword ChainMin = 32;

struct gc_span {
    char *base, *free;
};

struct gc_collection {
    bool active;
    struct threadstate *ts;                /* the collecting thread */
    struct region *sreg, *breg;            /* its current regions: compacted */
    char *sbase, *sfree;                   /* strings counted: base <= s <= free */
    char *bbase, *bfree;                   /* blocks: base <= b < free */
    std::vector<gc_span> others;           /* the program's other block regions, by base */
    char *others_lo, *others_hi;           /* the lowest base and highest free of those */
    std::vector<struct b_coexpr *> coexps; /* every co-expression marked, for the sweep */
};
extern struct gc_collection gcx;

inline bool in_compacted_blocks(const void *p)
{
    const char *c = static_cast<const char *>(p);
    return c >= gcx.bbase && c < gcx.bfree;
}
inline bool in_compacted_strings(const char *s) { return s >= gcx.sbase && s <= gcx.sfree; }
bool in_other_blocks_search(const void *p);
/* Most pointers a collection meets are in the compacted region or nowhere
   near the others (a program mostly has one block region), so the search
   runs only inside the span the others cover. */
inline bool in_other_blocks(const void *p)
{
    const char *c = static_cast<const char *>(p);
    return c >= gcx.others_lo && c < gcx.others_hi && in_other_blocks_search(p);
}

/* Gathers the other block regions of the current program into gcx.others. */
void gather_other_regions();

/* Marks everything reachable from the roots, each location once. */
void mark_roots();
/* Marks what the blocks from base to end reference, each block taken as
   live: the blocks a partial collection keeps below the compacted part. */
void mark_kept_blocks(char *base, char *end);
/* Forgets the visited program and thread states of the last collection. */
void reset_marking();

/* The least size of a block of each type, enough for every field the
   collector traces in it; 0 for a type that cannot live in a region. */
extern const std::array<word, MaxType + 1> gc_min_size;
/* The size of a block of each type that has one size, 0 for a type whose
   blocks give their size, -1 for a type that cannot live in a region. */
extern const std::array<word, MaxType + 1> gc_fixed_size;
[[noreturn]] void gc_corrupt_heap(const char *what);
[[noreturn]] void gc_bad_block(const word *b, word t, const char *end);

/* The size of the block at b whose type code is t, checked against the
   region end; a block that makes no sense ends the program (the heap is
   corrupt and nothing it holds can be trusted).  Every walk of a region
   takes it once a block, so it is inline, and a block of one size, whose
   size is right by its type, costs one test against the end. */
inline word gc_block_size(const word *b, word t, const char *end)
{
    word avail = end - reinterpret_cast<const char *>(b);
    if (uword(t) <= MaxType) {
        word size = gc_fixed_size[t];
        if (size > 0 && size <= avail)
            return size;
        if (size == 0) {
            size = b[1];
            if (size >= gc_min_size[t] && (size & 7) == 0 && size <= avail)
                return size;
        }
    }
    gc_bad_block(b, t, end);
}

/* Compaction (gc_compact.cpp): slide the marked strings and blocks down,
   or in torture mode into fresh memory. */
void compact_strings();
void compact_blocks();
/* Clear the live bit of every block in the other regions. */
void unmark_other_regions();

#endif
