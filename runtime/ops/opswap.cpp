/*
 * Exchange and the reversible assignments: x :=: y, x <- y and x <-> y.
 *
 * All three are built from the one assignment step general_assign, so that
 * every variable form (substrings, table elements, keywords, packed
 * arrays) behaves exactly as under :=.  The reversible ones suspend once
 * and, when resumed by backtracking, put back what they overwrote before
 * failing; one that is abandoned instead (its expression left) undoes
 * nothing.  The values they must put back are held in Tended records for
 * the whole suspension: a collection while suspended moves them.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/ops/opassign.h"

/*
 * Assign v to the variable z with the events a monitor expects around
 * every assignment.  False when the assignment failed or raised an error
 * that &error converted; the operator then stops where it is.
 */
static bool assign_to(dptr z, dptr v)
{
    bool monitored = curpstate->eventmask.dword != D_Null;
    if (monitored && event_wanted(E_Assign))
        EVVariable(z, E_Assign);
    if (general_assign(z, v) != A_Continue)
        return false;
    if (monitored)
        report_event(E_Value, v);
    return true;
}

/* x <- y: assign, and undo the assignment when resumed. */
int operator_rasgn(dptr argv)
{
    dptr x = &argv[1], y = &argv[2];
    if (is_variable(*y))
        deref(y, y);
    Tended<1> old;
    deref(x, &old[0]);
    if (!is_variable(*x)) {
        err_msg(111, x);
        return A_Resume;
    }
    if (!assign_to(&argv[1], &argv[2]))
        return A_Resume;
    argv[0] = argv[1];
    int sig = interp_slot(G_Oper, argv);
    if (sig != A_Resume)
        return sig;
    assign_to(&argv[1], &old[0]);
    return A_Resume;
}

/*
 * When x and y are substrings of the same variable, assigning to the one
 * that lies earlier shifts the later one by the change in length; the
 * corrections keep each operand designating the text it is about to
 * receive.  cx applies to x, cy to y.
 */
static void position_corrections(dptr x, dptr y, word *cx, word *cy)
{
    *cx = *cy = 0;
    if (x->dword != D_Tvsubs || y->dword != D_Tvsubs)
        return;
    struct b_tvsubs *bx = &BlkLoc(*x)->tvsubs, *by = &BlkLoc(*y)->tvsubs;
    if (bx->ssvar.vword.descptr != by->ssvar.vword.descptr || Offset(bx->ssvar) != Offset(by->ssvar))
        return;
    if (by->sspos < bx->sspos)
        *cx = bx->sslen - by->sslen;
    else if (bx->sspos < by->sspos)
        *cy = by->sslen - bx->sslen;
}

static void shift_position(dptr v, word by)
{
    if (by != 0)
        BlkLoc(*v)->tvsubs.sspos += by;
}

/*
 * The exchange common to :=: and <->: y's value is taken before x's, and
 * the values go back in the reverse order when <-> is resumed.  Answers
 * true when both assignments were made; the saved values stay in *saved.
 */
static bool exchange(dptr argv, Tended<2> &saved, word *cx, word *cy)
{
    dptr x = &argv[1], y = &argv[2];
    deref(y, &saved[1]);
    deref(x, &saved[0]);
    if (!is_variable(*x)) {
        err_msg(111, x);
        return false;
    }
    if (!is_variable(*y)) {
        err_msg(111, y);
        return false;
    }
    position_corrections(x, y, cx, cy);
    if (!assign_to(&argv[1], &saved[1]))
        return false;
    shift_position(&argv[2], *cy);
    if (!assign_to(&argv[2], &saved[0]))
        return false;
    shift_position(&argv[1], *cx);
    argv[0] = argv[1];
    return true;
}

int operator_swap(dptr argv)
{
    Tended<2> saved;
    word cx, cy;
    return exchange(argv, saved, &cx, &cy) ? A_Continue : A_Resume;
}

int operator_rswap(dptr argv)
{
    Tended<2> saved;
    word cx, cy;
    if (!exchange(argv, saved, &cx, &cy))
        return A_Resume;
    int sig = interp_slot(G_Oper, argv);
    if (sig != A_Resume)
        return sig;
    if (!assign_to(&argv[1], &saved[0]))
        return A_Resume;
    shift_position(&argv[2], -cy);
    if (!assign_to(&argv[2], &saved[1]))
        return A_Resume;
    shift_position(&argv[1], -cx);
    return A_Resume;
}
