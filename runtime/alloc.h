/*
 * Storage: regions, the typed allocators, `reserve`, memory sizing, and the
 * scoped helper that keeps C-held descriptors visible to the collector.
 *
 * Allocation is a compare and an add on the calling thread's own current
 * region, so it never locks.  When the room is short, `reserve` makes it (by
 * swapping in a public region, collecting, or adding a larger region); a
 * collection may move every string and block of the thread's current
 * regions, which is why any descriptor a routine holds across an allocation
 * must sit in a `Tended` record.
 *
 * Every region allocator answers the new block or string, or null after
 * leaving a pending error (306 strings, 307 blocks, 304 qualifier list, 305
 * the C heap of co-expressions) in the thread state; none of them reports.
 * The caller raises it with err_msg(0, nullptr).
 */
#ifndef VEQENT_RUNTIME_ALLOC_H
#define VEQENT_RUNTIME_ALLOC_H

#include <cstddef>
#include <cstdint>
#include "runtime/value.h"
#include "runtime/pstate.h"
#include "runtime/coexpr.h"
#include "runtime/gc.h"

/* Region kinds, as `reserve` and the collector number them. */
constexpr int Strings = 2;
constexpr int Blocks = 3;

/*
 * One region.  Every region of a program is on that program's all-regions
 * list of its kind (next/prev); the regions one thread has used one after the
 * other form its thread chain (Tprev/Tnext); a region no thread has as its
 * current one is also on the program's public list (Gprev/Gnext).
 */
struct region {
    word size;              /* capacity in bytes */
    char *base;             /* first byte */
    char *end;              /* base + size */
    char *free;             /* first byte not yet allocated */
    char *limit;            /* free <= limit <= end: allocating past it collects first */
    char *settled;          /* collector word: the free pointer the last collection left */
    word settled_serial;    /* collector word: that collection's number, 0 when none */
    word live_full;         /* collector word: bytes live after the last full collection */
    char *high;             /* collector word: the highest free pointer a collection started from */
    char *concat_mark;      /* collector word: cleared by every string collection */
    char *reserve_end;      /* collector word: cleared by every string collection */
    struct region *Tprev, *Tnext;   /* thread chain */
    struct region *Gprev, *Gnext;   /* public list */
    struct region *next, *prev;     /* all regions of the kind */
};

/* The inline fast path: n bytes fit in r below its limit without help.  In
   the collector's torture mode every allocation goes through `reserve`,
   which collects at every N-th one. */
inline bool DiffPtrsFit(const region *r, word n) { return r->limit - r->free >= n && gc_torture_every == 0; }

/*
 * Storage settings, read from the environment at start-up before any region
 * exists (sizes in bytes, percentages as whole numbers).
 */
extern word ssize;          /* first string region (STRSIZE), default 500000 */
extern word abrsize;        /* first block region (HEAPSIZE, BLOCKSIZE, BLKSIZE) */
extern word mstksize;       /* &main's block: interpreter stack (MSTKSIZE) */
extern word stksize;        /* each co-expression block (COEXPSIZE) */
extern word qualsize;       /* collector's qualifier list (QLSIZE) */
extern word memcushion;     /* IXCUSHION: percent free after a collection, default 20 */
extern word memgrowth;      /* IXGROWTH: percent of the old size for a new region, default 200 */
/* VEQENT_GCTHRESHOLD: the least a region may take in allocations after a
   collection before the next one (default 1 MB); 0 when the limit is off and
   a region collects only when full. */
extern word gc_threshold_floor;

/*
 * The limit of r after a collection that left `live` bytes live (or after
 * r was made or taken over, with the live bytes then known): the allowance
 * for that much live data past the free pointer, at least the floor, at
 * most the region's size and never past its end; the whole region when the
 * limit is off.  The limit is what keeps a program's touched memory near
 * its live data, however large the region's capacity.
 */
void region_set_limit(struct region *r, word live);
/* The same with the allowance given, for a share of one computed for the
   live data of several regions. */
void region_set_allowance(struct region *r, word allow);
/* What may be allocated after a collection that found `live` bytes live:
   twice as much, but no more than half as much plus 4 MB. */
word gc_allowance(word live);
/* The same below the region's high point: twice as much up to 4 MB,
   beyond that as much again and 4 MB. */
word gc_reuse_allowance(word live);
/* After r's limit was set by the allowance: lets it reach up to r's high
   point (the highest free pointer a collection started from, which the
   caller has recorded) within the reuse allowance given. */
void region_reach_high_point(struct region *r, word reuse);
/* Makes r's limit leave room for n bytes, which must fit before its end. */
inline void region_allow(struct region *r, word n) {
    if (r->limit - r->free < n) r->limit = r->free + n;
}
/* Gives the pages of r above its limit back to the system: after a
   collection they hold nothing, and a region can be far larger than what
   the program uses. */
void region_release_above_limit(struct region *r, char *old_free);

/* Co-expression accounting that the collector resets. */
extern word alcnum;             /* co-expressions allocated since the last collection */
extern word coexp_threshold;    /* collect before allocating more than this many; 250 */
extern uword coexp_memcache;    /* available memory, cached at the first alccoexp after a collection */

/* The collector's qualifier list; allocated by initalloc for the root program. */
extern dptr *quallist, *qualfree, *equallist;
extern int qualfail;            /* the last collection's qualifier list overflowed */

/* Where region memory comes from (malloc); tests put an allocator here that
   fails on request, to reach the paths taken when memory is short. */
extern void *(*region_memalloc)(size_t);

/* The region size a thread made from a new co-expression gets, from the
   number of running threads and the available memory (alccoexp). */
word thread_heap_size(word narthreads, uword avail);

/* Regions. */
char *reserve_0(int kind, word n);
char *reserve_1(int kind, word n);
struct region *new_region(word n, word size);
struct region *swap_public_region(struct region *rp, word n, int kind);
void region_make_public(struct region *rp, struct region *old, struct region **head);
word next_serial(word *counter);
void initalloc(word codesize, struct progstate *p);

/*
 * Available physical memory in bytes (flag nonzero) or the total (flag 0),
 * from /proc/meminfo and bounded by the cgroup memory limit when one is set;
 * 0 when unknown.  The _at form reads a tree rooted elsewhere (tests).
 */
uword physical_memory(int flag);
uword physical_memory_at(const char *root, int flag);
/*
 * The total, bounded by the address-space limit too, read once and kept:
 * callers on hot paths (every large power) must not read /proc each time.
 * A collection or a failed region allocation calls forget_memory_figure,
 * and the next call reads the figure again.
 */
uword total_physical_memory();
void forget_memory_figure();

/* Routine-table allocators: plain forms and event-reporting twins. */
struct b_bignum *alclargeint_0(word ndigits);
struct b_bignum *alclargeint_1(word ndigits);
struct b_cset *alccset_0();
struct b_cset *alccset_1();
struct b_file *alcfile_0(void *handle, word status, dptr name);
struct b_file *alcfile_1(void *handle, word status, dptr name);
union block *alchash_0(int tcode);
union block *alchash_1(int tcode);
struct b_slots *alchashblock_0(word nslots);
struct b_slots *alchashblock_1(word nslots);
struct b_pattern *alcpattern_0(word stck_size);
struct b_pattern *alcpattern_1(word stck_size);
struct b_pelem *alcpatternelem_0(word pcode, word extra);
struct b_pelem *alcpatternelem_1(word pcode, word extra);
struct b_list *alclist_uninit_0(word size, word nslots);
struct b_list *alclist_uninit_1(word size, word nslots);
struct b_list *alclist_0(word size, word nslots);
struct b_list *alclist_1(word size, word nslots);
struct b_lelem *alclstb_0(word nslots, word first, word nused);
struct b_lelem *alclstb_1(word nslots, word first, word nused);
struct b_record *alcrecd_0(word nfields, union block *recptr);
struct b_record *alcrecd_1(word nfields, union block *recptr);
struct b_refresh *alcrefresh_0(char *entry, word nargs, word nlocals);
struct b_refresh *alcrefresh_1(char *entry, word nargs, word nlocals);
struct b_selem *alcsetelem_0(dptr member, uword hn);
struct b_selem *alcsetelem_1(dptr member, uword hn);
char *alcstr_0(const char *s, word slen);
char *alcstr_1(const char *s, word slen);
struct b_tvsubs *alcsubstrtv_0(word len, word pos, dptr var);
struct b_tvsubs *alcsubstrtv_1(word len, word pos, dptr var);
struct b_telem *alctableelem_0();
struct b_telem *alctableelem_1();
struct b_tvtbl *alctabletv_0(dptr tbl, dptr key, uword hn);
struct b_tvtbl *alctabletv_1(dptr tbl, dptr key, uword hn);
void alloc_hook2_0(union block *b);
void alloc_hook2_1(union block *b);
void no_event(word n);      /* the plain alloc_hook */

/* The same operations through curpstate's routine table: what callers use. */
inline struct b_bignum *alclargeint(word n) { return curpstate->rt.alclargeint(n); }
inline struct b_cset *alccset() { return curpstate->rt.alccset(); }
inline struct b_file *alcfile(void *h, word st, dptr name) { return curpstate->rt.alcfile(h, st, name); }
inline union block *alchash(int tcode) { return curpstate->rt.alchash(tcode); }
inline struct b_slots *alchashblock(word n) { return curpstate->rt.alchashblock(n); }
inline struct b_pattern *alcpattern(word stck) { return curpstate->rt.alcpattern(stck); }
inline struct b_pelem *alcpatternelem(word pcode, word extra) { return curpstate->rt.alcpatternelem(pcode, extra); }
inline struct b_list *alclist_uninit(word size, word n) { return curpstate->rt.alclist_uninit(size, n); }
inline struct b_list *alclist(word size, word n) { return curpstate->rt.alclist(size, n); }
inline struct b_lelem *alclstb(word n, word first, word used) { return curpstate->rt.alclstb(n, first, used); }
inline struct b_record *alcrecd(word n, union block *recptr) { return curpstate->rt.alcrecd(n, recptr); }
inline struct b_refresh *alcrefresh(char *entry, word na, word nl) { return curpstate->rt.alcrefresh(entry, na, nl); }
inline struct b_selem *alcsetelem(dptr mbr, uword hn) { return curpstate->rt.alcsetelem(mbr, hn); }
inline char *alcstr(const char *s, word len) { return curpstate->rt.alcstr(s, len); }
inline struct b_tvsubs *alcsubstrtv(word len, word pos, dptr var) { return curpstate->rt.alcsubstrtv(len, pos, var); }
inline struct b_telem *alctableelem() { return curpstate->rt.alctableelem(); }
inline struct b_tvtbl *alctabletv(dptr tbl, dptr key, uword hn) { return curpstate->rt.alctabletv(tbl, key, hn); }
inline void alloc_hook(word n) { curpstate->rt.alloc_hook(n); }
inline void alloc_hook2(union block *b) { curpstate->rt.alloc_hook2(b); }
inline char *reserve(int kind, word n) { return curpstate->rt.reserve(kind, n); }

/* Allocators with one form, called directly. */
struct b_cons *alccons(union block *data, union block *next = nullptr);
struct b_pelem *alcpatternelems(word n);   /* n contiguous elements, for copy_pattern */
struct b_list *alclisthdr(word size, union block *arr);
struct b_intarray *alcintarray(word n);
struct b_realarray *alcrealarray(word n);
struct b_tvmonitored *alcmonitortv(dptr var, struct progstate *p);
struct b_coexpr *alccoexp(word a, word b);
struct activator_chunk *alcactstack();
int alcmsgqueue(dptr result, word capacity);     /* -7 done, -5 failed */
int init_msgqueues(struct b_coexpr *ce);         /* -7 / -5 */
int init_coexp_queues(struct b_coexpr *ce);      /* -7 / -5 */

/* The largest slot count of a list element block or a packed array: beyond
   it the byte size of the block no longer fits a word. */
constexpr word MaxListSlots = (word(1) << 59) - 65;

/*
 * `Tended<N>`: N descriptors that a C routine holds across a possible
 * allocation.  The constructor fills them with the empty placeholder and
 * links the record at the head of the current co-expression's `tend` chain;
 * the destructor unlinks it, so every exit path restores the chain and
 * records nest like the C stack itself.  Read and write the slots with [].
 *
 * The record stays linked to the co-expression that was current when it was
 * made: a routine that suspends keeps it in that co-expression's chain, and
 * its native stack only runs again in that co-expression.  Before &main
 * exists there is no chain and nothing can collect, so nothing is linked.
 */
template <int N>
struct Tended {
    static_assert(N >= 1);
    tend_desc hdr;
    descrip extra[N > 1 ? N - 1 : 1];
    struct b_coexpr *ce;

    Tended() {
        hdr.num = N;
        for (int i = 0; i < N; i++) {
            (*this)[i].dword = D_Placeholder;
            (*this)[i].vword.integr = 0;
        }
        struct threadstate *ts = get_curtstate();
        ce = ts ? ts->c : nullptr;
        hdr.previous = ce ? ce->tend : nullptr;
        if (ce) ce->tend = &hdr;
    }
    ~Tended() {
        if (ce) ce->tend = hdr.previous;
    }
    Tended(const Tended &) = delete;
    Tended &operator=(const Tended &) = delete;

    descrip &operator[](int i) { return (&hdr.d[0])[i]; }
};
static_assert(offsetof(Tended<3>, extra) == offsetof(tend_desc, d) + sizeof(descrip),
              "the tended slots must follow the header contiguously");

#endif
