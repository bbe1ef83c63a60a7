/*
 * The monitoring builtins: eventmask (what a program reports), EvGet (the
 * monitor's loop: run the monitored program until its next event), EvSend
 * (an event sent by hand) and istate (the interpreter registers of a
 * co-expression, for monitors that draw the stack).
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/loadprog.h"
#include "runtime/lookup.h"
#include "runtime/monitor.h"
#include "runtime/threads.h"

/* Two masks ask for the same events: &null and csets compared by members. */
static bool same_mask(dptr a, dptr b)
{
    if (a->dword != D_Cset || b->dword != D_Cset)
        return a->dword == b->dword;
    return std::memcmp(BlkLoc(*a)->cset.bits, BlkLoc(*b)->cset.bits, sizeof BlkLoc(*a)->cset.bits) == 0;
}

/* eventmask(C, cs, T): the event mask of C's program, or a new one (and a
   value mask) for it. */
int Zeventmask(dptr argv)
{
    if (argv[1].dword != D_Coexpr) {
        err_msg(118, &argv[1]);
        return A_Resume;
    }
    struct progstate *p = coexp_of(argv[1])->program;
    if (argv[2].dword == D_Null && argv[3].dword == D_Null) {
        argv[0] = p->eventmask;
        return A_Continue;
    }
    if (argv[2].dword == D_Null || !cnv_cset(&argv[2], &argv[2])) {
        err_msg(104, &argv[2]);
        return A_Resume;
    }
    if (argv[3].dword != D_Null && argv[3].dword != D_Table) {
        err_msg(124, &argv[3]);
        return A_Resume;
    }
    if (!same_mask(&argv[2], &p->eventmask))
        set_event_mask(p, &argv[2]);
    if (argv[3].dword != D_Null)
        p->valuemask = argv[3];
    argv[0] = argv[2];
    return A_Continue;
}

/*
 * EvGet(cs, T, flag): resume the program &eventsource belongs to until it
 * reports an event of cs (all events by default) and produce its code, with
 * the value in &eventvalue; fail when that program has ended.  A code that
 * is not one character was sent with EvSend: it is produced only when flag
 * is not &null, and otherwise the program is resumed again.
 */
int ZEvGet(dptr argv)
{
    struct progstate *m = curpstate;
    Tended<1> mask;
    if (argv[1].dword == D_Null) {
        MakeDesc(D_Cset, reinterpret_cast<union block *>(&k_cset), &mask[0]);
    } else if (cnv_cset(&argv[1], &mask[0])) {
        argv[1] = mask[0];
    } else {
        err_msg(104, &argv[1]);
        return A_Resume;
    }
    if (argv[2].dword != D_Null && argv[2].dword != D_Table) {
        err_msg(124, &argv[2]);
        return A_Resume;
    }
    /* The monitor and its program take turns on this native thread and
       need no locks between them; but a thread that exists besides them,
       even one parked in a wait, would be left running without any. */
    if (is_concurrent && !other_threads_exist())
        is_concurrent = 0;

    if (m->eventsource.dword != D_Coexpr) {
        err_msg(118, &m->eventsource);
        return A_Resume;
    }
    struct progstate *p = coexp_of(m->eventsource)->program;
    if (argv[2].dword == D_Table)
        p->valuemask = argv[2];
    if (p->monitor == m && !same_mask(&mask[0], &p->eventmask))
        set_event_mask(p, &mask[0]);

    /* Window events of the monitor's own &window (code 248) exist only
       with the window system, which this build has not: no &window of the
       monitor can be a window. */

    for (;;) {
        struct b_coexpr *source = coexp_of(m->eventsource);
        int kind = mt_activate(&mask[0], &m->eventcode, source);
        if (kind == A_Cofail)
            return A_Resume;
        if (Qual(m->eventcode) && StrLen(m->eventcode) == 1) {
            unsigned char code = static_cast<unsigned char>(*StrLoc(m->eventcode));
            /* The co-expression return or failure of the program's &main
               is the program's end. */
            if ((code == 'B' || code == 'D') && m->eventsource.dword == D_Coexpr &&
                coexp_of(m->eventsource)->id == 1)
                return A_Resume;
            argv[0] = m->eventcode;
            return A_Continue;
        }
        if (argv[3].dword != D_Null) {
            argv[0] = m->eventcode;
            return A_Continue;
        }
    }
}

/*
 * EvSend(x, y, C): store x and y as the event code and value of C's
 * program and activate C with them; by default the caller's own event
 * keywords go to its monitor's &main.
 */
int ZEvSend(dptr argv)
{
    struct progstate *p = curpstate;
    if (argv[1].dword == D_Null) {
        argv[1] = p->eventcode;
        if (argv[2].dword == D_Null)
            argv[2] = p->eventval;
    }
    if (argv[3].dword == D_Null)
        argv[3] = p->eventmon;
    if (argv[3].dword != D_Coexpr) {
        err_msg(118, &argv[3]);
        return A_Resume;
    }
    struct b_coexpr *target = coexp_of(argv[3]);
    struct progstate *tp = target->program;
    tp->eventcode = argv[1];
    tp->eventval = argv[2];
    if (mt_activate(&tp->eventcode, &argv[0], target) == A_Cofail)
        return A_Resume;
    return A_Continue;
}

/* istate(C, name): one interpreter register of C as an integer. */
int Zistate(dptr argv)
{
    if (!cnv_c_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword == D_Null)
        return A_Resume;
    if (argv[1].dword != D_Coexpr) {
        err_msg(118, &argv[1]);
        return A_Resume;
    }
    struct b_coexpr *ce = coexp_of(argv[1]);
    const char *name = StrLoc(argv[2]);
    word v;
    if (std::strcmp(name, "count") == 0)
        v = ce->count;
    else if (std::strcmp(name, "ilevel") == 0)
        v = ce->ilevel;
    else if (std::strcmp(name, "ipc") == 0)
        v = reinterpret_cast<word>(ce->ipc);
    else if (std::strcmp(name, "ipc_offset") == 0)
        v = ce->program ? ce->ipc - ce->program->code_base : 0;
    else if (std::strcmp(name, "sp") == 0)
        v = reinterpret_cast<word>(ce->sp);
    else if (std::strcmp(name, "efp") == 0)
        v = reinterpret_cast<word>(ce->efp);
    else if (std::strcmp(name, "gfp") == 0)
        v = reinterpret_cast<word>(ce->gfp);
    else
        return A_Resume;
    MakeInt(v, &argv[0]);
    return A_Continue;
}
