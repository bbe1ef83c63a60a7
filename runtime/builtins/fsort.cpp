/*
 * sort and sortf: a new list of a structure's elements in sorted order.
 *
 * Every sort here is stable over a list collected in a fixed order (field
 * order, list order, or the hash walk of a set or table), so elements that
 * compare equal always come out in the same relative order, and sorting
 * never depends on the library's algorithm.  The comparison is sort_order,
 * a strict weak ordering, which a sort needs to be correct at all.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtins/fsort.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"

/* ------------------------------------------------------------- the order */

constexpr double Two63 = 9223372036854775808.0;

/* The integer i against the finite real r, exactly. */
static int int_real_cmp(word i, double r)
{
    if (r >= Two63)
        return -1;
    if (r < -Two63)
        return 1;
    double whole = std::trunc(r);
    word w = word(whole);
    if (i != w)
        return i < w ? -1 : 1;
    double frac = r - whole;
    return frac > 0 ? -1 : (frac < 0 ? 1 : 0);
}

/*
 * A large integer against the finite real r, exactly.  A large integer's
 * magnitude is at least 2^63; a real that large is a whole number, whose
 * binary digits are laid out base 2^32 and compared digit by digit.
 */
static int big_real_cmp(dptr big, double r)
{
    struct b_bignum *b = &BlkLoc(*big)->bignum;
    bool neg = b->sign != 0;
    if (neg ? r >= 0 : r <= 0)
        return neg ? -1 : 1;
    double m = std::fabs(r);
    int mag;
    if (m < Two63) {
        mag = 1;
    } else {
        int e;
        double f = std::frexp(m, &e);              /* m = f * 2^e, e >= 64 */
        uint64_t mant = uint64_t(std::ldexp(f, 53)); /* m = mant * 2^(e - 53) */
        int shift = e - 53, nd = (e + 31) / 32;
        digit d[33] = {};
        for (int k = 0; k < 53; k++)
            if ((mant >> k) & 1) {
                int pos = shift + k;
                d[nd - 1 - pos / 32] |= digit(1) << (pos % 32);
            }
        mag = dig_cmp2(&b->digits[b->msd], b->lsd - b->msd + 1, d, nd);
    }
    return neg ? -mag : mag;
}

static inline bool numeric(const descrip &d)
{
    return d.dword == D_Integer || d.dword == D_Real || d.dword == D_Lrgint;
}

/* Two numbers at least one of which is a real. */
static int number_cmp(dptr a, dptr b)
{
    if (a->dword == D_Real && b->dword == D_Real) {
        double x = RealVal(*a), y = RealVal(*b);
        bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny)
            return nx == ny ? 0 : (nx ? -1 : 1);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int flip = 1;
    if (b->dword == D_Real) {
        std::swap(a, b);
        flip = -1;
    }
    /* a is the real, b an integer or a large integer. */
    double r = RealVal(*a);
    int c;
    if (std::isnan(r))
        c = -1;
    else if (std::isinf(r))
        c = r > 0 ? 1 : -1;
    else if (b->dword == D_Integer)
        c = -int_real_cmp(IntVal(*b), r);
    else
        c = -big_real_cmp(b, r);
    return c * flip;
}

int sort_order(dptr a, dptr b)
{
    if (a->dword == D_Integer && b->dword == D_Integer)
        return IntVal(*a) == IntVal(*b) ? 0 : (IntVal(*a) < IntVal(*b) ? -1 : 1);
    if (Qual(*a) && Qual(*b))
        return lex_compare(a, b);
    if ((a->dword == D_Real || b->dword == D_Real) && numeric(*a) && numeric(*b))
        return number_cmp(a, b);
    return sort_compare(a, b);
}

static inline bool before(const descrip &x, const descrip &y)
{
    return sort_order(const_cast<dptr>(&x), const_cast<dptr>(&y)) < 0;
}

/* --------------------------------------------------------- the lists */

/* The slots of a list made by this file or by copy_list: one block whose
   used slots start at `first` and do not wrap. */
static dptr list_slots(dptr l)
{
    struct b_lelem *bp = &BlkLoc(*l)->list.listhead->lelem;
    return &bp->lslots[bp->first];
}

static void sort_values(dptr l)
{
    dptr v = list_slots(l);
    std::stable_sort(v, v + BlkLoc(*l)->list.size, before);
}

/* A new list of the record's fields, in field order; null on failure. */
static bool record_list(dptr rec, dptr result)
{
    Tended<1> t;
    t[0] = *rec;
    word n = BlkLoc(t[0])->record.recdesc->proc.nparam;
    struct b_list *lp = alclist_uninit(n, n > 0 ? n : 1);
    if (lp == nullptr)
        return false;
    std::memcpy(lp->listhead->lelem.lslots, BlkLoc(t[0])->record.fields, size_t(n) * sizeof(descrip));
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), result);
    return true;
}

/* A new list of the set's members in hash-walk order. */
static bool set_list(dptr s, dptr result)
{
    Tended<1> t;
    t[0] = *s;
    word n = BlkLoc(t[0])->set.size;
    struct b_list *lp = alclist_uninit(n, n > 0 ? n : 1);
    if (lp == nullptr)
        return false;
    dptr v = lp->listhead->lelem.lslots;
    struct hash_walk w;
    for (union block *e = hash_walk_first(BlkLoc(t[0]), &w); e != nullptr; e = hash_walk_next(BlkLoc(t[0]), &w, e))
        *v++ = e->selem.setmem;
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), result);
    return true;
}

/* Element idx (0 or 1) of one of the two-element lists that sort(T, 1) and
   sort(T, 2) make. */
static inline dptr pair_elem(const descrip &d, int idx)
{
    return &BlkLoc(d)->list.listhead->lelem.lslots[idx];
}

/* A key and its value laid flat, as sort(T, 3) and sort(T, 4) move them. */
struct flat_pair {
    descrip key, value;
};
static_assert(sizeof(flat_pair) == 2 * sizeof(descrip));

/*
 * sort(T, i).  Modes 1 and 2: a list of [key, value] lists by key or value;
 * modes 3 and 4: key, value, key, value, ... by key or value, each pair
 * moving as a unit.
 */
static int sort_table(dptr argv, word mode)
{
    Tended<3> t;    /* the table, the result, the element being collected */
    t[0] = argv[1];
    word n = BlkLoc(t[0])->table.size;
    struct hash_walk w;
    if (mode <= 2) {
        if (!reserve(Blocks, n * 200 + 152)) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        struct b_list *lp = alclist(n, n > 0 ? n : 1);
        if (lp == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_List, reinterpret_cast<union block *>(lp), &t[1]);
        word k = 0;
        for (union block *e = hash_walk_first(BlkLoc(t[0]), &w); e != nullptr;
             e = hash_walk_next(BlkLoc(t[0]), &w, BlkLoc(t[2]))) {
            MakeDesc(D_Telem, e, &t[2]);
            struct b_list *pair = alclist(2, 2);
            if (pair == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            pair->listhead->lelem.lslots[0] = BlkLoc(t[2])->telem.tref;
            pair->listhead->lelem.lslots[1] = BlkLoc(t[2])->telem.tval;
            MakeDesc(D_List, reinterpret_cast<union block *>(pair), &list_slots(&t[1])[k++]);
        }
        dptr v = list_slots(&t[1]);
        int idx = int(mode) - 1;
        std::stable_sort(v, v + n, [idx](const descrip &x, const descrip &y) {
            return sort_order(pair_elem(x, idx), pair_elem(y, idx)) < 0;
        });
    } else {
        word n2;
        if (__builtin_mul_overflow(n, 2, &n2)) {
            err_msg(307, nullptr);
            return A_Resume;
        }
        struct b_list *lp = alclist_uninit(n2, n2 > 0 ? n2 : 1);
        if (lp == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_List, reinterpret_cast<union block *>(lp), &t[1]);
        flat_pair *p = reinterpret_cast<flat_pair *>(list_slots(&t[1]));
        for (union block *e = hash_walk_first(BlkLoc(t[0]), &w); e != nullptr; e = hash_walk_next(BlkLoc(t[0]), &w, e)) {
            p->key = e->telem.tref;
            p->value = e->telem.tval;
            p++;
        }
        p = reinterpret_cast<flat_pair *>(list_slots(&t[1]));
        if (mode == 3)
            std::stable_sort(p, p + n, [](const flat_pair &x, const flat_pair &y) { return before(x.key, y.key); });
        else
            std::stable_sort(p, p + n, [](const flat_pair &x, const flat_pair &y) { return before(x.value, y.value); });
    }
    argv[0] = t[1];
    return A_Continue;
}

int Zsort(dptr argv)
{
    dptr x = &argv[1];
    switch (x->dword) {
    case D_Record:
        if (!record_list(x, &argv[0])) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        sort_values(&argv[0]);
        break;
    case D_List: {
        word n = BlkLoc(*x)->list.size;
        if (curpstate->rt.copy_list(x, &argv[0], 1, n + 1) != Succeeded) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        sort_values(&argv[0]);
        break;
    }
    case D_Set:
        /* set_to_list reports the new list itself. */
        if (!set_to_list(x, &argv[0])) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        if (BlkLoc(argv[0])->list.size > 1)
            sort_values(&argv[0]);
        return A_Continue;
    case D_Table: {
        word mode;
        if (!def_c_int(&argv[2], 1, &mode)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        if (mode < 1 || mode > 4) {
            err_msg(205, &argv[2]);
            return A_Resume;
        }
        int rc = sort_table(argv, mode);
        if (rc != A_Continue)
            return rc;
        break;
    }
    default:
        err_msg(115, x);
        return A_Resume;
    }
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ListCopy, &argv[0]);
    return A_Continue;
}

/* ---------------------------------------------------------------- sortf */

/*
 * Field i of a record or list (i as sortf was given it: negative counts
 * from the end): the cell, or null when the value has no such field.
 */
static dptr field_of(const descrip &v, word i, dptr cell)
{
    if (v.dword == D_Record) {
        struct b_record *r = &BlkLoc(v)->record;
        word n = r->recdesc->proc.nparam;
        word p = cnv_position(i, n);
        return p >= 1 && p <= n ? &r->fields[p - 1] : nullptr;
    }
    struct b_list *lp = &BlkLoc(v)->list;
    word p = cnv_position(i, lp->size);
    if (p < 1 || p > lp->size)
        return nullptr;
    if (lp->listtail == nullptr) {
        union block *arr = lp->listhead;
        if (arr->title == T_Intarray)
            MakeInt(arr->intarray.a[p - 1], cell);
        else
            MakeReal(arr->realarray.a[p - 1], cell);
        return cell;
    }
    return c_traverse(lp, cell, p - 1) ? cell : nullptr;
}

/*
 * An element of the list being sorted by sortf, with its field i looked up
 * once before the sort rather than at every comparison.
 */
struct sortf_item {
    descrip value;
    descrip field;
    bool has;                    /* the value is a record or list with field i */
};

/*
 * Records (or lists) that lack field i first, then by the field, ties by
 * the whole value; any other pair by the whole value.  Records and lists
 * each sit in a class of their own in the value order, so mixing them
 * with each other and with other values still gives one consistent order.
 */
static bool sortf_before(const sortf_item &a, const sortf_item &b)
{
    if (a.value.dword == b.value.dword && (a.value.dword == D_Record || a.value.dword == D_List)) {
        if (a.has != b.has)
            return b.has;
        if (a.has) {
            int r = sort_order(const_cast<dptr>(&a.field), const_cast<dptr>(&b.field));
            if (r != 0)
                return r < 0;
        }
    }
    return before(a.value, b.value);
}

/* Sort the n slots v by field i; false when there is no memory for the
   work array.  The fields are copied out first, and nothing allocates in
   the regions while they are held. */
static bool sort_by_field(dptr v, word n, word i)
{
    sortf_item *items = static_cast<sortf_item *>(malloc(size_t(n > 0 ? n : 1) * sizeof(sortf_item)));
    if (items == nullptr)
        return false;
    for (word k = 0; k < n; k++) {
        sortf_item &it = items[k];
        it.value = v[k];
        it.has = false;
        if (v[k].dword == D_Record || v[k].dword == D_List) {
            dptr f = field_of(v[k], i, &it.field);
            if (f != nullptr) {
                it.field = *f;
                it.has = true;
            }
        }
    }
    std::stable_sort(items, items + n, sortf_before);
    for (word k = 0; k < n; k++)
        v[k] = items[k].value;
    free(items);
    return true;
}

int Zsortf(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword != D_List && x->dword != D_Record && x->dword != D_Set) {
        err_msg(125, x);
        return A_Resume;
    }
    word i;
    if (!def_c_int(&argv[2], 1, &i)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (i == 0) {
        err_msg_int(205, 0);
        return A_Resume;
    }
    bool made;
    if (x->dword == D_List)
        made = curpstate->rt.copy_list(x, &argv[0], 1, BlkLoc(*x)->list.size + 1) == Succeeded;
    else if (x->dword == D_Record)
        made = record_list(x, &argv[0]);
    else
        made = set_list(x, &argv[0]);
    if (!made) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    if (!sort_by_field(list_slots(&argv[0]), BlkLoc(argv[0])->list.size, i)) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ListCopy, &argv[0]);
    return A_Continue;
}
