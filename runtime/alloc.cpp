/*
 * The typed allocators: one per block type, each building its block in the
 * calling thread's current region and filling its fixed fields.
 *
 * Two rules hold for every allocator here, because the collector depends on
 * them from the first collection on:
 *  - every field the collector traces (descriptors, block pointers) holds a
 *    valid value when the allocator returns: &null for descriptors the
 *    caller has yet to fill, 0 for pointers.  A block is reachable the
 *    moment its address is stored anywhere, and the caller may allocate
 *    again before it has filled in everything;
 *  - descriptors taken from the caller are tended across `reserve`, and the
 *    values stored are read back from the tended slots afterwards, because
 *    the collection inside `reserve` may have moved what they point at.
 *
 * Sizes are checked before anything else: a count whose block would not fit
 * in a word leaves error 307 (306 for strings) pending at once, rather than
 * wrapping into a small block the caller would then overrun.
 *
 * The _1 twins report their allocation event to the monitor first and then
 * do exactly what the plain form does.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "runtime/alloc.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/lists.h"

constexpr word WordMax = INT64_MAX;

word alcnum;
word coexp_threshold = 250;
uword coexp_memcache;
struct b_coexpr *coexp_list;

/* --------------------------------------------------------------- helpers */

/*
 * Take n bytes of the thread's current block region, reserving first when
 * they are missing.  `reserve` may switch the thread to another region, so
 * the region is read again after it.
 */
static inline char *take_block(struct threadstate *ts, word n)
{
    struct region *r = ts->blockregion;
    if (!DiffPtrsFit(r, n)) {
        if (!reserve(Blocks, n))
            return nullptr;
        r = ts->blockregion;
    }
    char *p = r->free;
    r->free += n;
    ts->blocktotal += n;
    return p;
}

/* a + b * c in bytes, or -1 when it does not fit in a word. */
static inline word block_bytes(word a, word b, word c)
{
    word prod, sum;
    if (b < 0 || __builtin_mul_overflow(b, c, &prod) || __builtin_add_overflow(a, prod, &sum))
        return -1;
    return sum;
}

static inline void set_null(descrip *d, word n)
{
    for (word i = 0; i < n; i++)
        d[i] = nulldesc;
}

/* A serial number from a program counter: batched per thread once the
   program is concurrent, one atomic increment before that. */
static inline word take_serial(word *counter)
{
    if (is_concurrent)
        return next_serial(counter);
    return std::atomic_ref<word>(*counter).fetch_add(1);
}

/* A descriptor that keeps a block alive and up to date across a collection,
   for allocators that are handed bare block pointers. */
static inline void block_desc(union block *bp, descrip *d)
{
    if (bp)
        MakeDesc(D_Blocked | uword(bp->title), bp, d);
    else
        *d = nulldesc;
}

static void fail307() { set_pending_error(307); }

/* ---------------------------------------------------------- large integer */

/* Digits unset: the arithmetic writes every one of them. */
struct b_bignum *alclargeint_0(word ndigits)
{
    word size = block_bytes(43, ndigits, 4);
    if (size < 0) {
        fail307();
        return nullptr;
    }
    size &= ~word(7);
    struct b_bignum *bp = reinterpret_cast<struct b_bignum *>(take_block(get_curtstate(), size));
    if (!bp)
        return nullptr;
    bp->title = T_Lrgint;
    bp->blksize = size;
    bp->msd = 0;
    bp->lsd = ndigits - 1;
    bp->sign = 0;
    return bp;
}

struct b_bignum *alclargeint_1(word ndigits)
{
    word size = block_bytes(43, ndigits, 4);
    if (size >= 0)
        report_event_int(E_Lrgint, size & ~word(7));
    return alclargeint_0(ndigits);
}

/* -------------------------------------------------------------------- cset */

struct b_cset *alccset_0()
{
    struct b_cset *bp = reinterpret_cast<struct b_cset *>(take_block(get_curtstate(), sizeof(struct b_cset)));
    if (!bp)
        return nullptr;
    bp->title = T_Cset;
    bp->size = -1;
    memset(bp->bits, 0, sizeof bp->bits);
    return bp;
}

struct b_cset *alccset_1()
{
    report_event_int(E_Cset, sizeof(struct b_cset));
    return alccset_0();
}

/* -------------------------------------------------------------------- file */

/* Every file block has a mutex of its own, so that lock(f) works on any
   file once the program becomes concurrent. */
struct b_file *alcfile_0(void *handle, word status, dptr name)
{
    struct threadstate *ts = get_curtstate();
    Tended<1> t;
    t[0] = *name;
    struct b_file *fp = reinterpret_cast<struct b_file *>(take_block(ts, sizeof(struct b_file)));
    if (!fp)
        return nullptr;
    fp->title = T_File;
    fp->fd.fp = handle;
    fp->status = status;
    fp->mutexid = get_mutex(&rmtx_attr);
    fp->serial = 0;
    fp->fname = t[0];
    return fp;
}

struct b_file *alcfile_1(void *handle, word status, dptr name)
{
    report_event_int(E_File, sizeof(struct b_file));
    return alcfile_0(handle, status, name);
}

/* --------------------------------------------------------- set and table */

/* A set or table header with no segments yet; the hash-table code adds
   them.  The default value of a table starts as &null: the caller sets it,
   but the collector may see the header first. */
union block *alchash_0(int tcode)
{
    if (tcode != T_Set && tcode != T_Table) {
        fail307();
        return nullptr;
    }
    word size = tcode == T_Table ? sizeof(struct b_table) : sizeof(struct b_set);
    struct progstate *p = curpstate;
    struct b_table *bp = reinterpret_cast<struct b_table *>(take_block(get_curtstate(), size));
    if (!bp)
        return nullptr;
    bp->title = tcode;
    bp->size = 0;
    bp->id = take_serial(tcode == T_Table ? &p->table_ser : &p->set_ser);
    bp->flags = 0;
    bp->mutexid = 0;
    bp->mask = 0;
    for (int i = 0; i < HSegs; i++)
        bp->hdir[i] = nullptr;
    if (tcode == T_Table)
        bp->defvalue = nulldesc;
    return reinterpret_cast<union block *>(bp);
}

union block *alchash_1(int tcode)
{
    if (tcode == T_Set)
        report_event_int(E_Set, sizeof(struct b_set));
    else if (tcode == T_Table)
        report_event_int(E_Table, sizeof(struct b_table));
    return alchash_0(tcode);
}

struct b_slots *alchashblock_0(word nslots)
{
    word size = block_bytes(16, nslots, 8);
    if (size < 0) {
        fail307();
        return nullptr;
    }
    struct b_slots *bp = reinterpret_cast<struct b_slots *>(take_block(get_curtstate(), size));
    if (!bp)
        return nullptr;
    bp->title = T_Slots;
    bp->blksize = size;
    for (word i = 0; i < nslots; i++)
        bp->hslots[i] = nullptr;
    return bp;
}

struct b_slots *alchashblock_1(word nslots)
{
    word size = block_bytes(16, nslots, 8);
    if (size >= 0)
        report_event_int(E_Slots, size);
    return alchashblock_0(nslots);
}

/* Set and table elements: the link and hash number are the hash-table
   code's; the member or key arrive tended. */
struct b_selem *alcsetelem_0(dptr member, uword hn)
{
    struct threadstate *ts = get_curtstate();
    Tended<1> t;
    t[0] = *member;
    struct b_selem *ep = reinterpret_cast<struct b_selem *>(take_block(ts, sizeof(struct b_selem)));
    if (!ep)
        return nullptr;
    ep->title = T_Selem;
    ep->clink = nullptr;
    ep->hashnum = hn;
    ep->setmem = t[0];
    return ep;
}

struct b_selem *alcsetelem_1(dptr member, uword hn)
{
    report_event_int(E_Selem, sizeof(struct b_selem));
    return alcsetelem_0(member, hn);
}

/* The key and the value are the caller's to fill; both start as &null. */
struct b_telem *alctableelem_0()
{
    struct b_telem *ep = reinterpret_cast<struct b_telem *>(take_block(get_curtstate(), sizeof(struct b_telem)));
    if (!ep)
        return nullptr;
    ep->title = T_Telem;
    ep->clink = nullptr;
    ep->hashnum = 0;
    ep->tref = nulldesc;
    ep->tval = nulldesc;
    return ep;
}

struct b_telem *alctableelem_1()
{
    report_event_int(E_Telem, sizeof(struct b_telem));
    return alctableelem_0();
}

/* t[k] before the assignment that creates the element. */
struct b_tvtbl *alctabletv_0(dptr tbl, dptr key, uword hn)
{
    struct threadstate *ts = get_curtstate();
    Tended<2> t;
    t[0] = *tbl;
    t[1] = *key;
    struct b_tvtbl *tp = reinterpret_cast<struct b_tvtbl *>(take_block(ts, sizeof(struct b_tvtbl)));
    if (!tp)
        return nullptr;
    tp->title = T_Tvtbl;
    tp->clink = BlkLoc(t[0]);
    tp->hashnum = hn;
    tp->tref = t[1];
    return tp;
}

struct b_tvtbl *alctabletv_1(dptr tbl, dptr key, uword hn)
{
    report_event_int(E_Tvtbl, sizeof(struct b_tvtbl));
    return alctabletv_0(tbl, key, hn);
}

/* ---------------------------------------------------------------- patterns */

/* The builder stores the first element once the graph exists. */
struct b_pattern *alcpattern_0(word stck_size)
{
    struct progstate *p = curpstate;
    struct b_pattern *pp = reinterpret_cast<struct b_pattern *>(take_block(get_curtstate(), sizeof(struct b_pattern)));
    if (!pp)
        return nullptr;
    pp->title = T_Pattern;
    pp->id = take_serial(&p->pat_ser);
    pp->stck_size = stck_size;
    pp->pe = nullptr;
    return pp;
}

struct b_pattern *alcpattern_1(word stck_size)
{
    report_event_int(E_Pattern, sizeof(struct b_pattern));
    return alcpattern_0(stck_size);
}

/* `extra` is the builder's second word (the position that created the
   element); the index starts at 0 until the builder numbers the graph. */
struct b_pelem *alcpatternelem_0(word pcode, word extra)
{
    struct b_pelem *pe = reinterpret_cast<struct b_pelem *>(take_block(get_curtstate(), sizeof(struct b_pelem)));
    if (!pe)
        return nullptr;
    pe->title = T_Pelem;
    pe->pcode = pcode;
    pe->pthen = nullptr;
    pe->index = 0;
    pe->extra = extra;
    pe->parameter = nulldesc;
    return pe;
}

/* n elements one after another, taken in one step: the copy of a whole
   graph then meets at most one collection, before any element exists.
   Each starts as alcpatternelem_0 leaves an element (pcode PC_EOP). */
struct b_pelem *alcpatternelems(word n)
{
    word bytes = block_bytes(0, n, word(sizeof(struct b_pelem)));
    if (n < 1 || bytes < 0) {
        set_pending_error(307);
        return nullptr;
    }
    struct b_pelem *pe = reinterpret_cast<struct b_pelem *>(take_block(get_curtstate(), bytes));
    if (!pe)
        return nullptr;
    for (word k = 0; k < n; k++) {
        pe[k].title = T_Pelem;
        pe[k].pcode = 212;
        pe[k].pthen = nullptr;
        pe[k].index = 0;
        pe[k].extra = 0;
        pe[k].parameter = nulldesc;
    }
    return pe;
}

struct b_pelem *alcpatternelem_1(word pcode, word extra)
{
    report_event_int(E_Pelem, sizeof(struct b_pelem));
    return alcpatternelem_0(pcode, extra);
}

/* ------------------------------------------------------------------- lists */

/* Both the header and the element block are checked for before either is
   taken: with one reservation no collection can fall between them, so the
   header needs no tending while the element block is made. */
static struct b_list *make_list(word size, word nslots)
{
    if (nslots < 0 || nslots > MaxListSlots || size < -1 || size > nslots) {
        fail307();
        return nullptr;
    }
    word lsize = 56 + 16 * nslots;
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    char *room = take_block(ts, sizeof(struct b_list) + lsize);
    if (!room)
        return nullptr;
    struct b_list *hp = reinterpret_cast<struct b_list *>(room);
    struct b_lelem *bp = reinterpret_cast<struct b_lelem *>(room + sizeof(struct b_list));

    hp->title = T_List;
    if (size < 0) {
        /* Internal lists (message queues) count down from -1, so programs
           never see their serials among their own. */
        hp->id = std::atomic_ref<word>(p->intern_list_ser).fetch_sub(1);
        size = 0;
    } else {
        hp->id = take_serial(&p->list_ser);
    }
    hp->size = size;
    hp->flags = 0;
    hp->mutexid = 0;
    hp->max = 0;
    hp->full = hp->empty = 0;
    hp->cvfull = hp->cvempty = 0;
    hp->listhead = hp->listtail = reinterpret_cast<union block *>(bp);

    bp->title = T_Lelem;
    bp->blksize = lsize;
    bp->listprev = bp->listnext = reinterpret_cast<union block *>(hp);
    bp->nslots = nslots;
    bp->first = 0;
    bp->nused = size;
    set_null(bp->lslots, nslots);
    return hp;
}

struct b_list *alclist_0(word size, word nslots) { return make_list(size, nslots); }

/*
 * The caller fills slots 0 .. size-1 itself.  They are set to &null here as
 * well: a caller that converts or copies its elements may allocate, and so
 * collect, before the last slot is filled.
 */
struct b_list *alclist_uninit_0(word size, word nslots) { return make_list(size, nslots); }

static void report_list_events(word nslots)
{
    report_event_int(E_List, sizeof(struct b_list));
    if (nslots >= 0 && nslots <= MaxListSlots)
        report_event_int(E_Lelem, 56 + 16 * nslots);
}

struct b_list *alclist_1(word size, word nslots)
{
    report_list_events(nslots);
    return alclist_0(size, nslots);
}

struct b_list *alclist_uninit_1(word size, word nslots)
{
    report_list_events(nslots);
    return alclist_uninit_0(size, nslots);
}

/* A further element block for a growing list; the caller links it into the
   ring, so both links start at 0. */
struct b_lelem *alclstb_0(word nslots, word first, word nused)
{
    if (nslots < 0 || nslots > MaxListSlots) {
        fail307();
        return nullptr;
    }
    word lsize = 56 + 16 * nslots;
    struct b_lelem *bp = reinterpret_cast<struct b_lelem *>(take_block(get_curtstate(), lsize));
    if (!bp)
        return nullptr;
    bp->title = T_Lelem;
    bp->blksize = lsize;
    bp->listprev = bp->listnext = nullptr;
    bp->nslots = nslots;
    bp->first = first;
    bp->nused = nused;
    set_null(bp->lslots, nslots);
    return bp;
}

struct b_lelem *alclstb_1(word nslots, word first, word nused) { return alclstb_0(nslots, first, nused); }

/* A list over a packed array.  The array is tended while the header is
   made, and its back pointer is set from the tended (possibly moved)
   address. */
struct b_list *alclisthdr(word size, union block *arr)
{
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    Tended<1> t;
    block_desc(arr, &t[0]);
    struct b_list *hp = reinterpret_cast<struct b_list *>(take_block(ts, sizeof(struct b_list)));
    if (!hp)
        return nullptr;
    arr = BlkLoc(t[0]);
    hp->title = T_List;
    hp->size = size;
    hp->id = take_serial(&p->list_ser);
    hp->flags = 0;
    hp->mutexid = 0;
    hp->max = 0;
    hp->full = hp->empty = 0;
    hp->cvfull = hp->cvempty = 0;
    hp->listhead = arr;
    hp->listtail = nullptr;
    if (arr)
        arr->intarray.listp = reinterpret_cast<union block *>(hp);
    return hp;
}

/* Packed arrays always have room for one element, so that an empty one
   still has a valid element address. */
static char *make_array(word n, int tcode)
{
    if (n < 0 || n > MaxListSlots) {
        fail307();
        return nullptr;
    }
    word size = (std::max<word>(n, 1) + 4) * 8;
    struct b_intarray *ap = reinterpret_cast<struct b_intarray *>(take_block(get_curtstate(), size));
    if (!ap)
        return nullptr;
    ap->title = tcode;
    ap->blksize = size;
    ap->listp = nullptr;
    ap->dims = nullptr;
    return reinterpret_cast<char *>(ap);
}

struct b_intarray *alcintarray(word n) { return reinterpret_cast<struct b_intarray *>(make_array(n, T_Intarray)); }

struct b_realarray *alcrealarray(word n) { return reinterpret_cast<struct b_realarray *>(make_array(n, T_Realarray)); }

/* ------------------------------------------------------- records, refresh */

/*
 * A record of a constructor; its serial comes from the counter the
 * constructor's block carries.  Fields start as &null and the mutex id as
 * 0: the caller fills both, but possibly after further allocations.
 */
struct b_record *alcrecd_0(word nfields, union block *recptr)
{
    word size = block_bytes(48, nfields, 16);
    if (size < 0) {
        fail307();
        return nullptr;
    }
    struct b_record *rp = reinterpret_cast<struct b_record *>(take_block(get_curtstate(), size));
    if (!rp)
        return nullptr;
    rp->title = T_Record;
    rp->blksize = size;
    rp->id = take_serial(&recptr->proc.fstatic);
    rp->flags = 0;
    rp->mutexid = 0;
    rp->recdesc = recptr;
    set_null(rp->fields, nfields);
    return rp;
}

struct b_record *alcrecd_1(word nfields, union block *recptr)
{
    word size = block_bytes(48, nfields, 16);
    if (size >= 0)
        report_event_int(E_Record, size);
    return alcrecd_0(nfields, recptr);
}

/* The co-expression code fills the frame words and the descriptors; until
   it does they hold zeros and &null. */
struct b_refresh *alcrefresh_0(char *entry, word nargs, word nlocals)
{
    word n;
    if (nargs < 0 || nlocals < 0 || __builtin_add_overflow(nargs, nlocals, &n)) {
        fail307();
        return nullptr;
    }
    word size = block_bytes(120, n, 16);
    if (size < 0) {
        fail307();
        return nullptr;
    }
    struct b_refresh *rp = reinterpret_cast<struct b_refresh *>(take_block(get_curtstate(), size));
    if (!rp)
        return nullptr;
    rp->title = T_Refresh;
    rp->blksize = size;
    rp->nlocals = nlocals;
    rp->ep = reinterpret_cast<word>(entry);
    memset(rp->pfmkr, 0, sizeof rp->pfmkr);
    set_null(rp->elems, n);
    return rp;
}

struct b_refresh *alcrefresh_1(char *entry, word nargs, word nlocals) { return alcrefresh_0(entry, nargs, nlocals); }

/* ----------------------------------------------- trapped variables, cons */

struct b_tvsubs *alcsubstrtv_0(word len, word pos, dptr var)
{
    struct threadstate *ts = get_curtstate();
    Tended<1> t;
    t[0] = *var;
    struct b_tvsubs *tp = reinterpret_cast<struct b_tvsubs *>(take_block(ts, sizeof(struct b_tvsubs)));
    if (!tp)
        return nullptr;
    tp->title = T_Tvsubs;
    tp->sslen = len;
    tp->sspos = pos;
    tp->ssvar = t[0];
    return tp;
}

struct b_tvsubs *alcsubstrtv_1(word len, word pos, dptr var)
{
    report_event_int(E_Tvsubs, sizeof(struct b_tvsubs));
    return alcsubstrtv_0(len, pos, var);
}

struct b_tvmonitored *alcmonitortv(dptr var, struct progstate *p)
{
    struct threadstate *ts = get_curtstate();
    Tended<1> t;
    t[0] = *var;
    struct b_tvmonitored *tp = reinterpret_cast<struct b_tvmonitored *>(take_block(ts, sizeof(struct b_tvmonitored)));
    if (!tp)
        return nullptr;
    tp->title = T_Tvmonitored;
    tp->tv_prog = p;
    tp->tv_var = t[0];
    return tp;
}

struct b_cons *alccons(union block *data, union block *next)
{
    struct threadstate *ts = get_curtstate();
    Tended<2> t;
    block_desc(data, &t[0]);
    block_desc(next, &t[1]);
    struct b_cons *cp = reinterpret_cast<struct b_cons *>(take_block(ts, sizeof(struct b_cons)));
    if (!cp)
        return nullptr;
    cp->title = T_Cons;
    cp->data = data ? BlkLoc(t[0]) : nullptr;
    cp->next = next ? BlkLoc(t[1]) : nullptr;
    return cp;
}

void alloc_hook2_0(union block *) {}
void alloc_hook2_1(union block *) {}
void no_event(word) {}

/* ----------------------------------------------------------------- strings */

/*
 * n bytes at the string region's free pointer, copied from s when given.
 * Consecutive calls with nothing else allocated between them return
 * adjacent bytes, which concatenation relies on to extend a string in
 * place.  The source may itself lie in the string region, so it is tended
 * (as a qualifier) across the reservation and copied from where the
 * collection left it.
 */
char *alcstr_0(const char *s, word slen)
{
    if (slen < 0) {
        set_pending_error(306);
        return nullptr;
    }
    struct threadstate *ts = get_curtstate();
    struct region *r = ts->stringregion;
    if (!DiffPtrsFit(r, slen)) {
        Tended<1> t;
        if (s)
            MakeStr(const_cast<char *>(s), slen, &t[0]);
        if (!reserve(Strings, slen))
            return nullptr;
        if (s)
            s = StrLoc(t[0]);
        r = ts->stringregion;
    }
    char *d = r->free;
    if (s && slen > 0)
        memmove(d, s, size_t(slen));
    r->free += slen;
    ts->stringtotal += slen;
    return d;
}

char *alcstr_1(const char *s, word slen)
{
    if (slen >= 0)
        report_event_int(E_String, slen);
    return alcstr_0(s, slen);
}

/* ---------------------------------------------------------- co-expressions */

/*
 * The region size a thread made from a co-expression will get: a share of
 * the available memory that shrinks as threads multiply, so that hundreds
 * of threads do not each claim a large heap.
 */
word thread_heap_size(word narthreads, uword avail)
{
    uword per_mille = narthreads <= 32 ? 5 : narthreads <= 96 ? 4 : narthreads <= 224 ? 3 : narthreads <= 480 ? 2 : 1;
    uword size = avail / 1000 * per_mille + avail % 1000 * per_mille / 1000;
    if (size > uword(WordMax))
        size = uword(WordMax);
    return std::max<word>(word(size), 5000);
}

/* One C-heap allocation, retried once after a collection of co-expression
   space (which frees unreachable co-expressions). */
static void *heap_alloc_retry(size_t size, bool zeroed)
{
    void *p = zeroed ? calloc(1, size) : malloc(size);
    if (p)
        return p;
    thread_control(3);
    garbage_collect(1);
    thread_control(2);
    return zeroed ? calloc(1, size) : malloc(size);
}

/*
 * A co-expression block.  With a <= 0 an ordinary one of the configured
 * size; with a > 0 the &main of a program loaded at run time, with room for
 * that program's state, its first thread state, a bytes of code and b bytes
 * of stack.  The whole header is cleared first: the collector walks the
 * block's tend chain, registers, refresh descriptor and queues as soon as
 * the block is on coexp_list.
 */
struct b_coexpr *alccoexp(word a, word b)
{
    mutex_lock(MtxCoexpAlloc);
    if (alcnum > coexp_threshold || gc_torture_due()) {
        thread_control(3);
        garbage_collect(1);
        thread_control(2);
    }
    size_t size;
    if (a <= 0) {
        size = std::max<size_t>(size_t(stksize), sizeof(struct b_coexpr));
    } else {
        word extra;
        if (b < 0 || __builtin_add_overflow(a, b, &extra) ||
            __builtin_add_overflow(
                extra, word(sizeof(struct b_coexpr) + sizeof(struct progstate) + sizeof(struct threadstate)), &extra)) {
            mutex_unlock(MtxCoexpAlloc);
            set_pending_error(305);
            return nullptr;
        }
        size = size_t(extra);
    }
    struct b_coexpr *ep = static_cast<struct b_coexpr *>(heap_alloc_retry(size, a > 0));
    if (!ep) {
        mutex_unlock(MtxCoexpAlloc);
        set_pending_error(305);
        return nullptr;
    }
    alcnum++;
    if (coexp_memcache == 0)
        coexp_memcache = physical_memory(1);
    uword avail = coexp_memcache;
    mutex_unlock(MtxCoexpAlloc);

    memset(ep, 0, sizeof *ep);
    ep->title = T_Coexpr;
    ep->cequeue = ep->inbox = ep->outbox = nulldesc;
    ep->freshblk = nulldesc;
    ep->id = a > 0 ? 1 : take_serial(&curpstate->coexp_ser);
    ep->ini_blksize = ep->ini_ssize = thread_heap_size(std::atomic_ref<int>(NARthreads).load(), avail);

    if (a > 0) {
        struct progstate *pp = reinterpret_cast<struct progstate *>(ep + 1);
        struct threadstate *tp = reinterpret_cast<struct threadstate *>(pp + 1);
        pp->tstate = tp;
        ep->program = pp;
        ep->tstate = tp;
        ep->isProghead = 1;
    } else {
        ep->program = curpstate;
    }
    make_sem(ep);

    mutex_lock(MtxCoexpList);
    ep->nextstk = coexp_list;
    coexp_list = ep;
    mutex_unlock(MtxCoexpList);
    return ep;
}

struct activator_chunk *alcactstack()
{
    struct activator_chunk *ap =
        static_cast<struct activator_chunk *>(heap_alloc_retry(sizeof(struct activator_chunk), true));
    if (!ap) {
        set_pending_error(305);
        return nullptr;
    }
    return ap;
}

/* ----------------------------------------------------------- message queues */

/*
 * A message queue: an internal list (never seen by the program as one of
 * its own) with a mutex and two condition variables bound to it, the
 * not-full condition for senders and the not-empty one for receivers.
 */
int alcmsgqueue(dptr result, word capacity)
{
    int mtx = get_mutex(&rmtx_attr);
    int cvfull = get_cv(mtx);
    int cvempty = get_cv(mtx);
    struct b_list *hp = alclist(-1, 8);
    if (!hp)
        return -5;
    hp->mutexid = mtx;
    hp->flags = Lf_Shared | Lf_Queue;
    hp->cvfull = cvfull;
    hp->cvempty = cvempty;
    hp->full = 0;
    hp->empty = 0;
    hp->max = capacity;
    MakeDesc(D_List, reinterpret_cast<union block *>(hp), result);
    return -7;
}

/*
 * The three queues of a co-expression.  Room for all three is reserved
 * first, so that no collection runs while some of them are stored only in
 * a block the collector may not reach yet.  A list in the control queue
 * means the queues exist.
 */
int init_msgqueues(struct b_coexpr *ce)
{
    mutex_lock(MtxQueues);
    int rc = -7;
    if (ce->cequeue.dword != D_List) {
        if (!reserve(Blocks, 888)) {
            rc = -5;
        } else {
            if (ce->outbox.dword != D_List && alcmsgqueue(&ce->outbox, 1024) != -7)
                rc = -5;
            if (rc == -7 && ce->inbox.dword != D_List && alcmsgqueue(&ce->inbox, 1024) != -7)
                rc = -5;
            if (rc == -7) {
                Tended<1> q;
                if (alcmsgqueue(&q[0], 64) != -7)
                    rc = -5;
                else
                    ce->cequeue = q[0];
            }
        }
    }
    mutex_unlock(MtxQueues);
    return rc;
}

int init_coexp_queues(struct b_coexpr *ce)
{
    ce->handdata = nullptr;
    ce->islocked = 0;
    ce->cequeue = ce->inbox = ce->outbox = nulldesc;
    return init_msgqueues(ce);
}
