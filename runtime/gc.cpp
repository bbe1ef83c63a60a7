/*
 * The collection itself: its bookkeeping, the order of its phases, the
 * sweep of the co-expression list, and torture mode.
 *
 * Order matters: the co-expressions are swept after marking (only marking
 * can tell which are reachable) and before the compaction (a freed
 * co-expression's stack must not be read again); strings are compacted
 * before blocks (gc_compact.cpp says why); the live bits of the other
 * regions are cleared last, when nothing reads them any more.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/gcimpl.h"
#include "runtime/pstate.h"

/* ------------------------------------------------------------ torture mode */

word gc_torture_every;
/* Each thread counts its own allocations: the mode then collects at the
   same points of a thread's work however the threads interleave. */
static thread_local word gc_torture_count;

/*
 * Read once when the process starts, before any region exists: every
 * allocation must see the same mode, or a test run would depend on when
 * the variable was looked at.  A value that is not a positive whole number
 * leaves the mode off.
 */
static struct TortureSetting {
    TortureSetting()
    {
        const char *v = getenv("VEQENT_GCTORTURE");
        if (!v || !*v)
            return;
        char *end;
        errno = 0;
        long long n = strtoll(v, &end, 10);
        if (errno == 0 && *end == '\0' && n > 0)
            gc_torture_every = word(n);
    }
} torture_setting;

bool gc_torture_due()
{
    if (gc_torture_every == 0)
        return false;
    if (++gc_torture_count < gc_torture_every)
        return false;
    gc_torture_count = 0;
    return true;
}

/* ----------------------------------------------------------- co-expressions */

/*
 * Few live co-expressions: collect again after 250 more.  Many: after as
 * many again as are live (so collections stay proportional to the work),
 * but no more than a quarter of the memory could hold, and never fewer
 * than 250.
 */
word coexp_threshold_after(word live, uword avail, word coexp_size)
{
    if (live <= 125)
        return 250;
    word twice = 2 * live;
    if (avail != 0 && coexp_size > 0) {
        uword c = (avail / 4) / uword(coexp_size);
        word bound = c >= uword(twice) ? twice : word(c);
        return bound < 250 ? 250 : bound;
    }
    return twice > 1000 ? 1000 : twice;
}

/*
 * Free every co-expression the marking did not reach, give the reached
 * ones their plain title back, and set the threshold from how many live.
 * The root program's &main is not on the list, so its mark is undone here.
 * A freed co-expression takes all its activator chunks with it: nothing
 * else refers to them.
 */
static void sweep_coexps(uword avail)
{
    if (rootpstate.mainhead)
        rootpstate.mainhead->title = T_Coexpr;
    word live = 0;
    /* Freed blocks are never on this list: the marking reached them. */
    auto unmark_reached = [] {
        for (struct b_coexpr *ce : gcx.coexps)
            ce->title = T_Coexpr;
        gcx.coexps.clear();
    };
    struct b_coexpr **link = &coexp_list;
    while (struct b_coexpr *ce = *link) {
        if (ce->title == T_Coexpr) {
            *link = ce->nextstk;
            for (struct activator_chunk *ap = ce->es_actstk; ap;) {
                struct activator_chunk *older = ap->older;
                free(ap);
                ap = older;
            }
            ce->es_actstk = nullptr;
            cleanup_coexp(ce);
            if (gc_torture_every != 0)
                memset(ce, GcPoison, sizeof *ce);
            free(ce);
        } else {
            ce->title = T_Coexpr;
            live++;
            link = &ce->nextstk;
        }
    }
    unmark_reached();
    coexp_threshold = coexp_threshold_after(live, avail, stksize);
}

/* ----------------------------------------------------------- the collection */

bool gc_partial_wanted;
/* Every collection of the process has a number: a region's kept blocks
   can be trusted only when no other collection came between, since one
   that compacted another region leaves dead kept blocks pointing at blocks
   it moved or freed. */
static word collection_serial;

/* What r took since the collection that left its free pointer last. */
static word taken_since(const struct region *r)
{
    char *from = r->settled >= r->base && r->settled <= r->free ? r->settled : r->base;
    return r->free - from;
}

/* The free pointer r had before the collection is its high point when
   it is the highest yet; old_free is null when the region moved (torture
   mode), whose old high point then means nothing in the new memory. */
static void note_high_point(struct region *r, char *old_free)
{
    bool known = r->high >= r->base && r->high <= r->end;
    if (!old_free)
        r->high = nullptr;
    else if (!known || r->high < old_free)
        r->high = old_free;
}

/*
 * The next collection of each compacted region comes after the allowance
 * for what is live now has been allocated (gc_allowance, or up to the
 * region's high point gc_reuse_allowance): every collection marks
 * all the live data, strings and blocks, so the allowance is shared
 * between the two regions by what each took since the last collection.
 * Blocks count the other block regions too; after a partial collection
 * the kept blocks count as much as the last full collection found.  A
 * region that stayed in place gives back its pages above the new limit;
 * one the torture mode moved left its old memory to the mode's own
 * bookkeeping.
 */
static void set_limits(bool partial, word staken, word btaken, char *sbase, char *bbase)
{
    struct region *sr = gcx.sreg, *br = gcx.breg;
    word slive = sr->free - sr->base;
    word blive = partial ? br->live_full + (br->free - gcx.bbase) : br->free - br->base;
    for (const gc_span &o : gcx.others)
        blive += o.free - o.base;
    double total = double(slive) + double(blive);
    double sshare = staken + btaken > 0 ? double(staken) / (double(staken) + double(btaken)) : 0.5;
    double allow = double(gc_allowance(word(total)));
    double reuse = double(gc_reuse_allowance(word(total)));
    note_high_point(sr, sr->base == sbase ? gcx.sfree : nullptr);
    note_high_point(br, br->base == bbase ? gcx.bfree : nullptr);
    region_set_allowance(sr, word(allow * sshare));
    region_set_allowance(br, word(allow * (1 - sshare)));
    region_reach_high_point(sr, word(reuse * sshare));
    region_reach_high_point(br, word(reuse * (1 - sshare)));
    if (sr->base == sbase)
        region_release_above_limit(sr, gcx.sfree);
    if (br->base == bbase)
        region_release_above_limit(br, gcx.bfree);
}

int garbage_collect(int type)
{
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    p->stringregion = ts->stringregion;
    p->blockregion = ts->blockregion;
    if (type == 1)
        p->collstat++;
    else if (type == Strings)
        p->collstr++;
    else if (type == Blocks)
        p->collblk++;
    p->colltot++;
    /* The sweep sizes the threshold by the memory figure the allocations
       since the last collection cached; it is read before it is reset. */
    uword avail = coexp_memcache;
    alcnum = 0;
    coexp_memcache = 0;
    forget_memory_figure();

    bool partial_wanted = gc_partial_wanted;
    gc_partial_wanted = false;
    if (ts->c == nullptr || ts->c->sp == nullptr)
        return 0;

    struct region *sr = ts->stringregion, *br = ts->blockregion;
    /* The kept blocks may hold garbage a partial collection cannot free;
       once they pass the last full collection's live bytes by a quarter
       a full one frees it, so that what a program touches stays within
       live data, that quarter and the allowance. */
    bool partial = partial_wanted && gc_torture_every == 0 && collection_serial != 0 &&
                   br->settled_serial == collection_serial && br->settled >= br->base && br->settled <= br->free &&
                   br->settled - br->base <= br->live_full + br->live_full / 4;
    collection_serial++;
    word staken = taken_since(sr), btaken = taken_since(br);
    char *sbase = sr->base, *bbase = br->base;

    gcx.active = true;
    gcx.ts = ts;
    gcx.sreg = sr;
    gcx.breg = br;
    gcx.sbase = sr->base;
    gcx.sfree = sr->free;
    gcx.bbase = partial ? br->settled : br->base;
    gcx.bfree = br->free;
    gather_other_regions();

    if (!quallist) {
        quallist = static_cast<dptr *>(malloc(1024 * sizeof(dptr)));
        equallist = quallist ? quallist + 1024 : nullptr;
    }
    qualfree = quallist;
    qualfail = quallist ? 0 : 1;
    /* Concatenation's note of where its last result ends and how far its
       reserve reaches names bytes that may move now. */
    gcx.sreg->concat_mark = nullptr;
    gcx.sreg->reserve_end = nullptr;

    reset_marking();
    mark_roots();
    if (partial)
        mark_kept_blocks(br->base, br->settled);
    sweep_coexps(avail);
    if (!qualfail)
        compact_strings();
    compact_blocks();
    unmark_other_regions();
    if (!partial)
        br->live_full = br->free - br->base;
    set_limits(partial, staken, btaken, sbase, bbase);
    sr->settled = sr->free;
    br->settled = br->free;
    sr->settled_serial = br->settled_serial = collection_serial;

    gcx.active = false;
    gcx.ts = nullptr;
    return 1;
}
