/*
 * Subscripts x[i] and sections x[i:j].
 *
 * Where the part selected can be assigned to, the result is a variable: a
 * plain variable for a list element or a record field (the block and the
 * word offset of the cell), a substring trapped variable for part of a
 * string held in a variable, a table-element trapped variable for a table
 * or dbm key.  Otherwise it is a value: a one-character string, a
 * substring, a new list.
 *
 * Positions are the full 64-bit index, on every path: the interpreter's own
 * fast path for an unshared list and an integer (opdispatch.h) computes
 * exactly what list_subscript does, so a subscript never gives one answer
 * through one path and another through the other.
 */
#include <algorithm>
#include <cstddef>
#include <utility>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/lists.h"
#include "runtime/sys/filehooks.h"
#include "runtime/sys/msgfile.h"

static inline void subscript_event(int code, dptr v)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event(code, v);
}

/*
 * The index as a 64-bit integer: 1.  An index too large for one (a large
 * integer, or its text) lies beyond every position, so the operation just
 * fails: 0.  Anything that is no integer at all is error 101: -1.
 */
static int index_of(dptr i, word *out)
{
    if (i->dword == D_Integer) {
        *out = IntVal(*i);
        return 1;
    }
    if (cnv_c_int(i, out))
        return 1;
    descrip big;
    if (cnv_int(i, &big))
        return 0;
    err_msg(101, i);
    return -1;
}

/*
 * A substring trapped variable of n characters at position p of the
 * string held in the variable x.  A substring of a substring designates
 * the underlying variable directly, so that assignment rebuilds the whole
 * string once, at the right place.
 */
static int make_substring_var(dptr x, word p, word n, dptr result)
{
    struct b_tvsubs *tp;
    if (x->dword == D_Tvsubs)
        tp = alcsubstrtv(n, p + BlkLoc(*x)->tvsubs.sspos - 1, &BlkLoc(*x)->tvsubs.ssvar);
    else
        tp = alcsubstrtv(n, p, x);
    if (tp == nullptr) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Tvsubs, reinterpret_cast<union block *>(tp), result);
    return A_Continue;
}

/* ------------------------------------------------------------------- x[i] */

static int list_subscript(dptr argv, dptr X)
{
    word i;
    if (index_of(&argv[2], &i) <= 0)
        return A_Resume;
    subscript_event(E_ListSubsc, X);
    subscript_event(E_ListIndex, &argv[2]);
    struct b_list *lp = &BlkLoc(*X)->list;
    ListLock lock(lp);
    word p = cnv_position(i, lp->size);
    if (p == -2 || p > lp->size)
        return A_Resume;
    return list_element_var(lp, p, &argv[0]) ? A_Continue : A_Resume;
}

/*
 * A field by number or by name.  An object's first two fields are its
 * own bookkeeping: numbers count from the third, but a name finds any.
 */
static int record_subscript(dptr argv, dptr X)
{
    word i, f;
    if (cnv_c_int(&argv[2], &i)) {
        struct b_proc *bp = &BlkLoc(*X)->record.recdesc->proc;
        word nf = bp->nparam, p;
        if (bp->ndynam == -3) {
            p = cnv_position(i, nf - 2);
            if (p == -2)
                return A_Resume;
            p += 2;
        } else {
            p = cnv_position(i, nf);
            if (p == -2)
                return A_Resume;
        }
        if (p > nf)
            return A_Resume;
        f = p - 1;
    } else {
        char buf[MaxCvtLen];
        descrip name;
        if (!cnv_tstr(buf, &argv[2], &name)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        struct b_proc *bp = &BlkLoc(*X)->record.recdesc->proc;
        for (f = 0; f < bp->nparam; f++) {
            dptr fn = &bp->lnames[f];
            if (StrLen(*fn) == StrLen(name) && std::equal(StrLoc(name), StrLoc(name) + StrLen(name), StrLoc(*fn)))
                break;
        }
        if (f >= bp->nparam)
            return A_Resume;
    }
    subscript_event(E_RecSubsc, X);
    if (curpstate->eventmask.dword != D_Null)
        report_event_int(E_RecIndex, f + 1);
    argv[0].dword = D_Var + uword(offsetof(b_record, fields) / 8 + 2 * f);
    argv[0].vword.bptr = BlkLoc(*X);
    return A_Continue;
}

/* t[k] makes no element: the key enters the table only when a value is
   assigned through the trapped variable. */
static int table_subscript(dptr argv, dptr X, uword hn)
{
    struct b_tvtbl *tp = alctabletv(X, &argv[2], hn);
    if (tp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Tvtbl, reinterpret_cast<union block *>(tp), &argv[0]);
    return A_Continue;
}

/*
 * A dbm file is subscripted like a table and a socket by the name of an
 * attribute, and a message file by a header field's name (or a POP
 * message's number).
 */
static int file_subscript(dptr argv, dptr X)
{
    word status = BlkLoc(*X)->file.status;
    if (status & Fs_Dbm) {
        subscript_event(E_TableSubsc, X);
        subscript_event(E_TableRef, &argv[2]);
        return table_subscript(argv, X, 0);
    }
    descrip key;
    if (!cnv_c_str(&argv[2], &key)) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    if (!(status & (Fs_Messaging | Fs_Socket))) {
        err_msg(114, X);
        return A_Resume;
    }
    if (status & Fs_Socket)
        return socket_subscript(argv, X);
    return message_subscript(argv, X, &key);
}

int operator_subsc(dptr argv)
{
    if (Var(argv[2]))
        deref(&argv[2], &argv[2]);
    Tended<1> t;
    deref(&argv[1], &t[0]);
    dptr X = &t[0];

    switch (X->dword) {
    case D_List:
        return list_subscript(argv, X);
    case D_Record:
        return record_subscript(argv, X);
    case D_Table: {
        subscript_event(E_TableSubsc, X);
        subscript_event(E_TableRef, &argv[2]);
        uword hn = hash_value(&argv[2]);
        if (curpstate->eventmask.dword != D_Null)
            report_event_int(E_HashNumber, word(hn));
        return table_subscript(argv, X, hn);
    }
    case D_File:
        return file_subscript(argv, X);
    default:
        break;
    }

    word i, p;
    if (Var(argv[1]) && Qual(*X)) {
        if (index_of(&argv[2], &i) <= 0)
            return A_Resume;
        p = cnv_position(i, StrLen(*X));
        if (p == -2 || p > StrLen(*X))
            return A_Resume;
        return make_substring_var(&argv[1], p, 1, &argv[0]);
    }

    /* A value that is not held in a variable: its character, as one of
       the shared one-character strings. */
    char buf[MaxCvtLen];
    if (!cnv_tstr(buf, X, X)) {
        err_msg(114, X);
        return A_Resume;
    }
    if (index_of(&argv[2], &i) <= 0)
        return A_Resume;
    p = cnv_position(i, StrLen(*X));
    if (p == -2 || p > StrLen(*X))
        return A_Resume;
    MakeStr(&allchars[static_cast<unsigned char>(StrLoc(*X)[p - 1])], 1, &argv[0]);
    return A_Continue;
}

/* ----------------------------------------------------------------- x[i:j] */

/*
 * The positions of a section: both converted, both in range, in order.
 * 1, or 0 (the operation fails, an error may have been raised).
 */
static int section_bounds(dptr argv, word n, word *p, word *q)
{
    word i, j;
    if (index_of(&argv[2], &i) <= 0 || index_of(&argv[3], &j) <= 0)
        return 0;
    *p = cnv_position(i, n);
    *q = cnv_position(j, n);
    if (*p == -2 || *q == -2)
        return 0;
    if (*q < *p)
        std::swap(*p, *q);
    return 1;
}

/* L[i:j] is a new list; a packed list gives a packed section.  The bounds
   may convert through a large integer, which may collect and move the
   list: its header is found only after them. */
static int list_section(dptr argv, dptr X)
{
    word i, j;
    if (index_of(&argv[2], &i) <= 0 || index_of(&argv[3], &j) <= 0)
        return A_Resume;
    struct b_list *lp = &BlkLoc(*X)->list;
    int rc;
    {
        ListLock lock(lp);
        word p = cnv_position(i, lp->size), q = cnv_position(j, lp->size);
        if (p == -2 || q == -2)
            return A_Resume;
        if (q < p)
            std::swap(p, q);
        routine_table &rt = curpstate->rt;
        if (lp->listtail != nullptr)
            rc = rt.copy_list(X, &argv[0], p, q);
        else if (lp->listhead->title == T_Realarray)
            rc = rt.realarray_section(X, &argv[0], p, q);
        else
            rc = rt.intarray_section(X, &argv[0], p, q);
    }
    if (rc != Succeeded) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

int operator_sect(dptr argv)
{
    if (Var(argv[3]))
        deref(&argv[3], &argv[3]);
    if (Var(argv[2]))
        deref(&argv[2], &argv[2]);
    Tended<1> t;
    deref(&argv[1], &t[0]);
    dptr X = &t[0];
    if (X->dword == D_List)
        return list_section(argv, X);

    bool as_var = Var(argv[1]) && Qual(*X);
    if (!as_var && !cnv_str(X, X)) {
        err_msg(110, X);
        return A_Resume;
    }
    word p, q;
    if (!section_bounds(argv, StrLen(*X), &p, &q))
        return A_Resume;
    if (as_var)
        return make_substring_var(&argv[1], p, q - p, &argv[0]);
    MakeStr(StrLoc(*X) + p - 1, q - p, &argv[0]);
    return A_Continue;
}
