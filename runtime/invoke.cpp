/*
 * Invocation: what a call f(e1, ..., en) does once the callee and its n
 * argument values are on the stack.
 *
 * A procedure of the program gets a procedure frame and the interpreter
 * continues in its code; a builtin, operator block or record constructor
 * gets its arguments adjusted and the interpreter calls its routine; an
 * integer selects one of the arguments; a co-expression receives them as a
 * list; a string names a procedure, builtin or operator.  The argument list
 * that the command line gives `main`, and the lists of extra arguments of a
 * procedure declared with a last parameter p[], are made here too.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"

/*
 * Dereference *d in place when it is a variable.  Every argument of a call
 * passes here, and nearly all of them are plain variables (locals, globals)
 * that need only a load while no monitor watches; the routine table keeps
 * the trapped and offset variables and the monitored program.
 */
static inline void deref_arg(dptr d)
{
    if (is_variable(*d)) {
        if (d->dword == D_Var && curpstate->eventmask.dword == D_Null)
            *d = *d->vword.descptr;
        else
            deref(d, d);
    }
}

/* Push k &null descriptors above sp (after a stack check). */
static word *push_nulls(word *sp, word k)
{
    check_stack(sp + 2 * k, StackCushion);
    for (word i = 0; i < k; i++) {
        dptr d = reinterpret_cast<dptr>(sp + 1);
        *d = nulldesc;
        sp += 2;
    }
    return sp;
}

/* A record that is an object of a class: made by the object constructor,
   or shaped like one by its field names. */
static bool is_object_record(const descrip &d)
{
    if (d.dword != D_Record)
        return false;
    struct b_proc *c = &BlkLoc(d)->record.recdesc->proc;
    if (c->ndynam == -3)
        return true;
    word n = c->nparam;
    auto named = [](const descrip &nm, const char *s) {
        return Qual(nm) && StrLen(nm) == word(std::strlen(s)) && std::memcmp(StrLoc(nm), s, StrLen(nm)) == 0;
    };
    return n > 0 && (named(c->lnames[0], "__s") || named(c->lnames[0], "__m") || named(c->lnames[n - 1], "__m"));
}

int invoke_callable(int nargs, dptr *cargp_out, int *nargs_out, struct threadstate *ts)
{
    struct b_coexpr *c = ts->c;
    word *sp = c->sp;
    dptr newargp = reinterpret_cast<dptr>(sp - 1) - nargs;   /* the callee */

    ts->op_args = newargp;
    ts->op_nargs = nargs;
    deref_arg(newargp);

    if (newargp->dword != D_Proc) {
        word i;
        if (newargp->dword == D_Integer || cnv_c_int(newargp, &i)) {
            /* Mutual evaluation: the callee selects one argument, as it
               stands (a variable stays a variable). */
            if (newargp->dword == D_Integer)
                i = IntVal(*newargp);
            else
                MakeInt(i, newargp);
            i = cnv_position(i, nargs);
            if (i == -2 || i > nargs)
                return I_Fail;
            newargp[0] = newargp[i];
            c->sp = reinterpret_cast<word *>(newargp) + 1;
            return I_Goto;
        }
        if (newargp->dword == D_Coexpr) {
            for (int k = 1; k <= nargs; k++)
                if (is_variable(newargp[k]))
                    deref(&newargp[k], &newargp[k]);
            if (args_to_list(nargs, newargp + 1) == A_Resume)
                return I_Fail;
            c->sp = reinterpret_cast<word *>(newargp + 1) + 1;
            int rc = activate(newargp + 1, reinterpret_cast<struct b_coexpr *>(BlkLoc(*newargp)), newargp);
            c = ts->c;
            c->sp = reinterpret_cast<word *>(newargp) + 1;
            return rc == A_Resume ? I_Fail : I_Goto;
        }
        /* A name: a procedure, a builtin, or an operator of this arity. */
        char sbuf[MaxCvtLen];
        descrip name;
        struct b_proc *bp = nullptr;
        if (cnv_tstr(sbuf, newargp, &name))
            bp = find_proc(&name, nargs);
        if (bp != nullptr) {
            MakeDesc(D_Proc, reinterpret_cast<union block *>(bp), newargp);
        } else if (is_object_record(*newargp) && newargp[-1].dword == (D_Proc | 64)) {
            /* A method picked by a field reference: the procedure below
               becomes the callee and the object its first argument. */
            newargp[-1].dword = D_Proc;
            return invoke_callable(nargs + 1, cargp_out, nargs_out, ts);
        } else {
            err_msg(106, newargp);
            return I_Fail;
        }
    }

    struct b_proc *bp = &BlkLoc(*newargp)->proc;
    if (bp->nstatic >= 0)
        for (int k = 1; k <= nargs; k++)
            deref_arg(&newargp[k]);

    /* Adjust the arguments to the parameter count. */
    word p = bp->nparam;
    if (p >= 0) {
        if (nargs > p)
            sp = reinterpret_cast<word *>(newargp + p) + 1;
        else if (nargs < p)
            sp = push_nulls(sp, p - nargs);
        nargs = int(p);
        ts->op_nargs = nargs;
    } else if (bp->ndynam >= 0) {
        /* p = -k: k - 1 fixed parameters, the last gets a list of the rest. */
        int fixed = int(-p - 1);
        if (nargs < fixed) {
            sp = push_nulls(sp, fixed - nargs);
            nargs = fixed;
        }
        c->sp = sp;
        if (args_to_list(nargs - fixed, newargp + fixed + 1) == A_Resume)
            return I_Fail;
        nargs = fixed + 1;
        sp = reinterpret_cast<word *>(newargp + nargs) + 1;
        ts->op_nargs = nargs;
    }

    if (bp->ndynam < 0) {
        /* A builtin, operator or record constructor: its routine is called
           by the interpreter with at least |p| - 1 arguments. */
        word m = (p < 0 ? -p : p) - 1;
        if (m > nargs) {
            sp = push_nulls(sp, m - nargs);
            nargs = int(m);
        }
        c->sp = sp;
        *cargp_out = newargp;
        *nargs_out = nargs;
        ts->op_nargs = nargs;
        if (curpstate->eventmask.dword != D_Null)
            report_event_int(E_Invoke, 61);
        return (p < 0 || bp->ndynam == -2 || bp->ndynam == -3) ? I_CallN : I_Call;
    }

    /* A procedure of the program: build its frame and locals. */
    word q = bp->ndynam;
    /* check_stack, against the block at hand: this runs on every call. */
    if (reinterpret_cast<char *>(c->es_stacklimit) - reinterpret_cast<char *>(sp + ProcFrameWords + 2 * q) <
        StackCushion)
        fatalerr(301, nullptr);
    sp = open_proc_frame(c, ts, sp, nargs, newargp, c->ipc, q);
    c->sp = sp;
    if (curpstate->k_trace.vword.integr != 0) {
        curpstate->k_trace.vword.integr--;
        ctrace(newargp, nargs, newargp + 1);
    }
    c->efp = nullptr;
    c->gfp = nullptr;
    c->ipc = bp->entryp.icode;
    ts->k_level++;
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_Call, newargp);
    return I_Goto;
}

/*
 * Replace *p by a list of the n descriptors that start at p.  The list
 * constructor builds its result in the slot below its operands, so that
 * slot is kept aside (tended: it may hold a block) and restored.
 */
int args_to_list(int n, dptr p)
{
    /* With no descriptors the list lands just above the stack's top. */
    check_stack(p + 1, StackCushion);
    Tended<1> kept;
    kept[0] = p[-1];
    int rc = operator_llist(n, p - 1);
    if (rc != A_Resume)
        p[0] = p[-1];
    p[-1] = kept[0];
    return rc == A_Resume ? A_Resume : A_Continue;
}

/*
 * [x1, ..., xn]: a new list of the n values after argv[0], in one element
 * block (8 slots for the empty list, so that the first puts need no new
 * block).
 */
int operator_llist(int nargs, dptr argv)
{
    struct b_list *hp = alclist_uninit(nargs, nargs > 0 ? nargs : 8);
    if (hp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    struct b_lelem *bp = &hp->listhead->lelem;
    for (int i = 0; i < nargs; i++)
        bp->lslots[i] = argv[i + 1];
    MakeDesc(D_List, reinterpret_cast<union block *>(hp), &argv[0]);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ListCopy, &argv[0]);
    return A_Continue;
}
