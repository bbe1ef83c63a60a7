/*
 * Lists and packed arrays: locating elements, copying ranges, copies and
 * sections, the conversions between packed and ordinary lists, and the
 * four deque steps (append, prepend, remove at either end) that the list
 * builtins, c_put and c_get are made of.
 *
 * Every routine here that allocates keeps the lists it works on in
 * Tended slots and re-reads header and block pointers from them after
 * each allocation: a collection may move every block of the thread's
 * region, so a C pointer held across it is stale.
 */
#include <algorithm>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"

/* ------------------------------------------------------------- locating */

static inline union block *hdr_block(struct b_list *lp) { return reinterpret_cast<union block *>(lp); }

/*
 * The block and slot of element p (0-based, below the size) of an ordinary
 * list.  Whole blocks are skipped by their used counts, which also steps
 * over the empty blocks a list may keep at its ends.  A walk that comes
 * back round to the header means the size and the blocks disagree; it
 * answers null rather than read the header as a block.
 */
static struct b_lelem *locate(struct b_list *lp, word p, word *slot)
{
    union block *b = lp->listhead;
    while (p >= b->lelem.nused) {
        p -= b->lelem.nused;
        b = b->lelem.listnext;
        if (b->title != T_Lelem)
            return nullptr;
    }
    word s = b->lelem.first + p;
    if (s >= b->lelem.nslots)
        s -= b->lelem.nslots;
    *slot = s;
    return &b->lelem;
}

int list_element_var(struct b_list *lp, word p, dptr var)
{
    if (p < 1 || p > lp->size)
        return 0;
    if (lp->listtail == nullptr) {
        var->dword = D_Var + uword(ArrayElemWord(p - 1));
        var->vword.bptr = lp->listhead;
        return 1;
    }
    word s;
    struct b_lelem *b = locate(lp, p - 1, &s);
    if (b == nullptr)
        return 0;
    var->dword = D_Var + uword(LelemSlotWord(s));
    var->vword.bptr = reinterpret_cast<union block *>(b);
    return 1;
}

/* Unlink an empty first block, keeping at least one block in the ring. */
static void drop_empty_head(struct b_list *lp)
{
    union block *b = lp->listhead;
    while (b->lelem.nused <= 0 && b->lelem.listnext != hdr_block(lp)) {
        b = b->lelem.listnext;
        lp->listhead = b;
        b->lelem.listprev = hdr_block(lp);
    }
}

static void drop_empty_tail(struct b_list *lp)
{
    union block *b = lp->listtail;
    while (b->lelem.nused <= 0 && b->lelem.listprev != hdr_block(lp)) {
        b = b->lelem.listprev;
        lp->listtail = b;
        b->lelem.listnext = hdr_block(lp);
    }
}

int c_traverse(struct b_list *lp, dptr result, word p)
{
    if (p < 0 || p >= lp->size)
        return 0;
    drop_empty_head(lp);
    word s;
    struct b_lelem *b = locate(lp, p, &s);
    if (b == nullptr)
        return 0;
    *result = b->lslots[s];
    return 1;
}

/* ---------------------------------------------------------- packed arrays */

/* Entries of a dimensions block (an integer array of at least one). */
static word dims_count(union block *arr)
{
    union block *dims = arr->intarray.dims;
    return dims ? (dims->intarray.blksize - word(offsetof(b_intarray, a))) / 8 : 1;
}

static void array_desc(union block *arr, dptr d)
{
    MakeDesc(arr->title == T_Intarray ? D_Intarray : D_Realarray, arr, d);
}

static union block *new_array(int tcode, word n)
{
    if (tcode == T_Intarray)
        return reinterpret_cast<union block *>(alcintarray(n));
    return reinterpret_cast<union block *>(alcrealarray(n));
}

/* Bytes of a packed array of n elements and a list header over it, asked
   for in one reservation so that nothing collects between the two. */
static word array_list_bytes(word n)
{
    return (std::max<word>(n, 1) + 4) * 8 + word(sizeof(struct b_list));
}

/* ------------------------------------------------------ copying ranges */

void cpslots(dptr l, dptr dest, word i, word j)
{
    word n = j - i;
    union block *b = BlkLoc(*l)->list.listhead;
    switch (b->title) {
    case T_Intarray:
    case T_Realarray:
        if (dims_count(b) > 1)
            syserr("multi-dimensional arrays are not supported yet");
        for (word k = 0; k < n; k++) {
            if (b->title == T_Intarray)
                MakeInt(b->intarray.a[i - 1 + k], &dest[k]);
            else
                MakeReal(b->realarray.a[i - 1 + k], &dest[k]);
        }
        return;
    case T_Lelem:
        break;
    default:
        syserr("impossible cpslots");
    }
    if (n <= 0)
        return;
    word p = i;
    while (p > b->lelem.nused) {
        p -= b->lelem.nused;
        b = b->lelem.listnext;
        if (b->title != T_Lelem)
            syserr("impossible cpslots");
    }
    word s = b->lelem.first + p - 1;
    if (s >= b->lelem.nslots)
        s -= b->lelem.nslots;
    word left = b->lelem.nused - (p - 1);
    for (word k = 0; k < n; k++) {
        while (left <= 0) {
            b = b->lelem.listnext;
            if (b->title != T_Lelem)
                syserr("impossible cpslots");
            s = b->lelem.first;
            left = b->lelem.nused;
        }
        dest[k] = b->lelem.lslots[s];
        left--;
        if (++s == b->lelem.nslots)
            s = 0;
    }
}

int copy_list_0(dptr l, dptr result, word i, word j)
{
    word n = std::max<word>(j - i, 0);
    Tended<1> t;
    t[0] = *l;
    struct b_list *lp = alclist(n, n > 0 ? n : 8);
    if (lp == nullptr)
        return RunError;
    cpslots(&t[0], lp->listhead->lelem.lslots, i, i + n);
    MakeDesc(D_List, hdr_block(lp), result);
    return Succeeded;
}

int copy_list_1(dptr l, dptr result, word i, word j)
{
    int rc = copy_list_0(l, result, i, j);
    if (rc == Succeeded)
        report_event(E_ListCopy, result);
    return rc;
}

/*
 * A section of a packed list keeps the packed form: the elements are raw
 * words either way, so they are copied as bytes.  The result has no
 * dimensions block.
 */
static int array_section(dptr l, dptr result, word i, word j, int tcode)
{
    word n = std::max<word>(j - i, 0);
    if (reserve(Blocks, array_list_bytes(n)) == nullptr)
        return RunError;
    Tended<1> t;
    t[0] = *l;
    union block *arr = new_array(tcode, n);
    if (arr == nullptr)
        return RunError;
    union block *src = BlkLoc(t[0])->list.listhead;
    if (n > 0)
        std::memcpy(arr->intarray.a, src->intarray.a + (i - 1), size_t(n) * 8);
    struct b_list *lp = alclisthdr(n, arr);
    if (lp == nullptr)
        return RunError;
    MakeDesc(D_List, hdr_block(lp), result);
    return Succeeded;
}

int realarray_section_0(dptr l, dptr result, word i, word j)
{
    return array_section(l, result, i, j, T_Realarray);
}

int intarray_section_0(dptr l, dptr result, word i, word j)
{
    return array_section(l, result, i, j, T_Intarray);
}

int realarray_section_1(dptr l, dptr result, word i, word j)
{
    int rc = realarray_section_0(l, result, i, j);
    if (rc == Succeeded)
        report_event(E_ListCopy, result);
    return rc;
}

int intarray_section_1(dptr l, dptr result, word i, word j)
{
    int rc = intarray_section_0(l, result, i, j);
    if (rc == Succeeded)
        report_event(E_ListCopy, result);
    return rc;
}

/* ------------------------------------------- packed to ordinary and back */

/*
 * One dimension: one element block holding the elements in order.  More
 * dimensions: one slot per row (the first dimension), each a packed list
 * of the remaining dimensions, and the header's size becomes the number of
 * rows, so that positions and walks agree with the blocks.
 */
int array_to_list(dptr l)
{
    if (l->dword != D_List) {
        set_pending_error_value(108, l);
        return RunError;
    }
    struct b_list *lp = &BlkLoc(*l)->list;
    if (lp->listtail != nullptr)
        return Succeeded;
    Tended<3> t;
    t[0] = *l;
    array_desc(lp->listhead, &t[1]);
    word d = dims_count(BlkLoc(t[1]));

    if (d <= 1) {
        word n = lp->size;
        struct b_lelem *bp = alclstb(n, 0, n);
        if (bp == nullptr)
            return RunError;
        lp = &BlkLoc(t[0])->list;
        union block *arr = BlkLoc(t[1]);
        for (word k = 0; k < n; k++) {
            if (arr->title == T_Intarray)
                MakeInt(arr->intarray.a[k], &bp->lslots[k]);
            else
                MakeReal(arr->realarray.a[k], &bp->lslots[k]);
        }
        lp->listhead = lp->listtail = reinterpret_cast<union block *>(bp);
        bp->listprev = bp->listnext = hdr_block(lp);
        return Succeeded;
    }

    const word *dim = BlkLoc(t[1])->intarray.dims->intarray.a;
    word rows = dim[0], cols = 1;
    for (word k = 1; k < d; k++)
        cols *= dim[k];
    struct b_lelem *bp = alclstb(rows, 0, rows);
    if (bp == nullptr)
        return RunError;
    MakeDesc(D_Lelem, reinterpret_cast<union block *>(bp), &t[2]);
    int tcode = int(BlkLoc(t[1])->title);
    for (word r = 0; r < rows; r++) {
        union block *row = new_array(tcode, cols);
        if (row == nullptr)
            return RunError;
        std::memcpy(row->intarray.a, BlkLoc(t[1])->intarray.a + r * cols, size_t(cols) * 8);
        Tended<1> rt;
        array_desc(row, &rt[0]);
        if (d > 2) {
            struct b_intarray *rd = alcintarray(d - 1);
            if (rd == nullptr)
                return RunError;
            std::memcpy(rd->a, BlkLoc(t[1])->intarray.dims->intarray.a + 1, size_t(d - 1) * 8);
            BlkLoc(rt[0])->intarray.dims = reinterpret_cast<union block *>(rd);
        }
        struct b_list *rl = alclisthdr(cols, BlkLoc(rt[0]));
        if (rl == nullptr)
            return RunError;
        MakeDesc(D_List, hdr_block(rl), &BlkLoc(t[2])->lelem.lslots[r]);
    }
    lp = &BlkLoc(t[0])->list;
    bp = &BlkLoc(t[2])->lelem;
    lp->size = rows;
    lp->listhead = lp->listtail = reinterpret_cast<union block *>(bp);
    bp->listprev = bp->listnext = hdr_block(lp);
    return Succeeded;
}

/* A value as a double for a real array: reals and integers directly, any
   other numeric value through the conversion. */
static bool real_of(dptr d, double *out)
{
    if (d->dword == D_Real)
        *out = RealVal(*d);
    else if (d->dword == D_Integer)
        *out = double(IntVal(*d));
    else
        return cnv_c_dbl(d, out) != 0;
    return true;
}

int list_to_realarray(dptr v, dptr result, word s, word e, int nofill)
{
    word n = std::max<word>(e - s, 0);
    bool is_list = v->dword == D_List;
    if (reserve(Blocks, array_list_bytes(n)) == nullptr)
        return RunError;
    Tended<4> t;
    if (is_list)
        t[0] = *v;
    struct b_realarray *ap = alcrealarray(n);
    if (ap == nullptr)
        return RunError;
    array_desc(reinterpret_cast<union block *>(ap), &t[1]);
    if (!nofill && n > 0) {
        union block *src = is_list ? BlkLoc(t[0])->list.listhead : nullptr;
        if (src != nullptr && src->title == T_Realarray) {
            std::memcpy(ap->a, src->realarray.a + s, size_t(n) * 8);
        } else if (src != nullptr && src->title == T_Intarray) {
            for (word k = 0; k < n; k++)
                ap->a[k] = double(src->intarray.a[s + k]);
        } else {
            /* Converting a numeric text may allocate (a large integer), so
               the walk keeps its block in t[2] and its place as indexes. */
            word slot = 0, left = 0;
            if (is_list) {
                struct b_list *lp = &BlkLoc(t[0])->list;
                if (s < 0 || e > lp->size) {
                    set_pending_error(205);
                    return RunError;
                }
                drop_empty_head(lp);
                struct b_lelem *bp = locate(lp, s, &slot);
                if (bp == nullptr) {
                    set_pending_error(205);
                    return RunError;
                }
                MakeDesc(D_Lelem, reinterpret_cast<union block *>(bp), &t[2]);
                word j = slot - bp->first;
                left = bp->nused - (j < 0 ? j + bp->nslots : j);
            }
            for (word k = 0; k < n; k++) {
                if (is_list) {
                    struct b_lelem *bp = &BlkLoc(t[2])->lelem;
                    while (left <= 0) {
                        bp = &bp->listnext->lelem;
                        slot = bp->first;
                        left = bp->nused;
                    }
                    MakeDesc(D_Lelem, reinterpret_cast<union block *>(bp), &t[2]);
                    t[3] = bp->lslots[slot];
                    left--;
                    if (++slot == bp->nslots)
                        slot = 0;
                } else {
                    t[3] = v[s + k];
                }
                double x;
                if (!real_of(&t[3], &x)) {
                    set_pending_error_value(102, &t[3]);
                    return RunError;
                }
                BlkLoc(t[1])->realarray.a[k] = x;
            }
        }
    }
    union block *arr = BlkLoc(t[1]);
    arr->realarray.dims = nullptr;
    struct b_list *lp = alclisthdr(n, arr);
    if (lp == nullptr)
        return RunError;
    MakeDesc(D_List, hdr_block(lp), result);
    return Succeeded;
}

/*
 * The packed form is only made when every element has the kind the first
 * one has: integers that fit a machine word, or reals.  A large integer
 * is an integer to the language but cannot be held in a packed word, so
 * it stops the conversion like any other element of a foreign kind.
 */
dptr list_to_array(dptr result, dptr l)
{
    Tended<2> t;
    t[0] = *l;
    struct b_list *lp = &BlkLoc(t[0])->list;
    ListLock lock(lp);
    *result = t[0];
    if (lp->size <= 0 || lp->listtail == nullptr)
        return result;
    drop_empty_head(lp);
    descrip first;
    if (!c_traverse(lp, &first, 0))
        return result;
    uword want;
    int tcode;
    if (first.dword == D_Integer) {
        want = D_Integer;
        tcode = T_Intarray;
    } else if (first.dword == D_Real) {
        want = D_Real;
        tcode = T_Realarray;
    } else {
        return result;
    }
    word n = lp->size;
    if (reserve(Blocks, array_list_bytes(n)) == nullptr)
        return result;
    union block *arr = new_array(tcode, n);
    if (arr == nullptr)
        return result;
    array_desc(arr, &t[1]);
    lp = &BlkLoc(t[0])->list;
    union block *b = lp->listhead;
    word k = 0;
    for (; b->title == T_Lelem && k < n; b = b->lelem.listnext) {
        struct b_lelem *bp = &b->lelem;
        word s = bp->first;
        for (word u = 0; u < bp->nused && k < n; u++, k++) {
            dptr e = &bp->lslots[s];
            if (e->dword != want)
                return result;
            arr->intarray.a[k] = e->vword.integr;   /* the raw word: integer or double */
            if (++s == bp->nslots)
                s = 0;
        }
    }
    if (k != n)
        return result;
    struct b_list *np = alclisthdr(n, BlkLoc(t[1]));
    if (np == nullptr)
        return result;
    MakeDesc(D_List, hdr_block(np), result);
    return result;
}

/* ------------------------------------------------------------ deque steps */

/*
 * Room for one more element at the back: the last block, or a new block
 * linked after it of max(8, size/2, want) slots.  A request the region
 * cannot meet is cut to a quarter while it is 32 slots or more, so that a
 * large list under memory pressure still grows.  The new block becomes the
 * tail; nothing is answered but success (1) or failure with the
 * allocator's error pending (0).
 */
static int grow_back(dptr l, word want)
{
    struct b_list *lp = &BlkLoc(*l)->list;
    word n = std::max<word>({8, lp->size / 2, want});
    struct b_lelem *nb;
    while ((nb = alclstb(n, 0, 0)) == nullptr) {
        if (n < 32)
            return 0;
        n /= 4;
    }
    lp = &BlkLoc(*l)->list;
    union block *last = lp->listtail;
    last->lelem.listnext = reinterpret_cast<union block *>(nb);
    nb->listprev = last;
    nb->listnext = hdr_block(lp);
    lp->listtail = reinterpret_cast<union block *>(nb);
    return 1;
}

static int grow_front(dptr l)
{
    struct b_list *lp = &BlkLoc(*l)->list;
    word n = std::max<word>(8, lp->size / 2);
    struct b_lelem *nb;
    while ((nb = alclstb(n, 0, 0)) == nullptr) {
        if (n < 32)
            return 0;
        n /= 4;
    }
    lp = &BlkLoc(*l)->list;
    union block *old = lp->listhead;
    old->lelem.listprev = reinterpret_cast<union block *>(nb);
    nb->listprev = hdr_block(lp);
    nb->listnext = old;
    lp->listhead = reinterpret_cast<union block *>(nb);
    return 1;
}

int list_append(dptr l, dptr v, word want)
{
    struct b_lelem *bp = &BlkLoc(*l)->list.listtail->lelem;
    if (bp->nused >= bp->nslots) {
        if (!grow_back(l, want))
            return 0;
        bp = &BlkLoc(*l)->list.listtail->lelem;
    }
    word s = bp->first + bp->nused;
    if (s >= bp->nslots)
        s -= bp->nslots;
    bp->lslots[s] = *v;
    bp->nused++;
    BlkLoc(*l)->list.size++;
    return 1;
}

int list_prepend(dptr l, dptr v)
{
    struct b_lelem *bp = &BlkLoc(*l)->list.listhead->lelem;
    if (bp->nused >= bp->nslots) {
        if (!grow_front(l))
            return 0;
        bp = &BlkLoc(*l)->list.listhead->lelem;
    }
    word s = bp->first - 1;
    if (s < 0)
        s = bp->nslots - 1;
    bp->first = s;
    bp->lslots[s] = *v;
    bp->nused++;
    BlkLoc(*l)->list.size++;
    return 1;
}

/* Removed slots are not cleared: they lie outside the used run, where
   nothing reads them, and the collector marks only used slots. */
int list_take_front(struct b_list *lp, dptr result)
{
    if (lp->size <= 0)
        return 0;
    drop_empty_head(lp);
    struct b_lelem *bp = &lp->listhead->lelem;
    *result = bp->lslots[bp->first];
    if (++bp->first >= bp->nslots)
        bp->first = 0;
    bp->nused--;
    lp->size--;
    return 1;
}

int list_take_back(struct b_list *lp, dptr result)
{
    if (lp->size <= 0)
        return 0;
    drop_empty_tail(lp);
    struct b_lelem *bp = &lp->listtail->lelem;
    word s = bp->first + bp->nused - 1;
    if (s >= bp->nslots)
        s -= bp->nslots;
    *result = bp->lslots[s];
    bp->nused--;
    lp->size--;
    return 1;
}

struct b_list *c_put(dptr l, dptr val)
{
    Tended<2> t;
    t[0] = *l;
    t[1] = *val;
    if (!list_append(&t[0], &t[1], 1))
        fatalerr(0, nullptr);
    return &BlkLoc(t[0])->list;
}

int c_get(struct b_list *lp, dptr result)
{
    return list_take_front(lp, result);
}
