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
    TortureSetting() {
        const char *v = getenv("VEQENT_GCTORTURE");
        if (!v || !*v) return;
        char *end;
        errno = 0;
        long long n = strtoll(v, &end, 10);
        if (errno == 0 && *end == '\0' && n > 0) gc_torture_every = word(n);
    }
} torture_setting;

bool gc_torture_due() {
    if (gc_torture_every == 0) return false;
    if (++gc_torture_count < gc_torture_every) return false;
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
word coexp_threshold_after(word live, uword avail, word coexp_size) {
    if (live <= 125) return 250;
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
static void sweep_coexps(uword avail) {
    if (rootpstate.mainhead) rootpstate.mainhead->title = T_Coexpr;
    word live = 0;
    /* Freed blocks are never on this list: the marking reached them. */
    auto unmark_reached = [] {
        for (struct b_coexpr *ce : gcx.coexps) ce->title = T_Coexpr;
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
            if (gc_torture_every != 0) memset(ce, GcPoison, sizeof *ce);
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

int garbage_collect(int type) {
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    p->stringregion = ts->stringregion;
    p->blockregion = ts->blockregion;
    if (type == 1) p->collstat++;
    else if (type == Strings) p->collstr++;
    else if (type == Blocks) p->collblk++;
    p->colltot++;
    /* The sweep sizes the threshold by the memory figure the allocations
       since the last collection cached; it is read before it is reset. */
    uword avail = coexp_memcache;
    alcnum = 0;
    coexp_memcache = 0;
    forget_memory_figure();

    if (ts->c == nullptr || ts->c->sp == nullptr) return 0;

    gcx.active = true;
    gcx.ts = ts;
    gcx.sreg = ts->stringregion;
    gcx.breg = ts->blockregion;
    gcx.sbase = gcx.sreg->base;
    gcx.sfree = gcx.sreg->free;
    gcx.bbase = gcx.breg->base;
    gcx.bfree = gcx.breg->free;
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
    sweep_coexps(avail);
    if (!qualfail) compact_strings();
    compact_blocks();
    unmark_other_regions();

    gcx.active = false;
    gcx.ts = nullptr;
    return 1;
}
