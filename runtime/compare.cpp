/*
 * Value order, identity and lexical comparison.
 *
 * The order is total so that sort results never depend on the sorting
 * algorithm: values fall first into collating classes, then compare within
 * the class.  Structures compare by serial number, which is creation order;
 * that keeps a sort of structures stable from run to run.
 */
#include <cmath>
#include <cstring>

#include "runtime/bigint.h"
#include "runtime/coexpr.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/exit.h"
#include "runtime/ipcpos.h"
#include "runtime/monitor.h"
#include "runtime/traceback.h"
#include "runtime/hooks.h"

static inline int sign_of(word w) { return w < 0 ? -1 : (w > 0 ? 1 : 0); }

/*
 * Collating class.  A real takes the class its caller asks for: the sort
 * comparator passes 1, so reals sort among the integers by value.
 */
int order(dptr d, int realclass)
{
    if (Qual(*d))
        return 3;
    switch (d->dword) {
    case D_Null: return 0;
    case D_Integer:
    case D_Lrgint: return 1;
    case D_Real: return realclass;
    case D_Cset: return 4;
    case D_File: return 5;
    case D_Coexpr: return 6;
    case D_Proc: return 7;
    case D_List: return 8;
    case D_Set: return 9;
    case D_Table: return 10;
    case D_Record: return 11;
    case D_Pattern: return 12;
    case D_External: return 13;
    default:
        syserr("order: unknown datatype.");
    }
}

int lex_compare(dptr a, dptr b)
{
    word la = StrLen(*a), lb = StrLen(*b);
    word n = la < lb ? la : lb;
    if (n > 0) {
        int r = memcmp(StrLoc(*a), StrLoc(*b), size_t(n));   /* memcmp compares unsigned bytes */
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

/*
 * Two csets compare as the strings of their members would: the smallest
 * character that is in exactly one of them decides, unless the other set
 * has nothing above it (then the set holding it is the longer string with
 * the same prefix, hence the greater).
 */
int cset_compare(const uint32_t *a, const uint32_t *b)
{
    if (a == b)
        return 0;
    int w = 0;
    while (w < 8 && a[w] == b[w])
        w++;
    if (w == 8)
        return 0;
    uint32_t diff = a[w] ^ b[w];
    int bit = __builtin_ctz(diff);
    bool ahas = (a[w] >> bit) & 1;
    const uint32_t *other = ahas ? b : a;
    /* Members of the other set above character 32w + bit. */
    bool above = bit < 31 && (other[w] >> (bit + 1)) != 0;
    for (int k = w + 1; !above && k < 8; k++)
        above = other[k] != 0;
    if (ahas)
        return above ? -1 : 1;
    return above ? 1 : -1;
}

/*
 * A number as a double for the mixed comparison.  A large integer beyond
 * the double range stands in as an infinity of its sign, flagged, so that it
 * still orders correctly against every finite real and just inside the
 * infinity of its own sign.
 */
static double numeric_value(dptr d, int *beyond)
{
    *beyond = 0;
    if (d->dword == D_Real)
        return RealVal(*d);
    if (d->dword == D_Integer)
        return double(IntVal(*d));
    double r;
    if (bignum_to_real(d, &r))
        return r;
    *beyond = BlkLoc(*d)->bignum.sign ? -1 : 1;
    return *beyond * HUGE_VAL;
}

static int real_compare(dptr a, dptr b)
{
    int ba, bb;
    double x = numeric_value(a, &ba), y = numeric_value(b, &bb);
    if ((ba || bb) && x == y) {
        /* The same infinity on both sides, at least one of them a large
           integer: the large integer lies nearer zero. */
        if (ba && bb)
            return sign_of(bignum_compare(a, b));
        if (ba)
            return ba > 0 ? -1 : 1;
        return bb > 0 ? 1 : -1;
    }
    double diff = x - y;
    if (diff == 0.0)
        return 0;
    if (diff > 0.0)
        return 1;
    return -1;   /* also a NaN operand or a difference that is not a number */
}

/* The name that orders a file: a window's label, otherwise its name. */
static void file_order_name(struct b_file *f, dptr name)
{
    if (f->status & 0x100) {
        const char *label = vq_hooks.window_label(f);
        if (label == nullptr)
            label = "";
        MakeStr(const_cast<char *>(label), word(strlen(label)), name);
    } else {
        *name = f->fname;
    }
}

int anycmp(dptr a, dptr b, int realclass)
{
    int oa = order(a, realclass), ob = order(b, realclass);
    if (oa != ob)
        return oa > ob ? 1 : -1;
    if (oa == 3)
        return lex_compare(a, b);
    if (oa == 1 && (a->dword == D_Real || b->dword == D_Real))
        return real_compare(a, b);

    switch (a->dword) {
    case D_Null:
        return 0;
    case D_Integer:
        if (b->dword == D_Lrgint)
            return sign_of(bignum_compare(a, b));
        return IntVal(*a) == IntVal(*b) ? 0 : (IntVal(*a) < IntVal(*b) ? -1 : 1);
    case D_Lrgint:
        return sign_of(bignum_compare(a, b));
    case D_Real:
        return real_compare(a, b);
    case D_Cset:
        return cset_compare(BlkLoc(*a)->cset.bits, BlkLoc(*b)->cset.bits);
    case D_File: {
        descrip na, nb;
        file_order_name(&BlkLoc(*a)->file, &na);
        file_order_name(&BlkLoc(*b)->file, &nb);
        return lex_compare(&na, &nb);
    }
    case D_Proc:
        return lex_compare(&BlkLoc(*a)->proc.pname, &BlkLoc(*b)->proc.pname);
    case D_Record: {
        struct b_record *ra = &BlkLoc(*a)->record, *rb = &BlkLoc(*b)->record;
        int r = lex_compare(&ra->recdesc->proc.pname, &rb->recdesc->proc.pname);
        if (r != 0)
            return r;
        return ra->id == rb->id ? 0 : (ra->id < rb->id ? -1 : 1);
    }
    case D_List:
    case D_Set:
    case D_Table:
    case D_Pattern:
    case D_Coexpr: {
        word ia, ib;
        if (a->dword == D_Coexpr) {
            ia = ((struct b_coexpr *)BlkLoc(*a))->id;
            ib = ((struct b_coexpr *)BlkLoc(*b))->id;
        } else if (a->dword == D_List) {
            ia = BlkLoc(*a)->list.id;
            ib = BlkLoc(*b)->list.id;
        } else if (a->dword == D_Set) {
            ia = BlkLoc(*a)->set.id;
            ib = BlkLoc(*b)->set.id;
        } else if (a->dword == D_Table) {
            ia = BlkLoc(*a)->table.id;
            ib = BlkLoc(*b)->table.id;
        } else {
            ia = BlkLoc(*a)->pattern.id;
            ib = BlkLoc(*b)->pattern.id;
        }
        return ia == ib ? 0 : (ia < ib ? -1 : 1);
    }
    case D_External: {
        uintptr_t pa = uintptr_t(BlkLoc(*a)), pb = uintptr_t(BlkLoc(*b));
        return pa == pb ? 0 : (pa < pb ? -1 : 1);
    }
    default:
        syserr("anycmp: unknown datatype.");
    }
}

/* Sorting lists of integers or of strings is the common case: test those
   before the general order. */
int sort_compare(dptr a, dptr b)
{
    if (a->dword == D_Integer && b->dword == D_Integer)
        return IntVal(*a) == IntVal(*b) ? 0 : (IntVal(*a) < IntVal(*b) ? -1 : 1);
    if (Qual(*a) && Qual(*b))
        return lex_compare(a, b);
    return anycmp(a, b, 1);
}

int sort_compare_qsort(const void *a, const void *b)
{
    return sort_compare((dptr)a, (dptr)b);
}

/*
 * Identity in the sense of ===.  Descriptors of different forms are never
 * the same value; equal vwords always are.  A NaN is therefore the same
 * only as a NaN of the identical bit pattern, and 0.0 === -0.0 by the
 * numeric test.
 */
int equiv(dptr a, dptr b)
{
    if (a->dword != b->dword)
        return 0;
    if (a->vword.integr == b->vword.integr)
        return 1;
    if (Qual(*a))
        return StrLen(*a) == 0 || memcmp(StrLoc(*a), StrLoc(*b), size_t(StrLen(*a))) == 0;
    switch (a->dword) {
    case D_Real:
        return RealVal(*a) == RealVal(*b);
    case D_Lrgint:
        return bignum_compare(a, b) == 0;
    case D_Cset:
        return memcmp(BlkLoc(*a)->cset.bits, BlkLoc(*b)->cset.bits, sizeof(uint32_t) * 8) == 0;
    default:
        return 0;
    }
}

int str_equal(dptr a, dptr b)
{
    word n = StrLen(*a);
    if (n != StrLen(*b))
        return 0;
    if (n == 0)
        return 1;
    return memcmp(StrLoc(*a), StrLoc(*b), size_t(n)) == 0;
}

void *qsearch(const void *key, const void *base, int count, int width, qsearch_cmp cmp)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const char *elem = (const char *)base + size_t(width) * size_t(mid);
        int r = cmp(elem, key);
        if (r < 0)
            lo = mid + 1;
        else if (r == 0)
            return const_cast<char *>(elem);
        else
            hi = mid - 1;
    }
    return nullptr;
}
