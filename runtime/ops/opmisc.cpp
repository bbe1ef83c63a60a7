/*
 * The remaining value and structure operators: size *x, tab-match =x, the
 * range i to j by k, refresh ^x, the null tests \x and /x, and value .x.
 *
 * =x and the range are generators: they suspend through the interpreter
 * with each value and, when the answer is anything but "produce the next
 * one", return that answer unchanged at once, since the expression that
 * wanted them is being left.
 */
#include <cstring>
#include <initializer_list>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/valimage.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/msgqueue.h"
#include "runtime/builtin.h"
#include "runtime/pattern/pattern.h"
#include "runtime/sys/filehooks.h"

/* File status bits whose kinds have a size. */
constexpr word Fs_Dbm = 0x800, Fs_Odbc = 0x20000;

/*
 * *x.  Structures answer their element count; a class object hides its two
 * bookkeeping fields; a thread answers the results waiting in its outbox;
 * anything else answers the length of its string, so *12345 is 5.
 */
int operator_size(dptr argv)
{
    dptr x = &argv[1];
    word n;
    if (Qual(*x)) {
        MakeInt(StrLen(*x), &argv[0]);
        return A_Continue;
    }
    switch (x->dword) {
    case D_Cset:
        n = cset_size(x);
        break;
    case D_List:
        n = BlkLoc(*x)->list.size;
        break;
    case D_Set:
        n = BlkLoc(*x)->set.size;
        break;
    case D_Table:
        n = BlkLoc(*x)->table.size;
        break;
    case D_Record: {
        struct b_proc *rp = &BlkLoc(*x)->record.recdesc->proc;
        n = rp->nparam;
        if (rp->ndynam == -3)
            n -= 2;
        break;
    }
    case D_Coexpr: {
        struct b_coexpr *ce = reinterpret_cast<struct b_coexpr *>(BlkLoc(*x));
        if (ce->status & Ts_Thread) {
            if (ce->cequeue.dword != D_List && init_msgqueues(ce) != Succeeded) {
                err_msg(307, nullptr);
                return A_Resume;
            }
            n = locked_size(&ce->outbox);
        } else {
            n = ce->size;
        }
        break;
    }
    case D_File: {
        word status = BlkLoc(*x)->file.status;
        if (status & Fs_Dbm) {
            n = dbm_size(&BlkLoc(*x)->file);
            break;
        }
        if (status & Fs_Odbc) {
            n = odbc_row_count(&BlkLoc(*x)->file);
            break;
        }
        err_msg(1100, x);
        return A_Resume;
    }
    default: {
        char sbuf[MaxCvtLen];
        descrip s;
        if (!cnv_tstr(sbuf, x, &s)) {
            err_msg(112, x);
            return A_Resume;
        }
        n = StrLen(s);
        break;
    }
    }
    MakeInt(n, &argv[0]);
    return A_Continue;
}

/*
 * =x: match x at &pos of &subject and move &pos past it.  Resumed, it puts
 * &pos back where it was, so that backtracking undoes the match.
 */
int operator_tabmat(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword == D_Pattern)
        return tabmat_pattern(argv);
    if (!cnv_str(x, x)) {
        err_msg(103, x);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    word oldpos = IntVal(ts->k_pos), len = StrLen(*x);
    dptr subj = &ts->k_subject;
    if (StrLen(*subj) - (oldpos - 1) < len || std::memcmp(StrLoc(*subj) + oldpos - 1, StrLoc(*x), size_t(len)) != 0)
        return A_Resume;
    MakeInt(oldpos + len, &ts->k_pos);
    report_event_int(E_Pos, oldpos + len);
    argv[0] = *x;
    int sig = interp_slot(G_Oper, argv);
    if (sig != A_Resume)
        return sig;
    return tabmat_restore(oldpos);
}

/*
 * i to j by k.  The range is of integers when the start and the step are
 * integers or read as ones; the next value is formed with an overflow
 * check, and a step that would leave the 64-bit range ends the range, since
 * every later value would lie beyond any end j that fits a word.  Otherwise
 * the range is of reals, each value the previous one plus k.
 */
int operator_toby(dptr argv)
{
    word i, k;
    if (cnv_c_int_exact(&argv[3], &k) && cnv_c_int_exact(&argv[1], &i)) {
        word j;
        if (!cnv_c_int(&argv[2], &j)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        if (k == 0) {
            err_msg_int(211, 0);
            return A_Resume;
        }
        while (k > 0 ? i <= j : i >= j) {
            MakeInt(i, &argv[0]);
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
            if (__builtin_add_overflow(i, k, &i))
                break;
        }
        return A_Resume;
    }

    double x[3];
    bool all = true;
    for (int n = 0; n < 3; n++)
        all = all && cnv_c_dbl(&argv[n + 1], &x[n]);
    if (!all) {
        /* Integers too large for a real make no range; anything else that
           is not a number is an error, the step checked first. */
        bool integral = true;
        for (int m = 1; m <= 3; m++)
            integral = integral && (argv[m].dword == D_Integer || argv[m].dword == D_Lrgint);
        if (integral)
            return A_Resume;
        double t;
        for (int m : {3, 1, 2})
            if (!cnv_c_dbl(&argv[m], &t)) {
                err_msg(102, &argv[m]);
                return A_Resume;
            }
        return A_Resume;
    }
    double r = x[0], j = x[1], step = x[2];
    if (step == 0.0) {
        err_msg_int(211, 0);
        return A_Resume;
    }
    while (step > 0 ? r <= j : r >= j) {
        MakeReal(r, &argv[0]);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
        r += step;
    }
    return A_Resume;
}

/* ^x: a fresh copy of a co-expression, starting its expression again.
   &main was never started from an expression, so it has none to copy. */
int operator_refresh(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword != D_Coexpr) {
        err_msg(118, x);
        return A_Resume;
    }
    struct b_coexpr *ce = reinterpret_cast<struct b_coexpr *>(BlkLoc(*x));
    if (ce->freshblk.dword != D_Refresh) {
        err_msg(215, x);
        return A_Resume;
    }
    return refresh_coexpr(ce, &argv[0]);
}

/*
 * \x and /x see their operand undereferenced and produce it as it came, so
 * that \x := y assigns to x.  A backtracking search tests list elements
 * this way in its innermost loop, so plain variables are read here
 * directly; only trapped variables need the full dereference.  A packed
 * array holds numbers, never &null.
 */
static bool null_value(dptr x)
{
    if (Qual(*x))
        return false;
    if (!(x->dword & F_Variable))
        return x->dword == D_Null;
    if (!Tvar(*x)) {
        word off = Offset(*x);
        if (off == 0)
            return x->vword.descptr->dword == D_Null;
        union block *bp = BlkLoc(*x);
        if (bp->title == T_Intarray || bp->title == T_Realarray)
            return false;
        return reinterpret_cast<dptr>(reinterpret_cast<word *>(bp) + off)->dword == D_Null;
    }
    descrip v;
    deref(x, &v);
    return v.dword == D_Null;
}

int operator_nonnull(dptr argv)
{
    if (null_value(&argv[1]))
        return A_Resume;
    argv[0] = argv[1];
    return A_Continue;
}

int operator_null(dptr argv)
{
    if (!null_value(&argv[1]))
        return A_Resume;
    argv[0] = argv[1];
    return A_Continue;
}

/* .x: the interpreter has already dereferenced the operand. */
int operator_value(dptr argv)
{
    argv[0] = argv[1];
    return A_Continue;
}
