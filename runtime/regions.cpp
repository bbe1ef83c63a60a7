/*
 * Regions: where strings and blocks live, how a thread finds room when its
 * current region is full, and the serial numbers of structures.
 *
 * A thread allocates only from its own current string and block regions,
 * which no other thread touches, so the fast path needs no lock.  Regions are
 * never given back: when a thread outgrows or abandons one it becomes public
 * (on the program's public list) for another thread, or a later `reserve`,
 * to take over.  Growth is geometric (IXGROWTH percent of the old size) so
 * that the number of collections stays low as a program's heap grows.
 *
 * A region's size is its capacity, not what the program touches: each
 * region has an allocation limit that follows the live data, past which
 * `reserve` collects although the region has room, and after a collection
 * the pages above the new limit go back to the system (the address range
 * stays the region's).
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include "runtime/alloc.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"

/* ---------------------------------------------------------------- settings */

word ssize = 500000;
word abrsize = 500000;
word mstksize = 50000 * 8;
word stksize = 2000 * 8;
word qualsize = 5000;
word memcushion = 20;
word memgrowth = 200;
/* A collection of little live data costs little more than the walk over
   what was allocated since the last one, whatever the floor; a floor of a
   megabyte keeps that in the processor's caches and a small program's
   footprint within a few megabytes of the run time's own. */
word gc_threshold_floor = word(1) << 20;

dptr *quallist, *qualfree, *equallist;
int qualfail;

/* Memory of regions comes from here; tests substitute an allocator that
   fails on request, to reach the paths taken when memory is short. */
void *(*region_memalloc)(size_t) = malloc;

constexpr word WordMax = INT64_MAX;

static inline struct region **public_head(struct progstate *p, int kind)
{
    return kind == Blocks ? &p->Public_blockregion : &p->Public_stringregion;
}

static inline struct region **thread_region(struct threadstate *ts, int kind)
{
    return kind == Blocks ? &ts->blockregion : &ts->stringregion;
}

static inline bool has_room(const struct region *r, word n) { return r->end - r->free >= n; }

/*
 * VEQENT_GCTHRESHOLD, read once when the process starts, before any region
 * exists: a whole number of bytes for the floor of the allocation limit, or
 * 0 to turn the limit off.  Anything else keeps the default, as an unusable
 * region size setting does.
 */
static struct ThresholdSetting {
    ThresholdSetting()
    {
        const char *v = getenv("VEQENT_GCTHRESHOLD");
        if (!v || !*v)
            return;
        char *end;
        errno = 0;
        long long n = strtoll(v, &end, 10);
        if (errno == 0 && *end == '\0' && n >= 0)
            gc_threshold_floor = word(n);
    }
} threshold_setting;

/*
 * What may be allocated before the next collection: twice the live bytes
 * while that is little (collections of little live data are cheap, and a
 * small program then collects seldom), but never more than half of them
 * plus 4 MB, so that a program that builds a large structure touches about
 * half as much again as it holds rather than twice it: the memory touched
 * follows live data plus allowance, and with a large heap the memory is
 * what a machine running several programs runs short of.
 *
 * Below the highest point a region reached before, the allowance is the
 * live bytes and up to 4 MB more (gc_reuse_allowance): those pages counted
 * in the program's peak already, and a program whose large structure was
 * replaced by a smaller one then collects as seldom as its earlier size
 * allowed.
 */
constexpr word AllowanceKnee = word(4) << 20;

word gc_allowance(word live)
{
    return std::min(2 * std::min(live, WordMax / 2), AllowanceKnee + live / 2);
}

word gc_reuse_allowance(word live)
{
    if (live <= AllowanceKnee)
        return 2 * live;
    return live > WordMax - AllowanceKnee ? WordMax : AllowanceKnee + live;
}

void region_set_allowance(struct region *r, word allow)
{
    word room = r->end - r->free;
    if (gc_threshold_floor > 0)
        allow = std::min({std::max(allow, gc_threshold_floor), r->size, room});
    else
        allow = room;
    r->limit = r->free + allow;
}

void region_set_limit(struct region *r, word live) { region_set_allowance(r, gc_allowance(live)); }

void region_reach_high_point(struct region *r, word reuse)
{
    if (!(r->high >= r->base && r->high <= r->end) || r->high < r->free)
        r->high = r->free;
    char *normal = r->limit;
    region_set_allowance(r, reuse);
    char *cap = std::min(r->limit, r->high);
    r->limit = std::max(normal, cap);
}

/*
 * Only whole pages between the limit and the end go back, and only up to
 * the page of the highest byte used since the last collection: the pages
 * above it were given back before or never touched.  Region memory comes
 * from malloc, which keeps its own records outside the block it handed
 * out, so dropping pages inside the block loses nothing but the garbage
 * they held; they come back zeroed when the region grows into them.
 */
void region_release_above_limit(struct region *r, char *old_free)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t lo = (reinterpret_cast<uintptr_t>(r->limit) + page - 1) & ~(page - 1);
    uintptr_t hi = (reinterpret_cast<uintptr_t>(old_free) + page - 1) & ~(page - 1);
    uintptr_t top = reinterpret_cast<uintptr_t>(r->end) & ~(page - 1);
    if (hi > top)
        hi = top;
    if (hi > lo)
        madvise(reinterpret_cast<void *>(lo), size_t(hi - lo), MADV_DONTNEED);
}

/* a * b / 100 for the region percentages, saturating instead of wrapping:
   a region so large that its growth would overflow gets the largest size,
   which new_region then cuts back to what memory allows. */
static word percent_of(word size, word pct)
{
    word q = size / 100, r;
    if (__builtin_mul_overflow(q, pct, &r))
        return WordMax;
    return r;
}

/* ------------------------------------------------------------- public list */

/* Put rp where old stands in the public list and take old off it. */
static void replace_public(struct region *old, struct region *rp, struct region **head)
{
    rp->Gprev = old->Gprev;
    rp->Gnext = old->Gnext;
    if (old->Gprev)
        old->Gprev->Gnext = rp;
    else
        *head = rp;
    if (old->Gnext)
        old->Gnext->Gprev = rp;
    old->Gprev = old->Gnext = nullptr;
}

/*
 * With old null, push rp at the head of the public list; otherwise rp takes
 * old's place in it.  A thread that ends hands its regions over this way.
 */
void region_make_public(struct region *rp, struct region *old, struct region **head)
{
    if (old) {
        replace_public(old, rp, head);
        return;
    }
    rp->Gprev = nullptr;
    rp->Gnext = *head;
    if (*head)
        (*head)->Gprev = rp;
    *head = rp;
}

/*
 * A public region with n bytes free and at least half rp's size takes rp's
 * place: rp goes public and the found region is returned for the caller to
 * make current.  The half-size rule keeps a thread from swapping itself
 * into ever smaller regions and collecting all the time.
 */
struct region *swap_public_region(struct region *rp, word n, int kind)
{
    struct region **head = public_head(curpstate, kind);
    int mtx = kind == Blocks ? MtxPublicBlocks : MtxPublicStrings;
    mutex_lock(mtx);
    for (struct region *p = *head; p; p = p->Gnext) {
        if (has_room(p, n) && p->size >= rp->size / 2) {
            replace_public(p, rp, head);
            mutex_unlock(mtx);
            return p;
        }
    }
    mutex_unlock(mtx);
    return nullptr;
}

/* ----------------------------------------------------------------- regions */

/*
 * A region record and `size` bytes of memory for a request of n bytes.
 * When the memory is not there the excess over n is halved until it is, or
 * until the size falls below max(n, 5000): a smaller region would fill at
 * once and only cause collections.
 */
struct region *new_region(word n, word size)
{
    if (size < n)
        size = (size <= 0 || size > WordMax - n) ? n : size + n;
    struct region *rp = static_cast<struct region *>(malloc(sizeof(struct region)));
    if (!rp)
        return nullptr;
    word floor = std::max<word>(n, 5000);
    for (;;) {
        char *mem = static_cast<char *>(region_memalloc(size_t(size)));
        if (mem) {
            memset(rp, 0, sizeof *rp);
            rp->size = size;
            rp->base = rp->free = mem;
            rp->end = mem + size;
            region_set_limit(rp, 0);
            return rp;
        }
        size = n + (size - n) / 2 - 1;
        if (size < floor)
            break;
    }
    free(rp);
    forget_memory_figure();
    return nullptr;
}

/*
 * Append nr to the thread chain that r belongs to, and to the all-regions
 * list right after the region that was last in that chain: regions one
 * thread used in turn stay neighbours, which the collector's walk of the
 * other regions does not need but &regions reads in that order.
 */
static void link_new_region(struct region *r, struct region *nr, int kind)
{
    int mtx = kind == Blocks ? MtxBlockRegions : MtxStringRegions;
    /* The chain is walked under the lock too: a region that went public
       and was taken over by another thread leaves two threads growing the
       same chain. */
    mutex_lock(mtx);
    struct region *last = r;
    while (last->Tnext)
        last = last->Tnext;
    last->Tnext = nr;
    nr->Tprev = last;
    nr->prev = last;
    nr->next = last->next;
    if (last->next)
        last->next->prev = nr;
    last->next = nr;
    mutex_unlock(mtx);
}

/* The answer of `reserve`: n bytes of r at its free pointer, which the
   allocation that follows takes on its fast path, so the limit must not
   stand in their way. */
static char *room_in(struct region *r, word n)
{
    region_allow(r, n);
    return r->free;
}

/*
 * Try the first public region of at least `minsize` (and, when halfof is
 * given, at least half its size): it becomes the thread's current region,
 * the old current one takes its place in the public list, and a collection
 * runs on it.  Only one candidate is tried: walking on would collect again
 * and again for one request.  The world is stopped by the caller.
 */
static char *try_public_after_collect(struct threadstate *ts, int kind, word want, word n, word minsize, word halfof)
{
    struct region **head = public_head(curpstate, kind);
    struct region **cur = thread_region(ts, kind);
    for (struct region *p = *head; p; p = p->Gnext) {
        if (p->size < minsize || p->size < halfof / 2)
            continue;
        int mtx = kind == Blocks ? MtxPublicBlocks : MtxPublicStrings;
        mutex_lock(mtx);
        replace_public(p, *cur, head);
        mutex_unlock(mtx);
        *cur = p;
        garbage_collect(kind);
        return has_room(p, want) ? room_in(p, n) : nullptr;
    }
    return nullptr;
}

/*
 * `reserve`: make n bytes free in the thread's current region of the kind
 * and answer the address (the caller still advances the free pointer), or
 * null with the error pending.  In order of cost: the current region, once
 * it is below its limit (a region past it collects first, so that what a
 * program touches follows its live data rather than the region's size); a
 * public region that has the room; a collection (which must also leave the
 * cushion free, or the next request would collect at once); a public region
 * with a collection; a new region; and, when memory is short, whatever a
 * collection of any large enough public region gives.  The n bytes
 * answered are always below the region's limit, so a caller that reserves
 * for several allocations makes them all without a collection between.
 *
 * A collection moves the strings or blocks of the current regions: callers
 * hold their pointers in Tended records across this call.
 */
static char *reserve_region(int kind, word n, struct region **made)
{
    if (n < 0 || n > WordMax - 5000 - memcushion) {
        set_pending_error(kind == Blocks ? 307 : 306);
        return nullptr;
    }
    struct threadstate *ts = get_curtstate();
    struct region **cur = thread_region(ts, kind);
    bool collected = false;
    if (gc_torture_due()) {
        thread_control(3);
        garbage_collect(kind);
        thread_control(2);
        collected = true;
    }
    struct region *r = *cur;
    if (has_room(r, n)) {
        if (!collected && r->limit - r->free < n) {
            thread_control(3);
            /* Before the program's first frame nothing collects: the
               limit moves on as if a collection had found it all live. */
            gc_partial_wanted = true;
            if (!garbage_collect(kind))
                region_set_limit(r, r->free - r->base);
            thread_control(2);
        }
        if (has_room(r, n))
            return room_in(r, n);
    }

    if (struct region *p = swap_public_region(r, n, kind)) {
        *cur = p;
        return room_in(p, n);
    }

    word want = std::max(n, percent_of(r->size, memcushion));
    thread_control(3);
    garbage_collect(kind);
    /* Read while the world is stopped: r may go public below and another
       thread allocate in it. */
    word kept = r->free - r->base;
    if (has_room(r, want)) {
        thread_control(2);
        return room_in(r, n);
    }
    if (char *room = try_public_after_collect(ts, kind, want, n, want, r->size)) {
        thread_control(2);
        return room;
    }
    thread_control(2);

    word grown = std::max(percent_of(r->size, memgrowth), std::max(n + memcushion, word(5000)));
    if (struct region *nr = new_region(n, grown)) {
        /* What the full region kept is live: the new one may take as much
           again, twice, before it collects. */
        region_set_limit(nr, kept);
        int mtx = kind == Blocks ? MtxPublicBlocks : MtxPublicStrings;
        mutex_lock(mtx);
        region_make_public(*cur, nullptr, public_head(curpstate, kind));
        mutex_unlock(mtx);
        link_new_region(r, nr, kind);
        *cur = nr;
        if (made)
            *made = nr;
        return room_in(nr, n);
    }

    thread_control(3);
    if (char *room = try_public_after_collect(ts, kind, want, n, want, 0)) {
        thread_control(2);
        return room;
    }
    thread_control(2);
    if (struct region *p = swap_public_region(*cur, n, kind)) {
        *cur = p;
        return room_in(p, n);
    }
    set_pending_error(kind == Blocks ? 307 : (qualfail ? 304 : 306));
    return nullptr;
}

char *reserve_0(int kind, word n) { return reserve_region(kind, n, nullptr); }

/* The monitored form tells the monitor of each new region and its size
   (event 242 for blocks, 241 for strings: the codes -14 and -15 as bytes). */
char *reserve_1(int kind, word n)
{
    struct region *made = nullptr;
    char *room = reserve_region(kind, n, &made);
    if (made)
        report_event_int(kind == Blocks ? E_BlkRegion : E_StrRegion, made->size);
    return room;
}

/* ---------------------------------------------------------- serial numbers */

/*
 * A serial number from a program counter once the program is concurrent.
 * Each thread takes numbers in batches of 1024, so counters shared by all
 * threads are touched once per batch; numbers stay unique per counter but
 * are no longer in allocation order across threads.  The batch slot is
 * picked by address bits 3-5, which separates the program state's six
 * adjacent counters; two counters that share a slot only refetch batches.
 */
word next_serial(word *counter)
{
    struct threadstate *ts = get_curtstate();
    int slot = int((reinterpret_cast<uintptr_t>(counter) >> 3) & (NSerialBatches - 1));
    if (ts->ser_counter[slot] == counter && ts->ser_next[slot] < ts->ser_limit[slot])
        return ts->ser_next[slot]++;
    word v = std::atomic_ref<word>(*counter).fetch_add(1024);
    ts->ser_counter[slot] = counter;
    ts->ser_next[slot] = v + 1;
    ts->ser_limit[slot] = v + 1024;
    return v;
}

/* ----------------------------------------------------------------- initalloc */

/* Start-up errors name the icode file as the command line gave it. */
static const char *icode_name() { return prog_name ? prog_name : ""; }

/* The first region of a kind: the record start-up made, or a new one of the
   configured size; the memory is allocated here. */
static struct region *first_region(struct region *rp, word size, const char *failmsg)
{
    if (!rp) {
        rp = static_cast<struct region *>(calloc(1, sizeof(struct region)));
        if (!rp)
            startup_error(icode_name(), failmsg);
        rp->size = size;
    }
    if (!rp->base) {
        rp->base = static_cast<char *>(region_memalloc(size_t(rp->size)));
        if (!rp->base)
            startup_error(icode_name(), failmsg);
        rp->free = rp->base;
        rp->end = rp->base + rp->size;
        region_set_limit(rp, 0);
    }
    return rp;
}

/*
 * At program load: the code buffer (none for a program loaded at run time,
 * whose code lives in its &main block), the memory of the first string and
 * block regions (records made by start-up, or made here with the configured
 * sizes) and, for the root program, the collector's qualifier list.  The
 * thread state of the program gets the same regions when it has none.
 */
void initalloc(word codesize, struct progstate *p)
{
    if (codesize > word(4294967295))
        startup_error(icode_name(), "icode file too large");
    if (codesize > 0) {
        p->code_base = static_cast<char *>(malloc(size_t(codesize)));
        if (!p->code_base)
            startup_error(icode_name(), "insufficient memory, corrupted icode file, or wrong platform");
    }
    p->stringregion = first_region(p->stringregion, ssize, "insufficient memory for string region");
    p->blockregion = first_region(p->blockregion, abrsize, "insufficient memory for block region");
    if (struct threadstate *ts = p->tstate) {
        if (!ts->stringregion)
            ts->stringregion = p->stringregion;
        if (!ts->blockregion)
            ts->blockregion = p->blockregion;
    }
    if (p == &rootpstate && !quallist) {
        size_t n = std::max<size_t>(size_t(qualsize) / sizeof(dptr), 1);
        quallist = static_cast<dptr *>(malloc(n * sizeof(dptr)));
        if (!quallist)
            startup_error(icode_name(), "insufficient memory for qualifier list");
        qualfree = quallist;
        equallist = quallist + n;
    }
}
