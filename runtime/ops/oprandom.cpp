/*
 * Random selection: ?x.
 *
 * Every draw comes from one linear congruential generator whose whole
 * state is &random of the current thread, so that a program that fixes
 * &random sees the same choices on every run, and each thread draws its
 * own sequence without a lock.  A case that fails (an empty string or
 * structure) or is an error (a negative integer) fails before drawing, so
 * it leaves the sequence where it was.
 */
#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"

/* The scale lies just below 1/2^31, so the largest state still maps below 1. */
constexpr double RandScale = 4.65661286e-10;

/*
 * One step of the generator, in [0, 1).  The product wraps in 64 bits
 * (unsigned, so the wrap is defined) before the low 31 bits are kept:
 * the state therefore never leaves 0 .. 2^31 - 1 whatever was assigned.
 */
static double rand_draw()
{
    struct threadstate *ts = get_curtstate();
    uword r = uword(IntVal(ts->k_random)) * 1103515245u + 453816694u;
    word state = word(r & 2147483647u);
    MakeInt(state, &ts->k_random);
    return double(state) * RandScale;
}

/* A 0-based index below n from one draw. */
static word rand_index(word n)
{
    return word(double(n) * rand_draw());
}

/* The k-th (1-based) element of a set or table in walk order: segments in
   order, each segment's buckets from the last to the first. */
static union block *hash_kth(union block *s, word k)
{
    for (int i = 0; i < HSegs; i++) {
        union block *seg = s->set.hdir[i];
        if (seg == nullptr)
            break;
        for (word j = hash_seg_size(i) - 1; j >= 0; j--)
            for (union block *e = seg->slots.hslots[j]; !hash_chain_end(e); e = e->selem.clink)
                if (--k == 0)
                    return e;
    }
    return nullptr;
}

/* A random character of the string X, as a substring of the variable x
   when x is one, so that ?s := "x" changes s. */
static int random_string(dptr argv, dptr x, dptr X)
{
    word len = StrLen(*X);
    if (len == 0)
        return A_Resume;
    word i = rand_index(len);
    if (!Var(*x) && !Tvar(*x)) {
        MakeStr(StrLoc(*X) + i, 1, &argv[0]);
        return A_Continue;
    }
    struct b_tvsubs *tp;
    if (x->dword == D_Tvsubs) {
        /* The new substring addresses the same underlying variable;
           take it out of the block first, since allocating may move it. */
        Tended<1> under;
        under[0] = BlkLoc(*x)->tvsubs.ssvar;
        word base = BlkLoc(*x)->tvsubs.sspos;
        tp = alcsubstrtv(1, i + base, &under[0]);
    } else {
        tp = alcsubstrtv(1, i + 1, x);
    }
    if (tp == nullptr) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Tvsubs, reinterpret_cast<union block *>(tp), &argv[0]);
    return A_Continue;
}

int operator_random(dptr argv)
{
    dptr x = &argv[1];
    Tended<1> t;
    deref(x, &t[0]);
    dptr X = &t[0];

    if (Qual(*X))
        return random_string(argv, x, X);

    switch (Type(*X)) {
    case T_Cset: {
        struct b_cset *cs = &BlkLoc(*X)->cset;
        word n = 0;
        for (int c = 0; c < 256; c++)
            n += (cs->bits[c / 32] >> (c % 32)) & 1;
        if (n == 0)
            return A_Resume;
        word k = rand_index(n);
        for (int c = 0; c < 256; c++)
            if (((cs->bits[c / 32] >> (c % 32)) & 1) && k-- == 0) {
                MakeStr(&allchars[c], 1, &argv[0]);
                return A_Continue;
            }
        syserr("cset member out of bounds in random");
    }
    case T_Record: {
        word n = BlkLoc(*X)->record.recdesc->proc.nparam;
        if (n < 1)
            return A_Resume;
        word k = rand_index(n) + 1;
        report_event(E_RecRand, X);
        report_event_int(E_RecIndex, k);
        argv[0].dword = D_Var | uword(offsetof(b_record, fields) / 8 + 2 * (k - 1));
        argv[0].vword.bptr = BlkLoc(*X);
        return A_Continue;
    }
    case T_List: {
        struct b_list *lp = &BlkLoc(*X)->list;
        ListLock lock(lp);
        word n = lp->size;
        if (n < 1)
            return A_Resume;
        word k = rand_index(n) + 1;
        report_event(E_ListRand, X);
        report_event_int(E_ListIndex, k);
        lp = &BlkLoc(*X)->list;
        if (!list_element_var(lp, k, &argv[0]))
            syserr("list reference out of bounds in random");
        return A_Continue;
    }
    case T_Set: {
        word n = BlkLoc(*X)->set.size;
        if (n < 1)
            return A_Resume;
        word k = rand_index(n) + 1;
        report_event(E_SetRand, X);
        union block *e = hash_kth(BlkLoc(*X), k);
        if (e == nullptr)
            syserr("set reference out of bounds in random");
        argv[0] = e->selem.setmem;
        report_event(E_Selem, &argv[0]);
        return A_Continue;
    }
    case T_Table: {
        word n = BlkLoc(*X)->table.size;
        if (n < 1)
            return A_Resume;
        word k = rand_index(n) + 1;
        report_event(E_TableRand, X);
        report_event_int(E_TableRef, k);
        union block *e = hash_kth(BlkLoc(*X), k);
        if (e == nullptr)
            syserr("table reference out of bounds in random");
        Tended<1> key;
        key[0] = e->telem.tref;
        struct b_tvtbl *tp = alctabletv(X, &key[0], e->telem.hashnum);
        if (tp == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_Tvtbl, reinterpret_cast<union block *>(tp), &argv[0]);
        return A_Continue;
    }
    default:
        break;
    }

    Tended<1> v;
    if (!cnv_int(X, &v[0])) {
        err_msg(113, X);
        return A_Resume;
    }
    if (v[0].dword == D_Lrgint) {
        if (bignum_random(&v[0], &argv[0]) == RunError) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        return A_Continue;
    }
    word n = IntVal(v[0]);
    if (n < 0) {
        err_msg(205, X);
        return A_Resume;
    }
    if (n == 0) {
        MakeReal(rand_draw(), &argv[0]);
        return A_Continue;
    }
    MakeInt(rand_index(n) + 1, &argv[0]);
    return A_Continue;
}
