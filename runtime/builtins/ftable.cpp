/*
 * The set and table builtins: table, set, insert, delete, member and key,
 * with the list and record cases of the last four, and the element
 * generation !S and !T.
 *
 * Every routine here keeps the structures it works on in Tended slots and
 * re-reads their headers after each allocation: a collection may move
 * every block, and a link address from hash_find is only good until the
 * next allocation.  That is why an element is allocated before the lookup
 * that decides whether it is needed.
 *
 * dbm files are handed to the system interface (runtime/sys/dbm.cpp).
 * Message files and sockets go to the system interface too, after the
 * argument checks that do not need the file's contents.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/hooks.h"
#include "runtime/sys/filehooks.h"
#include "runtime/sys/msgfile.h"

static inline void event(int code, dptr v)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event(code, v);
}

static inline void event_int(int code, word n)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event_int(code, n);
}

/*
 * Holds the mutex of a shared set, table or list for a scope (the headers
 * agree in their flags and mutex-id words).  It keeps the number, not the
 * header, since a collection may move the header while the lock is held.
 */
struct StructLock {
    int mutex;
    explicit StructLock(dptr x)
    {
        struct b_set *h = &BlkLoc(*x)->set;
        mutex = h->flags ? int(h->mutexid) : -1;
        if (mutex >= 0)
            mutex_lock(mutex);
    }
    ~StructLock()
    {
        if (mutex >= 0)
            mutex_unlock(mutex);
    }
    StructLock(const StructLock &) = delete;
    StructLock &operator=(const StructLock &) = delete;
};

/* A value the structure builtins dispatch on: any non-string with a type
   code (variables never reach them, they are dereferenced). */
static inline bool typed_value(const descrip &d) { return !Qual(d) && (d.dword & F_HasType); }

/* ----------------------------------------------------------- insertion */

int set_insert_member(dptr s, dptr v)
{
    Tended<2> t;
    t[0] = *s;
    t[1] = *v;
    uword hn = hash_value(&t[1]);
    struct b_selem *se = alcsetelem(&t[1], hn);
    if (se == nullptr)
        return -1;
    union block *sp = BlkLoc(t[0]);
    int found;
    union block **link = hash_find(sp, &t[1], hn, &found);
    if (found) {
        alloc_hook2(reinterpret_cast<union block *>(se));
        return 0;
    }
    hash_link(sp, reinterpret_cast<union block *>(se), link);
    if (hash_wants_growth(sp))
        hash_grow(sp);
    return 0;
}

int table_insert_pairs(dptr tbl, word count, dptr first)
{
    Tended<3> t;    /* the table, the key, the value */
    t[0] = *tbl;
    for (word i = 0; i < count; i += 2) {
        t[1] = first[i];
        t[2] = i + 1 < count ? first[i + 1] : nulldesc;
        uword hn = hash_value(&t[1]);
        struct b_telem *te = alctableelem();
        if (te == nullptr)
            return -1;
        union block *tp = BlkLoc(t[0]);
        int found;
        union block **link = hash_find(tp, &t[1], hn, &found);
        if (found) {
            alloc_hook2(reinterpret_cast<union block *>(te));
            (*link)->telem.tval = t[2];
        } else {
            te->hashnum = hn;
            te->tref = t[1];
            te->tval = t[2];
            hash_link(tp, reinterpret_cast<union block *>(te), link);
            if (hash_wants_growth(tp))
                hash_grow(tp);
        }
        event(E_TableInsert, &t[0]);
        event(E_TableRef, &t[1]);
    }
    return 0;
}

/* -------------------------------------------------------- construction */

/* table(k1, v1, k2, v2, ..., [d]): the pairs, and a last odd argument as
   the default value. */
int Ztable(int nargs, dptr argv)
{
    Tended<1> t;
    union block *h = make_hash(T_Table, 0, nargs);
    if (h == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Table, h, &t[0]);
    if (nargs > 1 && table_insert_pairs(&t[0], nargs & ~1, &argv[1]) < 0) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    BlkLoc(t[0])->table.defvalue = (nargs & 1) ? argv[nargs] : nulldesc;
    event(E_TableCopy, &t[0]);
    argv[0] = t[0];
    return A_Continue;
}

/*
 * The members of the list *l inserted one by one, in list order.  The walk
 * keeps the current element block tended, since each insertion may collect.
 * Window events are served while a long list is walked.
 */
static bool set_insert_list(dptr s, dptr l)
{
    Tended<3> t;    /* the set, the list, the current element block */
    t[0] = *s;
    t[1] = *l;
    if (!reserve(Blocks, 80 * BlkLoc(t[1])->list.size) || array_to_list(&t[1]) != Succeeded)
        return false;
    struct threadstate *ts = get_curtstate();
    union block *b = BlkLoc(t[1])->list.listhead;
    while (b->title == T_Lelem) {
        MakeDesc(D_Lelem, b, &t[2]);
        for (word j = 0; j < BlkLoc(t[2])->lelem.nused; j++) {
            struct b_lelem *bp = &BlkLoc(t[2])->lelem;
            word k = bp->first + j;
            if (k >= bp->nslots)
                k -= bp->nslots;
            descrip v = bp->lslots[k];
            if (set_insert_member(&t[0], &v) < 0)
                return false;
            if (--ts->pollctr <= 0) {
                ts->pollctr = vq_hooks.pollevent();
                if (ts->pollctr == -1)
                    fatalerr(141, nullptr);
            }
        }
        b = BlkLoc(t[2])->lelem.listnext;
    }
    return true;
}

/*
 * set(x1, ..., xn): a list argument contributes its elements.  The set is
 * sized for every element it will receive and the load rule applies while
 * it fills, so that building from a long list stays linear.
 */
int Zset(int nargs, dptr argv)
{
    word total = 0;
    for (int i = 1; i <= nargs; i++) {
        word n = argv[i].dword == D_List ? BlkLoc(argv[i])->list.size : 1;
        total = __builtin_add_overflow(total, n, &total) ? INT64_MAX : total;
    }
    Tended<1> t;
    union block *h = make_hash(T_Set, 0, total);
    if (h == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Set, h, &t[0]);
    for (int i = 1; i <= nargs; i++) {
        bool ok = argv[i].dword == D_List ? set_insert_list(&t[0], &argv[i]) : set_insert_member(&t[0], &argv[i]) == 0;
        if (!ok) {
            err_msg(0, nullptr);
            return A_Resume;
        }
    }
    event(E_SetCopy, &t[0]);
    argv[0] = t[0];
    return A_Continue;
}

/* ------------------------------------------------------------- lists */

/*
 * The list builtins' way to move elements: take the first element off the
 * front and put it at the back, n times.  The element in transit stays
 * tended, since putting it may allocate.
 */
static void rotate(dptr l, dptr cell, word n)
{
    for (word k = 0; k < n; k++) {
        if (!c_get(&BlkLoc(*l)->list, cell))
            return;
        c_put(l, cell);
    }
}

/* A list position as a machine integer: 1, 0 (fail quietly: a large
   integer, which names no position) or -1 (error 101 raised). */
static int list_position(dptr a, word *p)
{
    if (a->dword == D_Integer) {
        *p = IntVal(*a);
        return 1;
    }
    if (cnv_c_int(a, p))
        return 1;
    descrip big;
    if (cnv_int(a, &big))
        return 0;
    err_msg(101, a);
    return -1;
}

/* insert(L, i1, x1, ...): x inserted before position i (size + 1 appends). */
static int insert_list(int nargs, dptr argv)
{
    Tended<3> t;    /* the list, the value, an element in transit */
    t[0] = argv[1];
    StructLock lock(&t[0]);
    if (array_to_list(&t[0]) != Succeeded)
        return A_Resume;
    for (int a = 2; a <= nargs; a += 2) {
        word p;
        int rc = list_position(&argv[a], &p);
        if (rc <= 0)
            return A_Resume;
        word size = BlkLoc(t[0])->list.size;
        word j = cnv_position(p, size);
        if (j < 1 || j > size + 1)
            return A_Resume;
        t[1] = a + 1 <= nargs ? argv[a + 1] : nulldesc;
        rotate(&t[0], &t[2], j - 1);
        c_put(&t[0], &t[1]);
        rotate(&t[0], &t[2], size - (j - 1));
    }
    argv[0] = argv[1];
    return A_Continue;
}

/* delete(L, i1, ...): the element at each position, counted afresh after
   each deletion; a position outside the list deletes nothing. */
static int delete_list(int nargs, dptr argv)
{
    Tended<2> t;
    t[0] = argv[1];
    StructLock lock(&t[0]);
    if (array_to_list(&t[0]) != Succeeded)
        return A_Resume;
    for (int a = 2; a <= nargs; a++) {
        word d;
        if (argv[a].dword == D_Integer)
            d = IntVal(argv[a]);
        else if (!cnv_c_int(&argv[a], &d)) {
            err_msg(101, &argv[a]);
            return A_Resume;
        }
        word s = BlkLoc(t[0])->list.size;
        if (d < 0)
            d += s + 1;
        for (word k = 1; k <= s; k++) {
            if (!c_get(&BlkLoc(t[0])->list, &t[1]))
                break;
            if (k != d)
                c_put(&t[0], &t[1]);
        }
        event(E_ListDelete, &t[0]);
        event_int(E_ListIndex, d);
    }
    argv[0] = argv[1];
    return A_Continue;
}

/* ------------------------------------------------------- insert, delete */

/* The keys given to a dbm file, argv[2] to argv[nargs], as strings in
   place before any is used, so that a bad key changes nothing; false after
   error 103. */
static bool string_args(int nargs, dptr argv)
{
    for (int a = 2; a <= nargs; a++)
        if (!cnv_str(&argv[a], &argv[a])) {
            err_msg(103, &argv[a]);
            return false;
        }
    return true;
}

int Zinsert(int nargs, dptr argv)
{
    dptr x = &argv[1];
    if (!typed_value(*x)) {
        err_msg(122, x);
        return A_Resume;
    }
    switch (x->dword) {
    case D_Set: {
        Tended<1> t;
        t[0] = *x;
        StructLock lock(&t[0]);
        for (int a = 2; a <= nargs; a++) {
            if (set_insert_member(&t[0], &argv[a]) < 0) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            event(E_SetInsert, &t[0]);
            event(E_SetValue, &argv[a]);
        }
        argv[0] = t[0];
        return A_Continue;
    }
    case D_Table: {
        Tended<1> t;
        t[0] = *x;
        StructLock lock(&t[0]);
        if (table_insert_pairs(&t[0], nargs - 1, &argv[2]) < 0) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        argv[0] = t[0];
        return A_Continue;
    }
    case D_List:
        return insert_list(nargs, argv);
    case D_File: {
        if (nargs < 2) {
            argv[0] = *x;
            return A_Continue;
        }
        if (!string_args(nargs, argv))
            return A_Resume;
        if ((nargs - 1) & 1) {
            /* A key without a value to store. */
            err_msg(103, &nulldesc);
            return A_Resume;
        }
        if (!(BlkLoc(*x)->file.status & Fs_Dbm)) {
            err_msg(122, x);
            return A_Resume;
        }
        for (int a = 2; a < nargs; a += 2)
            if (!dbm_store_pair(&BlkLoc(*x)->file, &argv[a], &argv[a + 1]))
                return A_Resume;
        argv[0] = *x;
        return A_Continue;
    }
    default:
        err_msg(122, x);
        return A_Resume;
    }
}

/* Unlink the element === v from the set or table *s, if present. */
static void hash_remove(dptr s, dptr v)
{
    union block *h = BlkLoc(*s);
    int found;
    union block **link = hash_find(h, v, hash_value(v), &found);
    if (found) {
        *link = (*link)->selem.clink;
        h->set.size--;
    }
}

int Zdelete(int nargs, dptr argv)
{
    dptr x = &argv[1];
    if (!typed_value(*x)) {
        err_msg(122, x);
        return A_Resume;
    }
    switch (x->dword) {
    case D_Set:
    case D_Table: {
        bool set = x->dword == D_Set;
        StructLock lock(x);
        for (int a = 2; a <= nargs; a++) {
            hash_remove(x, &argv[a]);
            event(set ? 209 : 215, x);
            event(set ? 212 : 220, &argv[a]);
        }
        argv[0] = *x;
        return A_Continue;
    }
    case D_List:
        return delete_list(nargs, argv);
    case D_File: {
        word status = BlkLoc(*x)->file.status;
        if (status & Fs_Dbm) {
            if (!string_args(nargs, argv))
                return A_Resume;
            for (int a = 2; a <= nargs; a++)
                dbm_delete_key(&BlkLoc(*x)->file, &argv[a]);
            argv[0] = *x;
            return A_Continue;
        }
        if (!(status & Fs_Messaging)) {
            err_msg(1208, x);
            return A_Resume;
        }
        return message_delete(nargs, argv);
    }
    default:
        err_msg(122, x);
        return A_Resume;
    }
}

/* ------------------------------------------------------------ member */

/* The field names of a record's constructor, in field order. */
static inline dptr field_names(union block *rec) { return rec->record.recdesc->proc.lnames; }
static inline word field_count(union block *rec) { return rec->record.recdesc->proc.nparam; }

int Zmember(int nargs, dptr argv)
{
    dptr x = &argv[1];
    if (!typed_value(*x)) {
        err_msg(122, x);
        return A_Resume;
    }
    switch (x->dword) {
    case D_Set:
    case D_Table: {
        bool set = x->dword == D_Set;
        StructLock lock(x);
        for (int a = 2; a <= nargs; a++) {
            event(set ? 211 : 218, x);
            event(set ? 212 : 220, &argv[a]);
            int found;
            hash_find(BlkLoc(*x), &argv[a], hash_value(&argv[a]), &found);
            if (!found)
                return A_Resume;
        }
        argv[0] = argv[nargs];
        return A_Continue;
    }
    case D_List: {
        StructLock lock(x);
        for (int a = 2; a <= nargs; a++) {
            word i;
            if (argv[a].dword == D_Integer)
                i = IntVal(argv[a]);
            else if (!cnv_c_int(&argv[a], &i))
                return A_Resume;
            word size = BlkLoc(*x)->list.size;
            word p = cnv_position(i, size);
            if (p < 1 || p > size)
                return A_Resume;
        }
        argv[0] = argv[nargs];
        return A_Continue;
    }
    case D_Record: {
        if (nargs < 2)
            return A_Resume;
        for (int a = 2; a <= nargs; a++) {
            if (!cnv_str(&argv[a], &argv[a])) {
                err_msg(103, &argv[a]);
                return A_Resume;
            }
            union block *r = BlkLoc(*x);
            dptr names = field_names(r);
            bool hit = false;
            for (word k = 0; k < field_count(r) && !hit; k++)
                hit = str_equal(&names[k], &argv[a]);
            if (!hit)
                return A_Resume;
        }
        argv[0] = *x;
        return A_Continue;
    }
    case D_Cset: {
        for (int a = 2; a <= nargs; a++) {
            if (!cnv_str(&argv[a], &argv[a]))
                return A_Resume;
            const uint32_t *bits = BlkLoc(*x)->cset.bits;
            const unsigned char *s = reinterpret_cast<const unsigned char *>(StrLoc(argv[a]));
            for (word k = 0; k < StrLen(argv[a]); k++)
                if (!Testb(s[k], bits))
                    return A_Resume;
        }
        argv[0] = *x;
        return A_Continue;
    }
    case D_File: {
        if (nargs < 2) {
            argv[0] = *x;
            return A_Continue;
        }
        if (!string_args(nargs, argv))
            return A_Resume;
        if (!(BlkLoc(*x)->file.status & Fs_Dbm)) {
            err_msg(122, x);
            return A_Resume;
        }
        for (int a = 2; a <= nargs; a++)
            if (!dbm_has_key(&BlkLoc(*x)->file, &argv[a]))
                return A_Resume;
        argv[0] = argv[nargs];
        return A_Continue;
    }
    default:
        err_msg(122, x);
        return A_Resume;
    }
}

/* ------------------------------------------------------------- key, ! */

/* key(T): the keys in iteration order, which survives insertions and
   deletions made while the generation is suspended. */
static int key_table(dptr argv)
{
    Tended<2> t;    /* the table, the element produced last */
    t[0] = argv[1];
    event(E_TableKey, &t[0]);
    struct hash_iter it;
    for (union block *e = hash_first(BlkLoc(t[0]), &it); e != nullptr;
         e = hash_next(BlkLoc(t[0]), &it, BlkLoc(t[1]))) {
        MakeDesc(D_Telem, e, &t[1]);
        argv[0] = e->telem.tref;
        event(E_TableRef, &argv[0]);
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

/* key(R): the field names, without the two hidden fields that lead the
   fields of a class object. */
static int key_record(dptr argv)
{
    Tended<1> t;
    t[0] = argv[1];
    for (word k = 0; k < field_count(BlkLoc(t[0])); k++) {
        dptr name = &field_names(BlkLoc(t[0]))[k];
        if ((k == 0 && StrLen(*name) == 3 && memcmp(StrLoc(*name), "__s", 3) == 0) ||
            (k == 1 && StrLen(*name) == 3 && memcmp(StrLoc(*name), "__m", 3) == 0))
            continue;
        argv[0] = *name;
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

int Zkey(dptr argv)
{
    dptr x = &argv[1];
    if (!typed_value(*x)) {
        err_msg(124, x);
        return A_Resume;
    }
    switch (x->dword) {
    case D_Table:
        return key_table(argv);
    case D_List: {
        Tended<1> t;
        t[0] = *x;
        for (word i = 1; i <= BlkLoc(t[0])->list.size; i++) {
            MakeInt(i, &argv[0]);
            int sig = interp_slot(G_Func, argv);
            if (sig != A_Resume)
                return sig;
        }
        return A_Resume;
    }
    case D_Record:
        return key_record(argv);
    case D_File: {
        word status = BlkLoc(*x)->file.status;
        if (status & Fs_Dbm)
            return dbm_keys(argv);
        if (status & Fs_Socket)
            return socket_keys(argv);
        if (status & Fs_Messaging)
            return message_keys(argv);
        err_msg(122, x);
        return A_Resume;
    }
    default:
        err_msg(124, x);
        return A_Resume;
    }
}

int bang_hashed(dptr argv, dptr x)
{
    Tended<2> t;    /* the set or table, the element produced last */
    t[0] = *x;
    bool table = t[0].dword == D_Table;
    event(table ? 213 : 207, &t[0]);
    struct hash_iter it;
    for (union block *e = hash_first(BlkLoc(t[0]), &it); e != nullptr;
         e = hash_next(BlkLoc(t[0]), &it, BlkLoc(t[1]))) {
        if (table) {
            MakeDesc(D_Telem, e, &t[1]);
            event(E_TableValue, &e->telem.tval);
            struct b_tvtbl *tv = alctabletv(&t[0], &BlkLoc(t[1])->telem.tref, BlkLoc(t[1])->telem.hashnum);
            if (tv == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            MakeDesc(D_Tvtbl, reinterpret_cast<union block *>(tv), &argv[0]);
        } else {
            MakeDesc(D_Selem, e, &t[1]);
            event(E_SetValue, &e->selem.setmem);
            argv[0] = e->selem.setmem;
        }
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}
