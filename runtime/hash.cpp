/*
 * Hashing and the hash tables behind sets and tables (see hash.h for the
 * layout).
 *
 * The hash numbers decide in which order a set or table produces its
 * elements, so the functions below are fixed to the bit: a program that
 * prints the keys of a table in the order `key` gives them prints the
 * same lines on every run and every build.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/compare.h"
#include "runtime/errors.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"

/* ---------------------------------------------------------------- hashing */

/*
 * Strings: at most 20 characters enter, the first ten and the last ten of a
 * longer string, so that hashing a long key costs the same as a short one;
 * the length keeps strings that agree in those characters mostly apart.
 * Characters enter sign-extended and the two mixing steps alternate so that
 * the step before the last character is always the (<< 11, >> 5) one.
 */
static uword string_hash(const char *s, word n)
{
    if (n == 0)
        return 0;
    const signed char *p = reinterpret_cast<const signed char *>(s);
    uword c[20];
    int m;
    if (n <= 20) {
        m = int(n);
        for (int i = 0; i < m; i++)
            c[i] = uword(int64_t(p[i]));
    } else {
        m = 20;
        for (int i = 0; i < 10; i++) {
            c[i] = uword(int64_t(p[i]));
            c[10 + i] = uword(int64_t(p[n - 10 + i]));
        }
    }
    uword h = 0;
    for (int j = 0; j < m - 1; j++) {
        if (((m - j) & 1) == 0) {
            uword u = h ^ c[j];
            h = u ^ (u << 11) ^ (u >> 5);
        } else {
            uword t = ~(h ^ c[j]);
            h = t ^ (t << 7) ^ (t >> 3);
        }
    }
    return uword(n - 1) - (h ^ c[m - 1]);
}

/*
 * Reals: the value scaled by 32749/29 and converted to a machine word the
 * way the processor converts, spelled out because C leaves conversions out
 * of range undefined: a value at or above 2^63 converts as unsigned (the
 * top bit set), anything below -2^63 and a NaN give the invalid-conversion
 * value 2^63.
 */
static uword real_hash(double r)
{
    constexpr double Two63 = 9223372036854775808.0;
    constexpr uword Invalid = uword(1) << 63;
    double x = r * 1129.2758620689656;
    if (x >= Two63) {
        double t = x - Two63;
        if (t >= Two63)
            return Invalid;
        return uword(int64_t(t)) | Invalid;
    }
    if (!(x >= -Two63))
        return Invalid;
    return uword(int64_t(x));
}

/* Serial numbers: internal lists count down from -1, so the shift must
   keep the sign. */
static inline uword serial_hash(word id)
{
    return uword(word(uword(id) * 13255) >> 10);
}

uword hash_value(dptr d)
{
    if (Qual(*d))
        return string_hash(StrLoc(*d), StrLen(*d));
    switch (d->dword) {
    case D_Integer:
        return (uword(IntVal(*d)) * 13255) >> 10;
    case D_Real:
        return real_hash(RealVal(*d));
    case D_Lrgint: {
        struct b_bignum *b = &BlkLoc(*d)->bignum;
        return (uword(b->lsd - b->msd) << 16) ^ uword(b->digits[b->lsd]) ^
               uword(uint32_t(b->digits[b->msd] << 8));
    }
    case D_Cset: {
        const uint32_t *w = BlkLoc(*d)->cset.bits;
        uword b = 0;
        for (int i = 7; i >= 0; i--)
            b = (b + w[i]) * 37;
        return b % 1048583;
    }
    case D_Proc: {
        dptr name = &BlkLoc(*d)->proc.pname;
        return string_hash(StrLoc(*name), StrLen(*name));
    }
    case D_Record:
        return serial_hash(BlkLoc(*d)->record.id);
    case D_List:
        return serial_hash(BlkLoc(*d)->list.id);
    case D_Set:
        return serial_hash(BlkLoc(*d)->set.id);
    case D_Table:
        return serial_hash(BlkLoc(*d)->table.id);
    default:
        /* Files, co-expressions, patterns and the rest have no stable
           content to hash: they all share the chain of their type code
           and are told apart by identity. */
        return uword(Type(*d));
    }
}

/* ------------------------------------------------------- slot addressing */

static inline word seg_size(int i) { return hash_seg_size(i); }

/* Global slot b (below the slot count) lies in segment 0 below 16, else in
   segment floor(log2 b) - 3. */
static inline int seg_of(uword b) { return b < 16 ? 0 : 60 - __builtin_clzll(b); }

static inline union block **slot_of(union block *s, uword h)
{
    int i = seg_of(h & uword(s->set.mask));
    return &s->set.hdir[i]->slots.hslots[h & uword(seg_size(i) - 1)];
}

static inline bool chain_end(const union block *e) { return hash_chain_end(e); }

/* What ends a chain of this set or table. */
static inline union block *end_mark(union block *s) { return s->title == T_Table ? s : nullptr; }

static inline int nsegments(const union block *s)
{
    int n = 0;
    while (n < HSegs && s->set.hdir[n] != nullptr)
        n++;
    return n;
}

static inline void hash_event(int code, word value)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event_int(code, value);
}

/* ------------------------------------------------------- making, finding */

union block *make_hash(int tcode, word nslots, word nelems)
{
    if (nelems < 0)
        nelems = 0;
    word want = nslots > 0 ? nslots : nelems / 5 + (nelems % 5 + 4) / 5;
    int k = 0;
    while (k < HSegs - 1 && (word(16) << k) < want)
        k++;

    /* One reservation for the header, the segments and the elements, so
       that filling a new table normally collects at most once. */
    word esize = tcode == T_Table ? word(sizeof(b_telem)) : word(sizeof(b_selem));
    word bytes = tcode == T_Table ? word(sizeof(b_table)) : word(sizeof(b_set));
    bytes += 16 * word(k + 1) + 8 * (word(16) << k);
    word ebytes;
    if (__builtin_mul_overflow(nelems, esize, &ebytes) || __builtin_add_overflow(bytes, ebytes, &bytes)) {
        set_pending_error(307);
        return nullptr;
    }
    if (!reserve(Blocks, bytes))
        return nullptr;

    Tended<1> t;
    union block *h = alchash(tcode);
    if (h == nullptr)
        return nullptr;
    MakeDesc(D_Blocked | uword(tcode), h, &t[0]);
    for (int i = k; i >= 0; i--) {
        struct b_slots *seg = alchashblock(seg_size(i));
        if (seg == nullptr)
            return nullptr;
        BlkLoc(t[0])->set.hdir[i] = reinterpret_cast<union block *>(seg);
    }
    h = BlkLoc(t[0]);
    h->set.mask = (word(16) << k) - 1;
    if (tcode == T_Table)
        for (int i = 0; i <= k; i++)
            for (word j = 0; j < seg_size(i); j++)
                h->set.hdir[i]->slots.hslots[j] = h;
    return h;
}

union block **hash_find(union block *s, dptr x, uword hn, int *found)
{
    union block **link = slot_of(s, hn);
    word looked = 0;
    *found = 0;
    for (union block *e = *link; !chain_end(e); e = *link) {
        looked++;
        uword eh = e->selem.hashnum;
        if (eh > hn)
            break;
        if (eh == hn && equiv(&e->selem.setmem, x)) {
            *found = 1;
            break;
        }
        link = &e->selem.clink;
    }
    hash_event(E_HashChain, looked);
    return link;
}

void hash_link(union block *s, union block *elem, union block **link)
{
    s->set.size++;
    elem->selem.clink = *link;
    *link = elem;
}

/* ------------------------------------------------------ growing, shrinking */

/*
 * The new segment's slot g takes the elements of old global slot g whose
 * hash number has the bit of the old slot count set.  Walking each old
 * chain once and appending to two chains keeps both sorted.
 */
void hash_grow(union block *s)
{
    if (s->set.hdir[HSegs - 1] != nullptr)
        return;
    word n = s->set.mask + 1;
    hash_event(E_HashGrow, n);
    Tended<1> t;
    MakeDesc(D_Blocked | uword(s->title), s, &t[0]);
    struct b_slots *nb = alchashblock(n);
    if (nb == nullptr)
        return;
    s = BlkLoc(t[0]);
    union block *end = end_mark(s);
    word g = 0;
    int nseg = nsegments(s);
    for (int i = 0; i < nseg; i++) {
        struct b_slots *seg = &s->set.hdir[i]->slots;
        for (word j = 0; j < seg_size(i); j++, g++) {
            union block **keep = &seg->hslots[j], **move = &nb->hslots[g];
            for (union block *e = *keep; !chain_end(e);) {
                union block *next = e->selem.clink;
                if (e->selem.hashnum & uword(n)) {
                    *move = e;
                    move = &e->selem.clink;
                } else {
                    *keep = e;
                    keep = &e->selem.clink;
                }
                e = next;
            }
            *keep = end;
            *move = end;
        }
    }
    s->set.hdir[nseg] = reinterpret_cast<union block *>(nb);
    s->set.mask = 2 * s->set.mask + 1;
}

/* Merge the sorted chain b into the sorted chain at *link; the two never
   share a hash number, since they differ in the bit being dropped. */
static void merge_chain(union block **link, union block *b, union block *end)
{
    union block *a = *link;
    while (!chain_end(a) && !chain_end(b)) {
        if (b->selem.hashnum < a->selem.hashnum) {
            *link = b;
            link = &b->selem.clink;
            b = b->selem.clink;
        } else {
            *link = a;
            link = &a->selem.clink;
            a = a->selem.clink;
        }
    }
    *link = chain_end(a) ? (chain_end(b) ? end : b) : a;
}

void hash_shrink(union block *s)
{
    union block *end = end_mark(s);
    int j = nsegments(s) - 1;
    while (j >= 1 && s->set.mask >= s->set.size) {
        struct b_slots *top = &s->set.hdir[j]->slots;
        s->set.hdir[j] = nullptr;
        word g = 0;
        for (int i = 0; i < j; i++)
            for (word k = 0; k < seg_size(i); k++, g++)
                merge_chain(&s->set.hdir[i]->slots.hslots[k], top->hslots[g], end);
        s->set.mask >>= 1;
        j--;
    }
}

/* ---------------------------------------------------------------- iteration */

/*
 * Elements whose chain was split into segment it->seg by a growth during
 * the iteration may have been produced already, before the growth, from
 * their old slot.  Each growth recorded the mask d it replaced and the hash
 * number g produced last; the chain at slot `slot` came from old slot
 * (slot AND d), which lies before, at, or after the slot where g was.
 * Later growths hold larger masks in the higher segments, so the records
 * are consulted from this segment down.
 */
static union block *skip_produced(struct hash_iter *it, union block *e)
{
    for (int k = it->seg; k >= 1 && it->split_mask[k] != 0 && !chain_end(e); k--) {
        uword d = it->split_mask[k], g = it->split_hash[k];
        uword here = uword(it->slot) & d, there = g & d;
        if (here < there)
            return nullptr;
        if (here == there)
            while (!chain_end(e) && e->selem.hashnum <= g)
                e = e->selem.clink;
    }
    return e;
}

union block *hash_first(union block *s, struct hash_iter *it)
{
    it->seg = 0;
    it->slot = -1;
    it->seen_mask = uword(s->set.mask);
    memset(it->split_mask, 0, sizeof it->split_mask);
    memset(it->split_hash, 0, sizeof it->split_hash);
    return hash_next(s, it, nullptr);
}

union block *hash_next(union block *s, struct hash_iter *it, union block *prev)
{
    if (it->seg >= HSegs)
        return nullptr;
    union block *e = nullptr;
    uword mask = uword(s->set.mask);
    if (prev == nullptr) {
        it->seen_mask = mask;
    } else if (mask == it->seen_mask) {
        e = prev->selem.clink;
    } else {
        /* The table grew since prev was produced: prev's chain was split.
           Elements of prev's own hash number moved with it and follow it;
           otherwise the walk resumes in the chain of the current slot,
           after prev's hash number, and the growth is recorded for the
           segments it added. */
        union block *next = prev->selem.clink;
        uword g = prev->selem.hashnum;
        if (!chain_end(next) && next->selem.hashnum == g) {
            e = next;
        } else {
            for (int k = 1; k < HSegs; k++)
                if ((uword(16) << (k - 1)) > it->seen_mask) {
                    it->split_mask[k] = it->seen_mask;
                    it->split_hash[k] = g;
                }
            it->seen_mask = mask;
            if (it->slot >= 0)
                for (e = s->set.hdir[it->seg]->slots.hslots[it->slot]; !chain_end(e) && e->selem.hashnum <= g;)
                    e = e->selem.clink;
        }
    }
    while (chain_end(e)) {
        if (++it->slot >= seg_size(it->seg)) {
            it->seg++;
            it->slot = 0;
        }
        if (it->seg >= HSegs || s->set.hdir[it->seg] == nullptr) {
            it->seg = HSegs;
            return nullptr;
        }
        e = s->set.hdir[it->seg]->slots.hslots[it->slot];
        if (it->split_mask[it->seg] != 0)
            e = skip_produced(it, e);
    }
    return e;
}

union block *hash_walk_next(union block *s, struct hash_walk *w, union block *prev)
{
    if (w->seg >= HSegs)
        return nullptr;
    union block *e = prev ? prev->selem.clink : nullptr;
    while (chain_end(e)) {
        if (--w->slot < 0) {
            if (++w->seg >= HSegs || s->set.hdir[w->seg] == nullptr) {
                w->seg = HSegs;
                return nullptr;
            }
            w->slot = seg_size(w->seg) - 1;
        }
        e = s->set.hdir[w->seg]->slots.hslots[w->slot];
    }
    return e;
}

/* ------------------------------------------------------------------ copies */

/*
 * The copy is built chain by chain in the source's order, so it iterates
 * exactly as the source does.  Every element allocation may collect, so the
 * walk keeps its place as (segment, slot) plus the source element and the
 * last copy, both tended, and re-reads the headers after each allocation.
 */
int copy_hash(dptr src, dptr result, word n, int tcode)
{
    Tended<4> t;    /* source, copy, source element, last copy in the chain */
    t[0] = *src;
    union block *h = make_hash(tcode, BlkLoc(t[0])->set.mask + 1, n);
    if (h == nullptr)
        return RunError;
    MakeDesc(D_Blocked | uword(tcode), h, &t[1]);
    uword edesc = D_Blocked | uword(tcode == T_Table ? T_Telem : T_Selem);
    int nseg = nsegments(BlkLoc(t[0]));
    for (int i = 0; i < nseg; i++) {
        for (word j = 0; j < seg_size(i); j++) {
            union block *e = BlkLoc(t[0])->set.hdir[i]->slots.hslots[j];
            bool first = true;
            for (; !chain_end(e); e = BlkLoc(t[2])->selem.clink) {
                MakeDesc(edesc, e, &t[2]);
                union block *c;
                if (tcode == T_Table) {
                    struct b_telem *te = alctableelem();
                    if (te == nullptr)
                        return RunError;
                    struct b_telem *from = &BlkLoc(t[2])->telem;
                    te->hashnum = from->hashnum;
                    te->tref = from->tref;
                    te->tval = from->tval;
                    c = reinterpret_cast<union block *>(te);
                } else {
                    struct b_selem *se = alcsetelem(&BlkLoc(t[2])->selem.setmem, BlkLoc(t[2])->selem.hashnum);
                    if (se == nullptr)
                        return RunError;
                    c = reinterpret_cast<union block *>(se);
                }
                union block *dst = BlkLoc(t[1]);
                c->selem.clink = end_mark(dst);
                if (first)
                    dst->set.hdir[i]->slots.hslots[j] = c;
                else
                    BlkLoc(t[3])->selem.clink = c;
                first = false;
                MakeDesc(edesc, c, &t[3]);
            }
        }
    }
    union block *dst = BlkLoc(t[1]);
    dst->set.size = BlkLoc(t[0])->set.size;
    if (dst->set.hdir[1] != nullptr && dst->set.mask >= dst->set.size)
        hash_shrink(dst);
    *result = t[1];
    return Succeeded;
}

int copy_set_0(dptr s, dptr result, word n)
{
    return copy_hash(s, result, n, T_Set);
}

int copy_set_1(dptr s, dptr result, word n)
{
    int rc = copy_set_0(s, result, n);
    if (rc == Succeeded)
        report_event(E_SetCopy, result);
    return rc;
}

int copy_table_0(dptr t, dptr result, word n)
{
    Tended<1> src;
    src[0] = *t;
    int rc = copy_hash(&src[0], result, n, T_Table);
    if (rc == Succeeded)
        BlkLoc(*result)->table.defvalue = BlkLoc(src[0])->table.defvalue;
    return rc;
}

int copy_table_1(dptr t, dptr result, word n)
{
    int rc = copy_table_0(t, result, n);
    if (rc == Succeeded)
        report_event(E_TableCopy, result);
    return rc;
}
