/*
 * Marking: from the roots to every live string and block.
 *
 * Three kinds of storage are marked three ways:
 *  - strings in the collecting thread's current string region: a pointer
 *    to each descriptor that holds one goes on the qualifier list, which
 *    the string compaction sorts and slides;
 *  - blocks in the collecting thread's current block region: the location
 *    that points at the block (a descriptor's vword or a block-pointer
 *    field) takes the block's title and the title takes the location's
 *    address, so that all references to a block form one chain from its
 *    title to its type code, and the compaction can give them the new
 *    address without any forwarding table;
 *  - blocks in the program's other block regions: bit 15 of the title,
 *    cleared again when the collection ends; co-expression blocks (C
 *    heap): a title other than 18.
 * Everything else (icode, static blocks, other programs' blocks) is left
 * alone: nothing of it can be reclaimed here.
 *
 * The chains make marking not idempotent: a location entered twice would
 * point at itself.  Strings and the in-place marks tolerate repeats, but
 * the root walk still enters every location once, keeping sets of the
 * program states and thread states it has visited (a loaded program's
 * state names thread states the root program's walk has seen already).
 *
 * Recursion is bounded: below depth 15 the work is pushed on a pending
 * array and drained by the outermost call, so a long list or a deep tree
 * costs heap, not native stack (co-expressions run on small stacks).
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/gcimpl.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"
#include "runtime/hooks.h"

struct gc_collection gcx;

/* ---------------------------------------------------------------- regions */

static bool span_less(const char *p, const gc_span &s) { return p < s.base; }

bool in_other_blocks_search(const void *addr)
{
    const char *p = static_cast<const char *>(addr);
    auto it = std::upper_bound(gcx.others.begin(), gcx.others.end(), p, span_less);
    if (it == gcx.others.begin())
        return false;
    --it;
    return p >= it->base && p < it->free;
}

/* Every block region of the current program but the compacted one, found
   along the all-regions list in both directions from the program's entry. */
void gather_other_regions()
{
    gcx.others.clear();
    struct region *entry = curpstate->blockregion;
    for (struct region *r = entry; r; r = r->prev)
        if (r != gcx.breg)
            gcx.others.push_back({r->base, r->free});
    for (struct region *r = entry ? entry->next : nullptr; r; r = r->next)
        if (r != gcx.breg)
            gcx.others.push_back({r->base, r->free});
    std::sort(gcx.others.begin(), gcx.others.end(), [](const gc_span &a, const gc_span &b) { return a.base < b.base; });
    gcx.others_lo = gcx.others_hi = nullptr;
    for (const gc_span &o : gcx.others) {
        if (!gcx.others_lo || o.base < gcx.others_lo)
            gcx.others_lo = o.base;
        if (o.free > gcx.others_hi)
            gcx.others_hi = o.free;
    }
}

int in_block_regions(const void *addr)
{
    if (gcx.active)
        return in_compacted_blocks(addr) || in_other_blocks(addr);
    const char *p = static_cast<const char *>(addr);
    auto within = [p](const struct region *r) { return p >= r->base && p < r->free; };
    struct threadstate *ts = get_curtstate();
    if (ts && ts->blockregion && within(ts->blockregion))
        return 1;
    struct region *entry = curpstate->blockregion;
    for (struct region *r = entry; r; r = r->prev)
        if (within(r))
            return 1;
    for (struct region *r = entry ? entry->next : nullptr; r; r = r->next)
        if (within(r))
            return 1;
    return 0;
}

/* ------------------------------------------------------ the qualifier list */

/* The list doubles when full; when it cannot, this collection leaves the
   strings where they are (reserve then reports 304 rather than 306). */
void add_qualifier(dptr d)
{
    if (qualfail)
        return;
    if (qualfree >= equallist) {
        size_t used = size_t(qualfree - quallist);
        size_t cap = size_t(equallist - quallist);
        size_t ncap = cap ? 2 * cap : 1024;
        dptr *nl = static_cast<dptr *>(realloc(quallist, ncap * sizeof(dptr)));
        if (!nl) {
            qualfail = 1;
            return;
        }
        quallist = nl;
        qualfree = nl + used;
        equallist = nl + ncap;
    }
    *qualfree++ = d;
}

/* ------------------------------------------------------------ block rules */

/*
 * What the collector traces in a block of each type: a range of block
 * pointers and a range of descriptors, in byte offsets; an end of 0 means
 * "to the end of the block" (types of variable size).  Types that cannot
 * live in a region have no rule (`valid` false).
 */
struct trace_rule {
    bool valid;
    int16_t pfirst, pend; /* block pointers; pfirst < 0: none */
    int16_t dfirst, dend; /* descriptors; dfirst < 0: none */
};

#define OFF(type, field) int16_t(offsetof(type, field))
constexpr trace_rule trace_rules[MaxType + 1] = {
    {false, -1, 0, -1, 0},                                                           /* 0 */
    {false, -1, 0, -1, 0},                                                           /* 1 */
    {true, -1, 0, -1, 0},                                                            /* 2 large integer */
    {false, -1, 0, -1, 0},                                                           /* 3 */
    {true, -1, 0, -1, 0},                                                            /* 4 cset */
    {true, -1, 0, OFF(b_file, fname), int16_t(sizeof(b_file))},                      /* 5 file */
    {true, -1, 0, OFF(b_proc, pname), 0},                                            /* 6 procedure */
    {true, OFF(b_record, recdesc), OFF(b_record, fields), OFF(b_record, fields), 0}, /* 7 record */
    {true, OFF(b_list, listhead), int16_t(sizeof(b_list)), -1, 0},                   /* 8 list */
    {true, OFF(b_lelem, listprev), OFF(b_lelem, nslots), OFF(b_lelem, lslots), 0},   /* 9 list element */
    {true, OFF(b_set, hdir), int16_t(sizeof(b_set)), -1, 0},                         /* 10 set */
    {true, OFF(b_selem, clink), OFF(b_selem, hashnum), OFF(b_selem, setmem), int16_t(sizeof(b_selem))},   /* 11 */
    {true, OFF(b_table, hdir), OFF(b_table, defvalue), OFF(b_table, defvalue), int16_t(sizeof(b_table))}, /* 12 */
    {true, OFF(b_telem, clink), OFF(b_telem, hashnum), OFF(b_telem, tref), int16_t(sizeof(b_telem))},     /* 13 */
    {true, OFF(b_tvtbl, clink), OFF(b_tvtbl, hashnum), OFF(b_tvtbl, tref), int16_t(sizeof(b_tvtbl))},     /* 14 */
    {true, OFF(b_slots, hslots), 0, -1, 0},                         /* 15 hash block */
    {true, -1, 0, OFF(b_tvsubs, ssvar), int16_t(sizeof(b_tvsubs))}, /* 16 substring tv */
    {true, -1, 0, OFF(b_refresh, elems), 0},                        /* 17 refresh */
    {false, -1, 0, -1, 0},                                          /* 18 co-expression */
    {true, -1, 0, -1, 0},                                           /* 19 external */
    {false, -1, 0, -1, 0},
    {false, -1, 0, -1, 0},
    {false, -1, 0, -1, 0}, /* 20-22 */
    {false, -1, 0, -1, 0},
    {false, -1, 0, -1, 0},
    {false, -1, 0, -1, 0},                                         /* 23-25 */
    {true, OFF(b_pattern, pe), int16_t(sizeof(b_pattern)), -1, 0}, /* 26 pattern */
    {true, OFF(b_pelem, pthen), OFF(b_pelem, index), OFF(b_pelem, parameter), int16_t(sizeof(b_pelem))}, /* 27 */
    {true, -1, 0, OFF(b_tvmonitored, tv_var), int16_t(sizeof(b_tvmonitored))}, /* 28 monitor tv */
    {true, OFF(b_intarray, listp), OFF(b_intarray, a), -1, 0},                 /* 29 integer array */
    {true, OFF(b_realarray, listp), OFF(b_realarray, a), -1, 0},               /* 30 real array */
    {true, OFF(b_cons, data), int16_t(sizeof(b_cons)), -1, 0},                 /* 31 cons */
};
#undef OFF
static_assert(offsetof(b_list, listtail) + 8 == sizeof(b_list), "a list header ends with its two element pointers");
static_assert(offsetof(b_lelem, listnext) + 8 == offsetof(b_lelem, nslots));
static_assert(offsetof(b_intarray, dims) + 8 == offsetof(b_intarray, a));

/* Each rule's traced fields must lie within the block, and every block
   holds at least its title and size. */
static constexpr std::array<word, MaxType + 1> min_sizes()
{
    std::array<word, MaxType + 1> m{};
    for (size_t t = 0; t <= MaxType; t++) {
        const trace_rule &r = trace_rules[t];
        if (!r.valid)
            continue;
        word least = 16;
        if (r.pfirst > least)
            least = r.pfirst;
        if (r.dfirst > least)
            least = r.dfirst;
        m[t] = least;
    }
    return m;
}
extern constexpr std::array<word, MaxType + 1> gc_min_size = min_sizes();

/* The sizes of the value tables, here where the compiler can read them. */
static constexpr word bsizes_fixed[MaxType + 1] = {
#define TYPE(name, code, form, blkname, size) word(size),
#include "runtime/types.def"
};

static constexpr std::array<word, MaxType + 1> fixed_sizes()
{
    std::array<word, MaxType + 1> f{};
    for (size_t t = 0; t <= MaxType; t++)
        f[t] = trace_rules[t].valid ? bsizes_fixed[t] : -1;
    return f;
}
extern constexpr std::array<word, MaxType + 1> gc_fixed_size = fixed_sizes();
/* A block of one size needs no test of that size beyond the region end. */
static constexpr bool fixed_sizes_hold_their_fields()
{
    for (size_t t = 0; t <= MaxType; t++)
        if (gc_fixed_size[t] > 0 && (gc_fixed_size[t] < gc_min_size[t] || (gc_fixed_size[t] & 7) != 0))
            return false;
    return true;
}
static_assert(fixed_sizes_hold_their_fields());

void gc_corrupt_heap(const char *what)
{
    char msg[120];
    snprintf(msg, sizeof msg, "garbage collector: %s", what);
    syserr(msg);
}

void gc_bad_block(const word *, word t, const char *)
{
    if (uword(t) > MaxType || gc_min_size[t] == 0)
        gc_corrupt_heap("a block with an invalid type code");
    gc_corrupt_heap("a block whose size does not fit its region");
}

/* ----------------------------------------------------------------- marking */

enum { PendDesc = 0, PendField = 1, PendCoexp = 2 };
constexpr int MaxMarkDepth = 15;

struct pending_mark {
    int kind;
    void *p;
};
static pending_mark *pendv;
static size_t npend, cappend;
static int mark_depth;
static bool draining;

static void mark_location(word *loc);
static void coexp_now(struct b_coexpr *c, void *via);

/* Beyond the depth limit the work waits on the pending array; when the
   array cannot grow, marking recurses after all. */
static bool postpone(int kind, void *p)
{
    if (mark_depth <= MaxMarkDepth)
        return false;
    if (npend == cappend) {
        size_t ncap = cappend ? 2 * cappend : 1024;
        auto *nv = static_cast<pending_mark *>(realloc(pendv, ncap * sizeof(pending_mark)));
        if (!nv)
            return false;
        pendv = nv;
        cappend = ncap;
    }
    pendv[npend++] = {kind, p};
    return true;
}

static void dispatch(int kind, void *p)
{
    switch (kind) {
    case PendDesc: {
        dptr d = static_cast<dptr>(p);
        if (d->dword == D_Coexpr)
            coexp_now(reinterpret_cast<struct b_coexpr *>(BlkLoc(*d)), d);
        else
            mark_location(reinterpret_cast<word *>(&d->vword));
        break;
    }
    case PendField:
        mark_location(static_cast<word *>(p));
        break;
    default:
        coexp_now(static_cast<struct b_coexpr *>(p), nullptr);
        break;
    }
}

static void run_mark(int kind, void *p)
{
    if (postpone(kind, p))
        return;
    mark_depth++;
    dispatch(kind, p);
    mark_depth--;
    if (mark_depth == 0 && !draining) {
        draining = true;
        while (npend > 0) {
            pending_mark e = pendv[--npend];
            mark_depth++;
            dispatch(e.kind, e.p);
            mark_depth--;
        }
        draining = false;
    }
}

void mark_descriptor(dptr d)
{
    uword dw = d->dword;
    if (!(dw & F_Nqual)) {
        if (in_compacted_strings(d->vword.sptr))
            add_qualifier(d);
        return;
    }
    if (!(dw & F_Pointer) || d->vword.bptr == nullptr)
        return;
    if (dw & F_Variable) {
        if (dw & F_HasType) {
            word t = word(dw & TypeMask);
            if (t >= T_Kywdint && t <= T_Kywdevent)
                return; /* the cells are roots */
        } else if ((dw & OffsetMask) == 0) {
            return; /* points at a descriptor that is a root or on a stack */
        }
    }
    if (dw == D_Coexpr) {
        struct b_coexpr *c = reinterpret_cast<struct b_coexpr *>(BlkLoc(*d));
        if (c->title == T_Coexpr)
            run_mark(PendDesc, d);
        return;
    }
    union block *b = BlkLoc(*d);
    if (in_compacted_blocks(b) || (in_other_blocks(b) && !(b->title & GcMarkBit)))
        run_mark(PendDesc, d);
}

/* A block of another region that is marked already needs nothing more:
   its location is not chained, so it is left without a call. */
void mark_block_ptr(union block **field)
{
    union block *b = *field;
    if (b == nullptr)
        return;
    if (in_compacted_blocks(b) || (in_other_blocks(b) && !(b->title & GcMarkBit)))
        run_mark(PendField, field);
}

void mark_coexp(struct b_coexpr *ce)
{
    if (ce == nullptr || ce->title != T_Coexpr)
        return;
    run_mark(PendCoexp, ce);
}

static void trace_block(word *b, word t);

/*
 * The block whose address the location holds.  In the compacted region the
 * location joins the block's chain (its old content, the previous head or
 * the type code, moves into it); the block is traced when the chain is
 * started, that is on the first visit.  Elsewhere the live bit is the mark.
 */
static void mark_location(word *loc)
{
    word *b = reinterpret_cast<word *>(*loc);
    word t = *b;
    if (in_compacted_blocks(b)) {
        *loc = t;
        *b = reinterpret_cast<word>(loc);
        if (uword(t) < ChainMin)
            trace_block(b, t);
        return;
    }
    if (t & GcMarkBit)
        return;
    *b = t | GcMarkBit;
    trace_block(b, t);
}

/* Block pointers first, then descriptors, by the rule of the type, in a
   block whose size has been checked against the rule. */
static inline void trace_fields(word *b, const trace_rule &r, word size)
{
    char *base = reinterpret_cast<char *>(b);
    if (r.pfirst >= 0) {
        word end = r.pend ? r.pend : size;
        for (word off = r.pfirst; off < end; off += 8)
            mark_block_ptr(reinterpret_cast<union block **>(base + off));
    }
    if (r.dfirst >= 0) {
        word end = r.dend ? r.dend : size;
        for (word off = r.dfirst; off + 16 <= end; off += 16)
            mark_descriptor(reinterpret_cast<dptr>(base + off));
    }
}

static void trace_block(word *b, word t)
{
    if (uword(t) > MaxType || gc_fixed_size[t] < 0)
        gc_corrupt_heap("a reference to a block with an invalid type code");
    word size = gc_fixed_size[t];
    if (size == 0) {
        size = b[1];
        if (size < gc_min_size[t] || (size & 7) != 0)
            gc_corrupt_heap("a block with an impossible size");
    }
    trace_fields(b, trace_rules[t], size);
}

/* Every kept block is traced once, whether or not anything reaches it: a
   kept block the program no longer reaches may still be the only holder
   of a block above it, which must then stay valid until a full collection
   frees both. */
void mark_kept_blocks(char *base, char *end)
{
    for (char *p = base; p < end;) {
        word *b = reinterpret_cast<word *>(p);
        word t = *b;
        word size = gc_block_size(b, t, end);
        trace_fields(b, trace_rules[t], size);
        p += size;
    }
}

/* ----------------------------------------------------- program and threads */

/* What this collection has visited: each program state once, and each
   thread state's value fields and map cache once each. */
struct ts_visit {
    struct threadstate *ts;
    bool fields, maps;
};
static std::vector<struct progstate *> seen_programs;
static std::vector<ts_visit> seen_threads;

void reset_marking()
{
    seen_programs.clear();
    seen_threads.clear();
}

static ts_visit &thread_visit(struct threadstate *ts)
{
    for (ts_visit &v : seen_threads)
        if (v.ts == ts)
            return v;
    seen_threads.push_back({ts, false, false});
    return seen_threads.back();
}

/* The map builtin's cache: its last two arguments, strings that the
   translation table was built from. */
static void mark_threadstate_maps(struct threadstate *ts)
{
    ts_visit &v = thread_visit(ts);
    if (v.maps)
        return;
    v.maps = true;
    mark_descriptor(&ts->maps2);
    mark_descriptor(&ts->maps3);
}

/*
 * Every value cell of a thread state, and the co-expression it runs, whose
 * tend chain holds what the thread's native code keeps across allocations.
 */
static void mark_threadstate(struct threadstate *ts)
{
    ts_visit &v = thread_visit(ts);
    if (!v.fields) {
        v.fields = true;
        dptr cells[] = {&ts->k_pos,        &ts->k_subject,   &ts->k_random,   &ts->k_current, &ts->k_errortext,
                        &ts->k_errorvalue, &ts->pend_errval, &ts->curop_desc, &ts->ret_temp,  &ts->k_errno};
        for (dptr d : cells)
            mark_descriptor(d);
        mark_coexp(ts->c);
    }
    mark_threadstate_maps(ts);
}

/*
 * A program state: its thread states, then its own value cells, globals
 * and statics.  The root program's threads are the root thread and every
 * thread on the list, whatever co-expression it runs at the moment (a
 * thread running a plain co-expression it activated is still a running
 * thread, and its own block is reached through that one's activators); a
 * loaded program's only thread state of its own is the one in its &main
 * block.  A thread state reached both ways is marked once.
 *
 * A thread that runs is therefore always reachable: the sweep can only
 * release threads that have ended, and its join never waits.
 */
static void mark_program(struct progstate *p)
{
    if (std::find(seen_programs.begin(), seen_programs.end(), p) != seen_programs.end())
        return;
    seen_programs.push_back(p);

    if (p == &rootpstate) {
        mark_threadstate(&roottstate);
        for (struct threadstate *ts = roottstate.next; ts; ts = ts->next)
            mark_threadstate(ts);
    }
    if (p->tstate)
        mark_threadstate(p->tstate);

    dptr cells[] = {&p->eventmon,      &p->eventmask,     &p->eventcount, &p->valuemask,  &p->eventcode,
                    &p->eventval,      &p->eventsource,   &p->k_error,    &p->k_progname, &p->k_trace,
                    &p->k_x,           &p->k_y,           &p->k_row,      &p->k_col,      &p->k_interval,
                    &p->lastEventWin,  &p->k_window,      &p->k_pick,     &p->k_main,     &p->K_errout.fname,
                    &p->K_input.fname, &p->K_output.fname};
    for (dptr d : cells)
        mark_descriptor(d);
    for (int i = 0; i < NSignals; i++)
        mark_descriptor(&p->sighandlers[i]);
    for (dptr d = p->globals; d && d < p->eglobals; d++)
        mark_descriptor(d);
    for (dptr d = p->statics; d && d < p->estatics; d++)
        mark_descriptor(d);
    mark_coexp(p->mainhead);
}

/* ------------------------------------------------------------ co-expressions */

/* The tended slots follow the record's header contiguously; they are
   reached through a plain pointer because the record is declared with one
   slot and usually has more. */
static inline dptr tended_slots(struct tend_desc *td)
{
    return reinterpret_cast<dptr>(reinterpret_cast<char *>(td) + offsetof(tend_desc, d));
}

[[noreturn]] static void broken_frames() { gc_corrupt_heap("interpreter frames out of order on a co-expression stack"); }

/*
 * The interpreter stack of a co-expression, from its top down to its base.
 * Frames are recognised by the registers: a word that ends the current
 * procedure, generator or expression frame is that frame's last word, and
 * passing a frame restores the registers it saved, exactly as the
 * interpreter will when it unwinds.  Everything else on the stack is a
 * descriptor.  Of a procedure frame only the pattern cache is a value; a
 * generator frame of a suspended procedure hands the walk to that
 * procedure's frame.
 *
 * A co-expression without any frame (a thread that has not started) holds
 * only its argument list on top.
 */
static void mark_stack(struct b_coexpr *c)
{
    word *s = c->sp;
    word *base = c->es_stackbase;
    if (s == nullptr || base == nullptr)
        return;
    struct proc_frame *pf = c->pfp;
    struct expr_frame *ef = c->efp;
    struct gen_frame *gf = c->gfp;
    if (!pf && !ef && !gf) {
        if (s > base && reinterpret_cast<dptr>(s - 1)->dword == D_List)
            mark_descriptor(reinterpret_cast<dptr>(s - 1));
        return;
    }
    while (s > base) {
        word *pend = pf ? reinterpret_cast<word *>(pf) + ProcFrameWords - 1 : nullptr;
        word *gend = gf ? reinterpret_cast<word *>(gf) + gen_frame_words(gf) - 1 : nullptr;
        word *eend = ef ? reinterpret_cast<word *>(ef) + 3 : nullptr;
        if (s == pend) {
            if (pf->pattern_cache && in_block_regions(pf->pattern_cache))
                mark_block_ptr(&pf->pattern_cache);
            ef = pf->efp;
            gf = pf->gfp;
            s = reinterpret_cast<word *>(pf) - 1;
            pf = pf->pfp;
            continue;
        }
        if (s == gend) {
            if (gf->kind == G_Proc)
                pf = gf->pfp;
            ef = gf->efp;
            s = reinterpret_cast<word *>(gf) - 1;
            gf = gf->gfp;
            continue;
        }
        if (s == eend) {
            gf = ef->gfp;
            s = reinterpret_cast<word *>(ef) - 1;
            ef = ef->efp;
            continue;
        }
        /* A frame whose last word lies above the walk was stepped over:
           the registers do not describe this stack. */
        if ((pend && pend > s) || (gend && gend > s) || (eend && eend > s))
            broken_frames();
        mark_descriptor(reinterpret_cast<dptr>(s - 1));
        s -= 2;
    }
}

/*
 * A reachable co-expression: its title says so until the sweep; then the
 * values only it holds: tended descriptors of its native code, its stack,
 * the program it owns, its activators, its refresh block, its queues and
 * the descriptor being handed over.
 */
static void coexp_now(struct b_coexpr *c, void *via)
{
    if (c->title != T_Coexpr)
        return;
    c->title = reinterpret_cast<word>(via ? via : c);
    gcx.coexps.push_back(c);
    for (struct tend_desc *td = c->tend; td; td = td->previous) {
        dptr slots = tended_slots(td);
        for (int i = 0; i < td->num; i++)
            mark_descriptor(&slots[i]);
    }
    mark_stack(c);
    if (c->isProghead && c->program)
        mark_program(c->program);
    for (struct activator_chunk *ap = c->es_actstk; ap; ap = ap->older)
        for (int i = 0; i < ap->nactivators && i < ActStkBlkEnts; i++)
            mark_coexp(ap->arec[i].activator);
    mark_descriptor(&c->freshblk);
    mark_descriptor(&c->cequeue);
    mark_descriptor(&c->inbox);
    mark_descriptor(&c->outbox);
    if (c->handdata)
        mark_descriptor(c->handdata);
}

/* ------------------------------------------------------------------ roots */

/*
 * The root program (with every thread), every program loaded into the
 * process, the current program and the collecting thread (the same ones
 * unless a loaded program runs), and the map cache of every thread on the
 * list.  A loaded program is alive as long as it is on the program list,
 * whoever still refers to its &main: its co-expressions and the values it
 * handed to other programs are reached from here.  The window system and
 * the temporary-file list add their roots here when they exist.
 */
void mark_roots()
{
    mark_program(&rootpstate);
    for (struct progstate *p = rootpstate.next; p; p = p->next)
        mark_program(p);
    mark_program(curpstate);
    mark_threadstate(gcx.ts);
    for (struct threadstate *ts = &roottstate; ts; ts = ts->next)
        mark_threadstate_maps(ts);
    vq_hooks.mark_window_roots(mark_descriptor);
}
