/*
 * The garbage collector: reclaims the strings and blocks that no live value
 * can reach, compacting the collecting thread's current string and block
 * regions and marking blocks of the program's other regions in place.
 *
 * A collection runs with the world stopped, in the thread that needed
 * space.  It finds every live value through the roots (program states,
 * thread states, the interpreter stacks and frames of every reachable
 * co-expression, their tended descriptors) and moves what it compacts, so a
 * C routine that holds a string or block pointer across anything that may
 * allocate must keep it in a `Tended` record (alloc.h); a bare pointer is
 * left pointing at whatever the compaction slid into its place.
 *
 * Torture mode (environment variable VEQENT_GCTORTURE=N at start-up): every
 * N-th allocation collects, every collection moves every live block and
 * string of the compacted regions to fresh memory, and the memory they
 * left is poisoned and kept inaccessible for the next few collections, so
 * that a pointer held without tending faults at its next use.
 */
#ifndef VEQENT_RUNTIME_GC_H
#define VEQENT_RUNTIME_GC_H

#include "runtime/value.h"

struct b_coexpr;

/*
 * Collect.  type 1: for co-expression (C heap) space, 2 strings, 3 blocks;
 * anything else (0 from the collect builtin) collects the same way and
 * counts only in the total.  1 when it collected, 0 when the current
 * co-expression has no interpreter stack yet (start-up).  The caller has
 * stopped the world and releases it afterwards.
 */
int garbage_collect(int type);

/*
 * Set before a collection that only the allocation limit asks for: the
 * block region may then be collected above the blocks the previous
 * collection left (they are kept and scanned for references instead of
 * marked and moved), when that collection was of the same region and the
 * blocks kept have not grown past twice what its last full collection
 * found live.  The collection clears it.
 */
extern bool gc_partial_wanted;

/*
 * Marking entry points, for code that owns roots of its own (the window
 * system, the temporary-file list).  Valid only inside a collection; each
 * location may be handed over once per collection, since the compaction
 * threads every location that points at a block into one chain.
 */
void mark_descriptor(dptr d);
void mark_block_ptr(union block **field);
void mark_coexp(struct b_coexpr *ce);
void add_qualifier(dptr d);
/* 1 when addr lies in the collecting thread's current block region or in
   any other block region of the current program. */
int in_block_regions(const void *addr);

/*
 * Release what an unreachable co-expression holds besides its block (its
 * native thread, semaphore, queue waiters and thread state).  The sweep
 * calls it before freeing the block; coexpr.cpp defines it.
 */
void cleanup_coexp(struct b_coexpr *ce);

/*
 * The co-expression threshold after a sweep that found `live` blocks, with
 * `avail` bytes of physical memory known (0: unknown) and co-expression
 * blocks of `coexp_size` bytes.
 */
word coexp_threshold_after(word live, uword avail, word coexp_size);

/* ------------------------------------------------------------ torture mode */

/* Collect at every N-th allocation; 0 when torture mode is off.  Read from
   VEQENT_GCTORTURE when the process starts. */
extern word gc_torture_every;
/* The byte written over memory a torture collection reclaims: as a title
   or a dword it is no valid type, as a pointer it is not canonical. */
constexpr unsigned char GcPoison = 0xA5;

/* Counts one allocation; true when torture mode wants a collection now. */
bool gc_torture_due();

/* Give back the memory of a region (its base), which after a torture
   collection is a mapping of the collector's rather than heap memory. */
void free_region_memory(char *base);

#endif
