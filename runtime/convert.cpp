/*
 * Value conversions and dereferencing.
 *
 * Conversions answer 1 or 0 and never report: only the caller knows which
 * run-time error describes the failure.  An allocation failure inside a
 * conversion is a different matter, since "not convertible" would be a lie,
 * so it is reported at once through fatalerr with the pending error.
 *
 * Anything that allocates may start a collection, which moves strings and
 * blocks; a source string or block held across an allocation sits in a
 * Tended record and is re-read from there afterwards.
 */
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/hash.h"
#include "runtime/lists.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/pstate.h"
#include "runtime/hooks.h"

/* The double range that truncates to a 64-bit integer: [-2^63, 2^63). */
static constexpr double MinWordReal = -9223372036854775808.0;
static constexpr double MaxWordRealExcl = 9223372036854775808.0;

static inline bool real_fits_word(double r) { return r >= MinWordReal && r < MaxWordRealExcl; }

/*
 * The numeric text of a string or cset (a cset's text lists its members),
 * parsed by ston; -2 for every other type.  The answer's large integer is
 * not tended: the caller stores it in a descriptor before allocating.
 */
static int numeric_text(dptr s, union numeric *n)
{
    if (Qual(*s))
        return ston(s, n);
    if (s->dword == D_Cset) {
        char buf[MaxCvtLen];
        descrip t;
        cset_to_str(BlkLoc(*s)->cset.bits, &t, buf);
        return ston(&t, n);
    }
    return -2;
}

/* ------------------------------------------------------------ to C values */

int cnv_c_dbl(dptr s, double *d)
{
    if (s->dword == D_Real) {
        *d = RealVal(*s);
        return 1;
    }
    if (s->dword == D_Integer) {
        *d = double(IntVal(*s));
        return 1;
    }
    if (s->dword == D_Lrgint)
        return bignum_to_real(s, d);
    union numeric n;
    switch (numeric_text(s, &n)) {
    case 1:
        *d = double(n.integer);
        return 1;
    case 2: {
        descrip t;
        MakeDesc(D_Lrgint, n.big, &t);
        return bignum_to_real(&t, d);
    }
    case 3:
        *d = n.real;
        return 1;
    default:
        return 0;
    }
}

/* Integers, and reals that truncate into the 64-bit range; a NaN is in no
   range and fails. */
int cnv_c_int(dptr s, word *d)
{
    double r;
    if (s->dword == D_Integer) {
        *d = IntVal(*s);
        return 1;
    }
    if (s->dword == D_Real) {
        r = RealVal(*s);
    } else {
        union numeric n;
        switch (numeric_text(s, &n)) {
        case 1:
            *d = n.integer;
            return 1;
        case 3:
            r = n.real;
            break;
        default:
            return 0;
        }
    }
    if (!real_fits_word(r))
        return 0;
    *d = word(r);
    return 1;
}

int cnv_c_int_exact(dptr s, word *d)
{
    if (s->dword == D_Integer) {
        *d = IntVal(*s);
        return 1;
    }
    union numeric n;
    if (numeric_text(s, &n) != 1)
        return 0;
    *d = n.integer;
    return 1;
}

double desc_real_value(dptr d) { return RealVal(*d); }

/* ---------------------------------------------------------- temporary text */

/*
 * The text of a value, in the caller's buffer where it has to be made.  A
 * large integer's decimal text is too long for the buffer and is made in the
 * string region instead.
 */
int tmp_str(char *sbuf, dptr s, dptr d)
{
    if (Qual(*s)) {
        *d = *s;
        return 1;
    }
    switch (s->dword) {
    case D_Integer:
        int_to_str(IntVal(*s), d, sbuf);
        return 1;
    case D_Real:
        rtos(RealVal(*s), d, sbuf);
        return 1;
    case D_Cset:
        cset_to_str(BlkLoc(*s)->cset.bits, d, sbuf);
        return 1;
    case D_Lrgint:
        bignum_to_string(s, d);
        return 1;
    default:
        return 0;
    }
}

/* ------------------------------------------------- routine-table slots 8-14 */

int cnv_cset_0(dptr s, dptr d)
{
    if (s->dword == D_Cset) {
        *d = *s;
        return 1;
    }
    char sbuf[MaxCvtLen];
    Tended<1> t;
    if (!tmp_str(sbuf, s, &t[0]))
        return 0;
    struct b_cset *cs = alccset();
    if (cs == nullptr)
        fatalerr(0, nullptr);
    const unsigned char *p = (const unsigned char *)StrLoc(t[0]);
    for (word i = 0, n = StrLen(t[0]); i < n; i++)
        Setb(p[i], cs->bits);
    MakeDesc(D_Cset, (union block *)cs, d);
    return 1;
}

int cnv_tcset_0(struct b_cset *cbuf, dptr s, dptr d)
{
    if (s->dword == D_Cset) {
        *d = *s;
        return 1;
    }
    char sbuf[MaxCvtLen];
    descrip t;
    if (!tmp_str(sbuf, s, &t))
        return 0;
    memset(cbuf->bits, 0, sizeof cbuf->bits);
    const unsigned char *p = (const unsigned char *)StrLoc(t);
    for (word i = 0, n = StrLen(t); i < n; i++)
        Setb(p[i], cbuf->bits);
    MakeDesc(D_Cset, (union block *)cbuf, d);
    return 1;
}

/*
 * A real outside the 64-bit range becomes a large integer; infinities and
 * NaNs have no integer value and fail like any other inconvertible value.
 */
static int real_to_int(double r, dptr d)
{
    if (real_fits_word(r)) {
        MakeInt(word(r), d);
        return 1;
    }
    if (!std::isfinite(r))
        return 0;
    int rc = real_to_bignum(r, d);
    if (rc == -8)
        fatalerr(0, nullptr);
    return rc == -7;
}

int cnv_int_0(dptr s, dptr d)
{
    if (s->dword == D_Integer || s->dword == D_Lrgint) {
        *d = *s;
        return 1;
    }
    if (s->dword == D_Real)
        return real_to_int(RealVal(*s), d);
    union numeric n;
    switch (numeric_text(s, &n)) {
    case 1:
        MakeInt(n.integer, d);
        return 1;
    case 2:
        MakeDesc(D_Lrgint, n.big, d);
        return 1;
    case 3:
        return real_to_int(n.real, d);
    default:
        return 0;
    }
}

int cnv_to_int_exact(dptr s, dptr d)
{
    if (s->dword == D_Integer || s->dword == D_Lrgint) {
        *d = *s;
        return 1;
    }
    union numeric n;
    switch (numeric_text(s, &n)) {
    case 1:
        MakeInt(n.integer, d);
        return 1;
    case 2:
        MakeDesc(D_Lrgint, n.big, d);
        return 1;
    default:
        return 0;
    }
}

int cnv_real_0(dptr s, dptr d)
{
    double r;
    if (!cnv_c_dbl(s, &r))
        return 0;
    MakeReal(r, d);
    return 1;
}

int cnv_str_0(dptr s, dptr d)
{
    if (Qual(*s)) {
        *d = *s;
        return 1;
    }
    char sbuf[MaxCvtLen];
    bool inregion = s->dword == D_Lrgint;   /* its text is made in the region already */
    descrip t;
    if (!tmp_str(sbuf, s, &t))
        return 0;
    if (!inregion) {
        char *p = alcstr(StrLoc(t), StrLen(t));
        if (p == nullptr)
            fatalerr(0, nullptr);
        MakeStr(p, StrLen(t), &t);
    }
    *d = t;
    return 1;
}

int cnv_tstr_0(char *sbuf, dptr s, dptr d)
{
    return tmp_str(sbuf, s, d);
}

/* -------------------------------------------------------- event reporting */

/*
 * The twins of slots 8-13 in a monitored program: report the source (73)
 * and the target type (75); a source that already has the target type is
 * copied and reported as such (78); otherwise the outcome is reported as
 * success with the result (81) or failure with the source (74).
 */
/* The target type of cset conversions: an empty cset outside the regions,
   since the monitor may image the value it is handed. */
static struct b_cset cset_target_block = {T_Cset, 0, {}};
static descrip cset_target = {D_Cset, {.bptr = reinterpret_cast<union block *>(&cset_target_block)}};

template <typename Conv>
static int reporting(dptr s, dptr d, dptr target, bool same_type, Conv conv)
{
    descrip src = *s;
    report_event(E_CnvSource, &src);
    report_event(E_CnvTarget, target);
    if (same_type) {
        *d = src;
        report_event(E_CnvSame, &src);
        return 1;
    }
    if (conv()) {
        report_event(E_CnvDone, d);
        return 1;
    }
    report_event(E_CnvFail, &src);
    return 0;
}

int cnv_cset_1(dptr s, dptr d)
{
    return reporting(s, d, &cset_target, s->dword == D_Cset, [&] { return cnv_cset_0(s, d); });
}

int cnv_int_1(dptr s, dptr d)
{
    bool same = s->dword == D_Integer || s->dword == D_Lrgint;
    return reporting(s, d, &zerodesc, same, [&] { return cnv_int_0(s, d); });
}

int cnv_real_1(dptr s, dptr d)
{
    return reporting(s, d, &rzerodesc, false, [&] { return cnv_real_0(s, d); });
}

int cnv_str_1(dptr s, dptr d)
{
    return reporting(s, d, &emptystr, Qual(*s), [&] { return cnv_str_0(s, d); });
}

int cnv_tcset_1(struct b_cset *cbuf, dptr s, dptr d)
{
    return reporting(s, d, &cset_target, s->dword == D_Cset, [&] { return cnv_tcset_0(cbuf, s, d); });
}

int cnv_tstr_1(char *sbuf, dptr s, dptr d)
{
    return reporting(s, d, &emptystr, Qual(*s), [&] { return cnv_tstr_0(sbuf, s, d); });
}

/* ------------------------------------------------------------- dereference */

/*
 * The value of a variable.  Errors found here (a substring whose string has
 * gone, a dbm key that is not a string) are never converted by &error: the
 * variable was made by the program's own earlier operation, so failing now
 * would hide a fault, not report an operation's failure.
 */
void deref_0(dptr s, dptr d)
{
    if (!Var(*s)) {
        *d = *s;
        return;
    }
    if (!Tvar(*s)) {
        word off = Offset(*s);
        if (off == 0) {
            *d = *s->vword.descptr;
            return;
        }
        union block *bp = BlkLoc(*s);
        word *cell = (word *)bp + off;
        if (bp->title == T_Intarray || bp->title == T_Realarray) {
            /* The list may have been made ordinary (by a store of a value
               the array cannot hold) since the variable was made: the
               element is then found by position, as a store finds it, so
               that x := L[i] := v reads what was stored. */
            union block *lb = bp->intarray.listp;
            if (lb != nullptr && (lb->list.listtail != nullptr || lb->list.listhead != bp)) {
                descrip elem;
                word index = off - word(offsetof(b_intarray, a) / 8);
                if (list_element_var(&lb->list, index + 1, &elem))
                    *d = *(dptr)((word *)BlkLoc(elem) + Offset(elem));
                else
                    *d = nulldesc;
            } else if (bp->title == T_Intarray)
                MakeInt(*cell, d);
            else
                MakeReal(*(double *)cell, d);
        } else
            *d = *(dptr)cell;
        return;
    }

    switch (Type(*s)) {
    case T_Tvtbl: {
        Tended<3> t;
        t[0] = *s;
        struct b_tvtbl *tv = &BlkLoc(t[0])->tvtbl;
        union block *tbl = tv->clink;
        if (tbl->title == T_File) {
            if (!(tbl->file.status & 0x800))
                fatalerr(103, &t[0]);
            t[1] = tv->tref;
            if (!cnv_str_0(&t[1], &t[1]))
                fatalerr(103, &t[1]);
            tbl = BlkLoc(t[0])->tvtbl.clink;
            if (!vq_hooks.dbm_fetch_string(&tbl->file, &t[1], &t[2]))
                t[2] = nulldesc;
            *d = t[2];
            return;
        }
        int found;
        union block **link = hash_find(tbl, &tv->tref, tv->hashnum, &found);
        *d = found ? (*link)->telem.tval : tbl->table.defvalue;
        return;
    }
    case T_Tvsubs: {
        Tended<2> t;
        t[0] = *s;
        deref(&BlkLoc(t[0])->tvsubs.ssvar, &t[1]);
        if (!Qual(t[1]))
            fatalerr(103, &t[1]);
        struct b_tvsubs *ts = &BlkLoc(t[0])->tvsubs;
        if (StrLen(t[1]) < ts->sspos + ts->sslen - 1)
            fatalerr(205, nullptr);
        MakeStr(StrLoc(t[1]) + ts->sspos - 1, ts->sslen, d);
        return;
    }
    case T_Kywdint:
    case T_Kywdpos:
    case T_Kywdsubj:
    case T_Kywdwin:
    case T_Kywdstr:
    case T_Kywdevent:
        *d = *s->vword.descptr;
        return;
    case T_Tvmonitored:
        /* The variable of the other program, fetched as that variable. */
        deref_0(&BlkLoc(*s)->tvmonitored.tv_var, d);
        return;
    default:
        syserr("deref: unknown variable type");
    }
}

void deref_1(dptr s, dptr d)
{
    if (curpstate->eventmask.dword != D_Null && event_wanted(E_Deref))
        EVVariable(s, E_Deref);
    deref_0(s, d);
}

/* ---------------------------------------------- through the routine table */

int cnv_cset(dptr s, dptr d) { return curpstate->rt.cnv_cset(s, d); }
int cnv_int(dptr s, dptr d) { return curpstate->rt.cnv_int(s, d); }
int cnv_real(dptr s, dptr d) { return curpstate->rt.cnv_real(s, d); }
int cnv_str(dptr s, dptr d) { return curpstate->rt.cnv_str(s, d); }
int cnv_tcset(struct b_cset *cbuf, dptr s, dptr d) { return curpstate->rt.cnv_tcset(cbuf, s, d); }
int cnv_tstr(char *sbuf, dptr s, dptr d) { return curpstate->rt.cnv_tstr(sbuf, s, d); }
void deref(dptr s, dptr d) { curpstate->rt.deref(s, d); }

/* ------------------------------------------------------------- C strings */

/*
 * A NUL-terminated string for the C library.  When the string is the last
 * thing in the string region, one byte holding the NUL is allocated right
 * behind it and the string stays where it is; otherwise it is copied.
 * Either way the result's length counts the NUL.
 */
int cnv_c_str(dptr s, dptr d)
{
    if (Qual(*s)) {
        *d = *s;
    } else if (!cnv_str(s, d)) {
        return 0;
    }
    struct region *r = get_curtstate()->stringregion;
    word len = StrLen(*d);
    if (r != nullptr && StrLoc(*d) + len == r->free && r->free < r->end) {
        char *p = alcstr("", 1);
        if (p == StrLoc(*d) + len) {
            d->dword = uword(len + 1);
            return 1;
        }
        if (p == nullptr)
            fatalerr(0, nullptr);
    }
    Tended<1> t;
    t[0] = *d;
    char *p = alcstr(nullptr, len + 1);
    if (p == nullptr)
        fatalerr(0, nullptr);
    if (len > 0)
        memcpy(p, StrLoc(t[0]), size_t(len));
    p[len] = '\0';
    MakeStr(p, len + 1, d);
    return 1;
}

/* --------------------------------------------------------------- defaults */

int def_c_dbl(dptr s, double df, double *d)
{
    if (s->dword == D_Null) {
        *d = df;
        return 1;
    }
    return cnv_c_dbl(s, d);
}

int def_c_int(dptr s, word df, word *d)
{
    if (s->dword == D_Null) {
        *d = df;
        return 1;
    }
    return cnv_c_int(s, d);
}

bool int_arg(dptr d, bool has_default, word df, word *out)
{
    if (d->dword == D_Integer) {
        *out = IntVal(*d);
        return true;
    }
    if (has_default && d->dword == D_Null) {
        *out = df;
        return true;
    }
    if (cnv_c_int(d, out))
        return true;
    err_msg(101, d);
    return false;
}

int def_c_str(dptr s, const char *df, dptr d)
{
    if (s->dword == D_Null) {
        MakeStr(const_cast<char *>(df), word(strlen(df)), d);
        return 1;
    }
    return cnv_c_str(s, d);
}

int def_to_cset(dptr s, struct b_cset *df, dptr d)
{
    if (s->dword == D_Null) {
        MakeDesc(D_Cset, (union block *)df, d);
        return 1;
    }
    return cnv_cset(s, d);
}

int def_to_tmp_cset(struct b_cset *cbuf, dptr s, struct b_cset *df, dptr d)
{
    if (s->dword == D_Null) {
        MakeDesc(D_Cset, (union block *)df, d);
        return 1;
    }
    return cnv_tcset(cbuf, s, d);
}

int def_to_tmp_str(char *sbuf, dptr s, dptr df, dptr d)
{
    if (s->dword == D_Null) {
        *d = *df;
        return 1;
    }
    return cnv_tstr(sbuf, s, d);
}

/* ------------------------------------------------------ sets, positions */

/*
 * The members of a set in hash-table order: segments in order up to the
 * first missing one, buckets from the highest index down, each chain in
 * order.  Sorting builtins rely on this order being the one iteration uses.
 */
int set_to_list(dptr s, dptr d)
{
    if (s->dword != D_Set)
        return 0;
    Tended<1> t;
    t[0] = *s;
    word n = BlkLoc(t[0])->set.size;
    struct b_list *lp = alclist_uninit(n, n);
    if (lp == nullptr)
        fatalerr(0, nullptr);
    struct b_set *sp = &BlkLoc(t[0])->set;
    dptr slot = lp->listhead->lelem.lslots;
    for (int i = 0; i < HSegs && sp->hdir[i] != nullptr; i++) {
        struct b_slots *seg = &sp->hdir[i]->slots;
        word nslots = (seg->blksize - word(offsetof(b_slots, hslots))) / word(sizeof(void *));
        for (word j = nslots - 1; j >= 0; j--)
            for (union block *e = seg->hslots[j]; e != nullptr; e = e->selem.clink)
                *slot++ = e->selem.setmem;
    }
    MakeDesc(D_List, (union block *)lp, d);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ListCopy, d);
    return 1;
}

word cnv_position(word i, word n)
{
    if (i < -n || i > n + 1)
        return -2;
    if (i > 0)
        return i;
    return n + 1 + i;
}

/* ------------------------------------------------------- lookup by name */

/* The builtin-name table holds C names; compare them with the program's
   string in the value order, with the C string's length. */
static int builtin_name_cmp(const void *elem, const void *key)
{
    const struct builtin_name *b = (const struct builtin_name *)elem;
    descrip name;
    MakeStr(const_cast<char *>(b->name), word(strlen(b->name)), &name);
    return lex_compare(&name, (dptr)key);
}

struct b_proc *find_builtin(dptr name, int arity)
{
    if (StrLen(*name) == 0)
        return nullptr;
    if (isalpha((unsigned char)StrLoc(*name)[0])) {
        void *hit = qsearch(name, builtin_names, n_builtin_names, int(sizeof(struct builtin_name)),
                            builtin_name_cmp);
        return hit ? ((struct builtin_name *)hit)->block : nullptr;
    }
    /* An operator symbol: the first block of that symbol taking `arity`
       operands ("-" has one block for each arity). */
    for (int i = 0; i < OpTblSz; i++) {
        struct b_proc *bp = &op_tbl[i];
        if (str_equal(&bp->pname, name) && (bp->nparam == arity || bp->nparam == -1))
            return bp;
    }
    return nullptr;
}

/* A global of the name hides the builtin of that name, even when the
   global does not hold a procedure. */
struct b_proc *find_proc(dptr name, int arity)
{
    struct progstate *p = curpstate;
    if (p->gnames != nullptr) {
        for (dptr g = p->gnames; g < p->egnames; g++) {
            if (str_equal(g, name)) {
                dptr val = p->globals + (g - p->gnames);
                return val->dword == D_Proc ? &BlkLoc(*val)->proc : nullptr;
            }
        }
    }
    return find_builtin(name, arity);
}
