/*
 * The cset, set and table operators: ~x, x -- y, x ** y and x ++ y.
 *
 * Every result is a new value; the operands are never changed.  Two sets
 * or two tables combine by member or key; anything else is taken as two
 * csets.  Elements move between hash tables with the hash numbers they
 * carry, so no value is hashed twice, and each result is sized before it
 * is filled.
 *
 * The walks allocate one spare element ahead and link it when a member is
 * kept: the allocation may collect, so the element being walked stays
 * tended and the headers are re-read after it.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"

static inline void event(int code, dptr v)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event(code, v);
}

/* ------------------------------------------------------------------ csets */

/* A new cset of the bits in argv[0].  The bits are worked out into a
   buffer first because making the cset may move its operands. */
static int cset_result(const uint32_t bits[8], dptr argv)
{
    struct b_cset *r = alccset();
    if (r == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    for (int i = 0; i < 8; i++)
        r->bits[i] = bits[i];
    MakeDesc(D_Cset, reinterpret_cast<union block *>(r), &argv[0]);
    return A_Continue;
}

int operator_compl(dptr argv)
{
    struct b_cset buf;
    descrip c;
    if (!cnv_tcset(&buf, &argv[1], &c)) {
        err_msg(104, &argv[1]);
        return A_Resume;
    }
    uint32_t bits[8];
    for (int i = 0; i < 8; i++)
        bits[i] = ~BlkLoc(c)->cset.bits[i];
    return cset_result(bits, argv);
}

enum CsetOp { Difference, Intersection, Union };

/* The cset form of the three operators: error 120 names the first operand
   that is not a cset and does not convert to one.  The right operand's
   conversion may collect (a large integer or a radix text becomes text
   first), so the left cset is tended across it. */
static int cset_op(dptr argv, CsetOp op)
{
    struct b_cset bx, by;
    Tended<1> cx;
    descrip cy;
    if (!cnv_tcset(&bx, &argv[1], &cx[0])) {
        err_msg(120, &argv[1]);
        return A_Resume;
    }
    if (!cnv_tcset(&by, &argv[2], &cy)) {
        err_msg(120, &argv[2]);
        return A_Resume;
    }
    uint32_t bits[8];
    const uint32_t *a = BlkLoc(cx[0])->cset.bits, *b = BlkLoc(cy)->cset.bits;
    for (int i = 0; i < 8; i++)
        bits[i] = op == Difference ? (a[i] & ~b[i]) : op == Intersection ? (a[i] & b[i]) : (a[i] | b[i]);
    return cset_result(bits, argv);
}

/* ---------------------------------------------------- sets and tables */

static union block *spare_element(int tcode)
{
    if (tcode == T_Table)
        return reinterpret_cast<union block *>(alctableelem());
    return reinterpret_cast<union block *>(alcsetelem(&nulldesc, 0));
}

/*
 * Link a copy of element e (its hash number, member or key, and a table's
 * value) into *into, using the spare in *spare, and allocate the next
 * spare.  False when that allocation fails (the error is pending).  The
 * caller has e tended, since the allocation may move it.
 */
static bool link_copy(dptr into, dptr spare, union block *e, union block **link)
{
    union block *sp = BlkLoc(*spare);
    sp->selem.hashnum = e->selem.hashnum;
    sp->selem.setmem = e->selem.setmem;
    if (sp->title == T_Telem)
        sp->telem.tval = e->telem.tval;
    union block *h = BlkLoc(*into);
    hash_link(h, sp, link);
    if (hash_wants_growth(h))
        hash_grow(h);
    union block *next = spare_element(int(BlkLoc(*into)->title));
    if (next == nullptr)
        return false;
    MakeDesc(D_Blocked | uword(next->title), next, spare);
    return true;
}

/*
 * A new set or table of the elements of *walked whose member (or key) *other
 * holds (keep_present) or does not hold, in walk order; a table result has
 * the default value of the left operand *left.
 */
static int select_elements(dptr argv, dptr walked, dptr other, bool keep_present, dptr left, word size)
{
    Tended<5> t;    /* walked, other, result, spare, element being walked */
    t[0] = *walked;
    t[1] = *other;
    int tcode = int(BlkLoc(t[0])->set.title);
    union block *h = make_hash(tcode, 0, size);
    if (h == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(t[0].dword, h, &t[2]);
    if (tcode == T_Table)
        h->table.defvalue = BlkLoc(*left)->table.defvalue;
    union block *sp = spare_element(tcode);
    if (sp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Blocked | uword(sp->title), sp, &t[3]);
    uword edesc = D_Blocked | uword(tcode == T_Table ? T_Telem : T_Selem);
    struct hash_walk w;
    for (union block *e = hash_walk_first(BlkLoc(t[0]), &w); e != nullptr;
         e = hash_walk_next(BlkLoc(t[0]), &w, BlkLoc(t[4]))) {
        MakeDesc(edesc, e, &t[4]);
        int found;
        hash_find(BlkLoc(t[1]), &e->selem.setmem, e->selem.hashnum, &found);
        if ((found != 0) != keep_present)
            continue;
        union block **link = hash_find(BlkLoc(t[2]), &e->selem.setmem, e->selem.hashnum, &found);
        if (!link_copy(&t[2], &t[3], e, link)) {
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    alloc_hook2(BlkLoc(t[3]));
    union block *r = BlkLoc(t[2]);
    if (r->set.hdir[1] != nullptr && r->set.size <= r->set.mask)
        hash_shrink(r);
    event(tcode == T_Table ? E_TableCopy : E_SetCopy, &t[2]);
    argv[0] = t[2];
    return A_Continue;
}

static inline bool both(dptr argv, uword dw) { return argv[1].dword == dw && argv[2].dword == dw; }

int operator_diff(dptr argv)
{
    if (both(argv, D_Set) || both(argv, D_Table))
        return select_elements(argv, &argv[1], &argv[2], false, &argv[1], BlkLoc(argv[1])->set.size);
    return cset_op(argv, Difference);
}

int operator_inter(dptr argv)
{
    word nx, ny;
    if (both(argv, D_Set)) {
        nx = BlkLoc(argv[1])->set.size;
        ny = BlkLoc(argv[2])->set.size;
        if (ny < nx)
            return select_elements(argv, &argv[2], &argv[1], true, &argv[1], ny);
        return select_elements(argv, &argv[1], &argv[2], true, &argv[1], nx);
    }
    if (both(argv, D_Table)) {
        nx = BlkLoc(argv[1])->table.size;
        ny = BlkLoc(argv[2])->table.size;
        return select_elements(argv, &argv[1], &argv[2], true, &argv[1], nx < ny ? nx : ny);
    }
    return cset_op(argv, Intersection);
}

/*
 * x ++ y: a copy of one operand with the other's missing elements linked
 * in.  Sets copy the larger operand (fewer insertions); tables always copy
 * x, so that x's value and x's default win for keys both hold.
 */
int operator_unions(dptr argv)
{
    bool sets = both(argv, D_Set);
    if (!sets && !both(argv, D_Table))
        return cset_op(argv, Union);
    Tended<5> t;    /* copied, other, result, spare, element being walked */
    t[0] = argv[1];
    t[1] = argv[2];
    if (sets && BlkLoc(t[0])->set.size < BlkLoc(t[1])->set.size) {
        t[2] = t[0];
        t[0] = t[1];
        t[1] = t[2];
    }
    word nother = BlkLoc(t[1])->set.size;
    word total = BlkLoc(t[0])->set.size + nother;
    int rc = sets ? curpstate->rt.copy_set(&t[0], &t[2], total) : curpstate->rt.copy_table(&t[0], &t[2], total);
    if (rc != Succeeded || !reserve(Blocks, (sets ? 80 : 112) * nother)) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    int tcode = sets ? T_Set : T_Table;
    union block *sp = spare_element(tcode);
    if (sp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Blocked | uword(sp->title), sp, &t[3]);
    uword edesc = D_Blocked | uword(sets ? T_Selem : T_Telem);
    struct hash_walk w;
    for (union block *e = hash_walk_first(BlkLoc(t[1]), &w); e != nullptr;
         e = hash_walk_next(BlkLoc(t[1]), &w, BlkLoc(t[4]))) {
        MakeDesc(edesc, e, &t[4]);
        int found;
        union block **link = hash_find(BlkLoc(t[2]), &e->selem.setmem, e->selem.hashnum, &found);
        if (found)
            continue;
        if (!link_copy(&t[2], &t[3], e, link)) {
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    alloc_hook2(BlkLoc(t[3]));
    argv[0] = t[2];
    return A_Continue;
}
