/*
 * Assignment and the trapped variables.
 *
 * A variable is either plain, a cell that is simply overwritten (a global,
 * static, local, argument, list slot, record field or packed-array
 * element), or trapped: its assignment must run code, because the value
 * does not live in a cell of its own.  A substring is part of a string that
 * has to be rebuilt; a table element may not exist until it is assigned; a
 * keyword checks the type and range of what it is given; a variable of
 * another loaded program may only be touched while that program's event is
 * being handled.  `general_assign` is the one place that knows every form,
 * so that := and the exchange operators cannot disagree.
 *
 * The interpreter stores into a plain local, argument, global or static
 * itself; this routine sees every other variable, and every assignment of a
 * monitored program.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/hash.h"
#include "runtime/interim.h"
#include "runtime/interp.h"
#include "runtime/interp_iface.h"
#include "runtime/lists.h"
#include "runtime/opassign.h"
#include "runtime/sys/filehooks.h"

/* Waiting for the window system: with no window open, the position
   keywords &x, &y, &col and &row have no partner to keep in step. */
__attribute__((weak)) int xyrowcol(dptr) { return 0; }

/* &subject lies right after &pos in the thread state: a &subject variable
   reaches its &pos through that, wherever the thread state is. */
static_assert(offsetof(threadstate, k_subject) == offsetof(threadstate, k_pos) + sizeof(descrip));

/* Elements of a packed array, from its block size. */
static word array_length(union block *arr)
{
    return (arr->intarray.blksize - word(offsetof(b_intarray, a))) / 8;
}

/*
 * A store through a variable into a packed array that cannot simply write
 * the bare number: a value of the other kind that converts (a string that
 * reads as a number, an integer into a real array), or a value that does
 * not fit the array at all, which turns the list into an ordinary list
 * first.  The list may have been turned into an ordinary list and reshaped
 * (pushed, popped) since the variable was made; the element is then found
 * by position like any subscript, and a position the list no longer has
 * fails the assignment instead of storing outside it.
 */
int assign_array_element(dptr var, dptr value)
{
    Tended<3> t;
    t[0] = *var;
    t[1] = *value;
    union block *arr = BlkLoc(t[0]);
    MakeDesc(D_List, arr->intarray.listp, &t[2]);
    struct b_list *lp = &BlkLoc(t[2])->list;
    ListLock lock(lp);
    word index = Offset(t[0]) - ArrayElemWord(0);
    if (lp->listtail == nullptr && lp->listhead == arr && index >= 0 && index < array_length(arr)) {
        if (arr->title == T_Realarray) {
            double r;
            if (t[1].dword == D_Integer) {
                arr->realarray.a[index] = double(IntVal(t[1]));
                return Succeeded;
            }
            if (cnv_c_dbl(&t[1], &r)) {
                arr->realarray.a[index] = r;
                return Succeeded;
            }
        } else if (t[1].dword != D_Real) {
            word i;
            if (cnv_c_int_exact(&t[1], &i)) {
                arr->intarray.a[index] = i;
                return Succeeded;
            }
        }
    }
    /* A row of a multi-dimensional array becomes a list of its own when
       the array is converted, so a flat index designates nothing there. */
    union block *dims = BlkLoc(t[0])->intarray.dims;
    if (dims != nullptr && array_length(dims) != 1)
        return Failed;
    if (array_to_list(&t[2]) != Succeeded)
        return Failed;
    descrip cell;
    if (!list_element_var(&BlkLoc(t[2])->list, index + 1, &cell))
        return Failed;
    *reinterpret_cast<dptr>(reinterpret_cast<word *>(BlkLoc(cell)) + Offset(cell)) = t[1];
    return Succeeded;
}

/*
 * t[k] := v.  The element is made only now, by assignment: taking t[k] for
 * a new key leaves the table as it was.  A key assigned again keeps its
 * element and takes the new value.
 */
int assign_table_element(dptr tv, dptr value)
{
    Tended<2> t;
    t[0] = *tv;
    t[1] = *value;
    union block *tbl = BlkLoc(t[0])->tvtbl.clink;
    if (tbl->title == T_File) {
        if (!(tbl->file.status & 0x800))
            return Succeeded;   /* not a dbm file: counts as done */
        /* Keys and contents of a dbm file are strings; a store the
           database refuses fails the assignment. */
        Tended<1> k;
        k[0] = BlkLoc(t[0])->tvtbl.tref;
        if (!cnv_str(&k[0], &k[0])) {
            set_pending_error_value(103, &k[0]);
            return RunError;
        }
        if (!cnv_str(&t[1], &t[1])) {
            set_pending_error_value(103, &t[1]);
            return RunError;
        }
        tbl = BlkLoc(t[0])->tvtbl.clink;
        return dbm_store_pair(&tbl->file, &k[0], &t[1]) ? Succeeded : Failed;
    }
    /* An update of a key already present is the common case (counting
       words, say) and needs no element, so the key is looked up before
       one is allocated.  The allocation may collect and move the table,
       which voids the link, so the insertion looks it up again. */
    struct b_tvtbl *tp = &BlkLoc(t[0])->tvtbl;
    int found;
    union block **link = hash_find(tbl, &tp->tref, tp->hashnum, &found);
    if (found) {
        (*link)->telem.tval = t[1];
        return Succeeded;
    }
    struct b_telem *te = alctableelem();
    if (te == nullptr)
        return RunError;
    tp = &BlkLoc(t[0])->tvtbl;
    tbl = tp->clink;
    link = hash_find(tbl, &tp->tref, tp->hashnum, &found);
    te->hashnum = tp->hashnum;
    te->tref = tp->tref;
    te->tval = t[1];
    hash_link(tbl, reinterpret_cast<union block *>(te), link);
    if (hash_wants_growth(tbl))
        hash_grow(tbl);
    return Succeeded;
}

/*
 * s[i:j] := v.  The whole string is rebuilt around the new text and stored
 * back through the variable that held it, whatever form that variable has
 * (so a substring of a table element or of &subject assigns there).  The
 * trapped variable then covers the new text, so a second assignment through
 * it replaces what the first put in.
 */
int assign_substring(dptr tv, dptr value)
{
    char sbuf[MaxCvtLen];
    Tended<4> t;
    t[0] = *tv;
    if (!cnv_tstr(sbuf, value, &t[1])) {
        set_pending_error_value(103, value);
        return RunError;
    }
    deref(&BlkLoc(t[0])->tvsubs.ssvar, &t[2]);
    if (!Qual(t[2])) {
        set_pending_error_value(103, &t[2]);
        return RunError;
    }
    word whole = StrLen(t[2]), lv = StrLen(t[1]);
    word pos = BlkLoc(t[0])->tvsubs.sspos, len = BlkLoc(t[0])->tvsubs.sslen;
    if (pos < 1 || len < 0 || pos - 1 + len > whole) {
        set_pending_error(205);
        return RunError;
    }
    word head = pos - 1, tail = whole - head - len;
    char *s = alcstr(nullptr, head + lv + tail);
    if (s == nullptr)
        return RunError;
    std::memcpy(s, StrLoc(t[2]), size_t(head));
    std::memcpy(s + head, StrLoc(t[1]), size_t(lv));
    std::memcpy(s + head + lv, StrLoc(t[2]) + head + len, size_t(tail));
    MakeStr(s, head + lv + tail, &t[3]);
    t[2] = BlkLoc(t[0])->tvsubs.ssvar;
    if (general_assign(&t[2], &t[3]) != A_Continue)
        return Failed;
    BlkLoc(t[0])->tvsubs.sslen = lv;
    report_event_int(236, lv);
    return Succeeded;
}

/* The integer a keyword is given; error 101 with the value otherwise. */
static bool keyword_int(dptr y, word *i)
{
    if (y->dword == D_Integer) {
        *i = IntVal(*y);
        return true;
    }
    if (cnv_c_int(y, i))
        return true;
    err_msg(101, y);
    return false;
}

/* The answer of a trapped-variable routine as general_assign gives it. */
static int assigned(int rc)
{
    if (rc == RunError)
        err_msg(0, nullptr);
    return rc == Succeeded ? A_Continue : A_Resume;
}

/*
 * The store through a plain variable whose cell holds a descriptor: every
 * plain variable except an element of a packed array.  False when x is not
 * such a variable.
 */
static inline bool plain_store(dptr x, dptr y)
{
    if (Tvar(*x))
        return false;
    word off = Offset(*x);
    if (off == 0) {
        *x->vword.descptr = *y;
        return true;
    }
    union block *bp = BlkLoc(*x);
    if (bp->title == T_Intarray || bp->title == T_Realarray)
        return false;
    reinterpret_cast<dptr>(reinterpret_cast<word *>(bp) + off)[0] = *y;
    return true;
}

int general_assign(dptr x, dptr y)
{
    if (plain_store(x, y))
        return A_Continue;
    if (!Tvar(*x)) {
        union block *bp = BlkLoc(*x);
        word off = Offset(*x);
        /* A number of the array's own kind goes straight into the cell
           while the list is unshared and still backed by this array. */
        struct b_list *lp = &bp->intarray.listp->list;
        word index = off - ArrayElemWord(0);
        if (lp->flags == 0 && lp->listtail == nullptr && lp->listhead == bp && index >= 0 &&
            index < array_length(bp)) {
            if (bp->title == T_Intarray && y->dword == D_Integer) {
                bp->intarray.a[index] = IntVal(*y);
                return A_Continue;
            }
            if (bp->title == T_Realarray && y->dword == D_Real) {
                bp->realarray.a[index] = RealVal(*y);
                return A_Continue;
            }
        }
        return assign_array_element(x, y) == Succeeded ? A_Continue : A_Resume;
    }

    dptr cell = x->vword.descptr;
    switch (Type(*x)) {
    case T_Tvtbl: {
        /* A store the dbm file refused fails the assignment. */
        int rc = assign_table_element(x, y);
        if (rc == RunError) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        return rc == Failed ? A_Resume : A_Continue;
    }
    case T_Tvsubs:
        return assigned(assign_substring(x, y));
    case T_Kywdint: {
        word i;
        if (!keyword_int(y, &i))
            return A_Resume;
        MakeInt(i, cell);
        xyrowcol(x);
        return A_Continue;
    }
    case T_Kywdpos: {
        /* The whole 64-bit value is the position: a value beyond the
           subject never wraps round to a position inside it. */
        word i;
        if (!keyword_int(y, &i))
            return A_Resume;
        word p = cnv_position(i, StrLen(cell[1]));
        if (p == -2)
            return A_Resume;
        MakeInt(p, cell);
        report_event_int(230, p);
        return A_Continue;
    }
    case T_Kywdsubj:
        if (!cnv_str(y, cell)) {
            err_msg(103, y);
            return A_Resume;
        }
        MakeInt(1, cell - 1);
        report_event_int(230, 1);
        return A_Continue;
    case T_Kywdwin:
        if (y->dword != D_Null && !(y->dword == D_File && (BlkLoc(*y)->file.status & 0x100))) {
            err_msg(140, y);
            return A_Resume;
        }
        *cell = *y;
        return A_Continue;
    case T_Kywdstr:
        if (!cnv_str(y, cell)) {
            err_msg(103, y);
            return A_Resume;
        }
        return A_Continue;
    case T_Kywdevent:
        *cell = *y;
        return A_Continue;
    case T_Tvmonitored: {
        /* Only the program whose event is being handled is stopped at a
           known point; any other program's variables may be in use. */
        struct b_tvmonitored *mp = &BlkLoc(*x)->tvmonitored;
        descrip src = curpstate->eventsource;
        if (src.dword != D_Coexpr || reinterpret_cast<struct b_coexpr *>(BlkLoc(src))->program != mp->tv_prog) {
            err_msg(217, x);
            return A_Resume;
        }
        Tended<1> v;
        v[0] = mp->tv_var;
        return general_assign(&v[0], y);
    }
    default:
        syserr("assignment to an unknown kind of variable");
    }
}

/*
 * x := y.  The result is the variable x, so that assignments chain and
 * (x := y) := z assigns z to x; for a substring it is the variable that
 * holds the whole string, since the substring no longer is what it was.
 */
int operator_asgn(dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (y->dword == D_Var)
        *y = *y->vword.descptr;
    else if (!Qual(*y) && (y->dword & F_Variable))
        deref(y, y);
    constexpr uword VarFlags = F_Nqual | F_Variable | F_Pointer;
    if ((x->dword & VarFlags) != VarFlags) {
        err_msg(111, x);
        return A_Resume;
    }
    bool monitored = curpstate->eventmask.dword != D_Null;
    /* List elements and record fields, the common case the interpreter
       leaves to this routine, are stored without further ado. */
    if (!monitored && plain_store(x, y)) {
        argv[0] = *x;
        return A_Continue;
    }
    if (monitored && event_wanted(231))
        EVVariable(x, 231);
    if (general_assign(x, y) != A_Continue)
        return A_Resume;
    if (monitored)
        report_event(232, &argv[2]);
    if (argv[1].dword == D_Tvsubs)
        argv[0] = BlkLoc(argv[1])->tvsubs.ssvar;
    else
        argv[0] = argv[1];
    return A_Continue;
}
