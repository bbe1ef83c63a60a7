/*
 * Execution monitoring: the reporting path from a monitored program to its
 * monitor, the choice of routines by event mask, the variable and
 * allocation events, the events of discarded generators, and the return of
 * a loaded program that ends to the program that loaded it.
 *
 * A report is a transfer of control: the monitored program stops in
 * notify_monitor, its monitor's &main runs (inside EvGet, usually), and the
 * monitored program goes on only when the monitor activates it again.
 * Everything a report needs is in the two program states; nothing here is
 * shared between programs but the process.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/exit.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/builtin.h"
#include "runtime/ipcpos.h"
#include "runtime/lists.h"
#include "runtime/loadprog.h"
#include "runtime/lookup.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"
#include "runtime/traceback.h"

/* ------------------------------------------------------------- reporting */

bool event_wanted(int code)
{
    struct progstate *p = curpstate;
    if (p->eventmask.dword != D_Cset || !p->monitor)
        return false;
    return Testb(unsigned(code) & 255, BlkLoc(p->eventmask)->cset.bits);
}

void report_event(int code, dptr value)
{
    if (!event_wanted(code))
        return;
    struct progstate *p = curpstate;
    p->monitor->eventval = *value;
    if (p->valuemask.dword != D_Table || in_value_mask(p, code, value) == Succeeded)
        notify_monitor(code);
}

void report_event_int(int code, word value)
{
    if (!event_wanted(code))
        return;
    descrip d;
    MakeInt(value, &d);
    report_event(code, &d);
}

/*
 * The code travels as a one-character string into the monitor's
 * &eventcode, which is also the cell EvGet waits on: the transmitted value
 * lands where it already is.  A monitor without a &main to enter (one made
 * by hand, as the storage tests make theirs) only has the event recorded.
 */
int notify_monitor(int code)
{
    struct progstate *p = curpstate;
    struct progstate *m = p->monitor;
    p->eventcount.vword.integr++;
    MakeStr(allchars + (code & 255), 1, &m->eventcode);
    if (m->mainhead == nullptr)
        return A_Coact;
    return mt_activate(&m->eventcode, nullptr, m->mainhead);
}

void report_alloc_event(word n)
{
    if (n >= 0)
        report_event_int(E_String, n);
    else
        report_event_int(E_StrDealloc, -n);
}

/* ------------------------------------------------------ the event list */

/* Two events under one code would be one bit of the mask. */
namespace {
constexpr int event_codes[] = {
#define EVENT(name, code, value) code,
#include "runtime/events.def"
};
constexpr bool event_codes_distinct()
{
    for (int c : event_codes)
        if (c < 0 || c > 255)
            return false;
    for (unsigned i = 0; i < sizeof event_codes / sizeof(int); i++)
        for (unsigned j = i + 1; j < sizeof event_codes / sizeof(int); j++)
            if (event_codes[i] == event_codes[j])
                return false;
    return true;
}
static_assert(event_codes_distinct(), "events.def gives a code twice or one outside 0 to 255");
}  // namespace

/* ---------------------------------------------------------- type codes */

char typech[32];

void init_event_codes()
{
    std::memset(typech, '?', sizeof typech);
    static const struct { int type; char code; } codes[] = {
        {T_Lrgint, 'L'}, {T_Real, 'd'}, {T_Cset, 'e'}, {T_File, 'g'}, {T_Record, 'h'},
        {T_List, 'k'}, {T_Lelem, 'm'}, {T_Set, 'q'}, {T_Selem, 't'}, {T_Table, 'n'},
        {T_Telem, 'o'}, {T_Tvtbl, 'p'}, {T_Slots, 'w'}, {T_Tvsubs, 'i'}, {T_Refresh, 'y'},
        {T_Coexpr, 'x'}, {T_External, 'j'},
    };
    for (const auto &c : codes)
        typech[c.type] = c.code;
}

/* ------------------------------------------------------- the event mask */

/*
 * Which routines a program runs follows from its mask alone, so that the
 * table is rewritten as a whole: a slot never keeps a twin the mask no
 * longer asks for.  The matcher's slot (23) belongs to the pattern
 * subsystem and the section slots (1, 2) have no twin; they stay as they
 * are.
 */
void set_event_mask(struct progstate *p, dptr mask)
{
    p->eventmask = *mask;
    const uint32_t *bits = mask->dword == D_Cset ? BlkLoc(*mask)->cset.bits : nullptr;
    auto has = [bits](int c) { return bits != nullptr && Testb(unsigned(c), bits); };
    auto any = [&](int lo, int hi) {
        for (int c = lo; c <= hi; c++)
            if (has(c))
                return true;
        return false;
    };

    struct routine_table &rt = p->rt;
    rt.copy_list = has(E_ListCopy) ? copy_list_1 : copy_list_0;
    rt.copy_set = has(E_SetCopy) ? copy_set_1 : copy_set_0;
    rt.copy_table = has(E_TableCopy) ? copy_table_1 : copy_table_0;
    rt.alloc_hook = has(E_String) || has(E_StrDealloc) ? report_alloc_event : no_event;
    bool monitored_loop = any(FirstInterpEvent, LastInterpEvent);
    rt.interp = monitored_loop ? interp_monitored : interp;
    if (has(E_CnvSource) || has(E_CnvFail) || has(E_CnvTarget) || has(E_CnvSame) || has(E_CnvDone)) {
        rt.cnv_cset = cnv_cset_1;
        rt.cnv_int = cnv_int_1;
        rt.cnv_real = cnv_real_1;
        rt.cnv_str = cnv_str_1;
        rt.cnv_tcset = cnv_tcset_1;
        rt.cnv_tstr = cnv_tstr_1;
    } else {
        rt.cnv_cset = cnv_cset_0;
        rt.cnv_int = cnv_int_0;
        rt.cnv_real = cnv_real_0;
        rt.cnv_str = cnv_str_0;
        rt.cnv_tcset = cnv_tcset_0;
        rt.cnv_tstr = cnv_tstr_0;
    }
    rt.cnv_pattern = any(E_CnvSource, E_CnvTarget) || has(E_CnvSame) || has(E_CnvDone) || has(E_PatBuild)
                         ? cnv_pattern_1
                         : cnv_pattern_0;
    rt.pattern_match = any(E_MatchStart, E_PelemArg) || any(E_Pos, E_Value) ? internal_match_1 : internal_match_0;
    rt.deref = has(E_Deref) ? deref_1 : deref_0;
    rt.alclargeint = has(E_Lrgint) ? alclargeint_1 : alclargeint_0;
    rt.alccset = has(E_Cset) ? alccset_1 : alccset_0;
    rt.alcfile = has(E_File) ? alcfile_1 : alcfile_0;
    rt.alchash = has(E_Table) || has(E_Set) ? alchash_1 : alchash_0;
    rt.alchashblock = has(E_Slots) ? alchashblock_1 : alchashblock_0;
    rt.alcpattern = has(E_Pattern) ? alcpattern_1 : alcpattern_0;
    rt.alcpatternelem = has(E_Pelem) ? alcpatternelem_1 : alcpatternelem_0;
    bool lists = has(E_List) || has(E_Lelem);
    rt.alclist_uninit = lists ? alclist_uninit_1 : alclist_uninit_0;
    rt.alclist = lists ? alclist_1 : alclist_0;
    rt.alclstb = lists ? alclstb_1 : alclstb_0;
    rt.alcrecd = has(E_Record) ? alcrecd_1 : alcrecd_0;
    rt.alcrefresh = has(E_Refresh) ? alcrefresh_1 : alcrefresh_0;
    rt.alcsetelem = has(E_Selem) ? alcsetelem_1 : alcsetelem_0;
    rt.alcstr = has(E_String) ? alcstr_1 : alcstr_0;
    rt.alcsubstrtv = has(E_Tvsubs) ? alcsubstrtv_1 : alcsubstrtv_0;
    rt.alctableelem = has(E_Telem) ? alctableelem_1 : alctableelem_0;
    rt.alctabletv = has(E_Tvtbl) ? alctabletv_1 : alctabletv_0;
    rt.alloc_hook2 = has(E_AllocHook2) ? alloc_hook2_1 : alloc_hook2_0;
    rt.reserve = has(E_StrRegion) || has(E_BlkRegion) ? reserve_1 : reserve_0;

    /* A plain loop running in p looks at this bit at its next checkpoint
       and hands over to the monitored loop. */
    std::atomic_ref<int32_t> flags(p->interrupt_flags);
    if (monitored_loop)
        flags.fetch_or(2);
    else
        flags.fetch_and(~2);
}

/* ----------------------------------------------------- variable events */

/*
 * Run briefly as another program on this native thread: its program state
 * and its &main's thread state become the current ones, so that what is
 * allocated meanwhile lands in its regions and a collection meanwhile is
 * that program's own.
 */
namespace {
struct AsProgram {
    struct progstate *savedp;
    struct threadstate *savedts;
    bool global;
    explicit AsProgram(struct progstate *m) {
        savedp = curpstate;
        savedts = get_curtstate();
        global = global_curtstate != nullptr;
        struct threadstate *mts = m->mainhead && m->mainhead->tstate ? m->mainhead->tstate : m->tstate;
        curpstate = m;
        if (global)
            global_curtstate = mts;
        else
            tls_curtstate = mts;
    }
    ~AsProgram() {
        curpstate = savedp;
        if (global)
            global_curtstate = savedts;
        else
            tls_curtstate = savedts;
    }
    AsProgram(const AsProgram &) = delete;
    AsProgram &operator=(const AsProgram &) = delete;
};
}

/*
 * The name is made in the monitor's string region, not the monitored
 * program's: a monitor keeps names (counting assignments by variable, say)
 * in structures of its own, which the monitored program's collections never
 * look into, so a name allocated there could be moved from under them.
 * The text is composed first, in this program, from names that live in the
 * icode (globals, statics, parameters and locals) or were just made here.
 */
void EVVariable(dptr var, int code)
{
    struct progstate *p = curpstate;
    struct threadstate *ts = get_curtstate();
    struct progstate *m = p->monitor;
    if (m == nullptr || !event_wanted(code))
        return;

    bool own_slot = !Qual(*var) && (var->dword & F_Variable) && !Tvar(*var) && Offset(*var) == 0 &&
                    var->vword.descptr == ts->glbl_argp;
    if (!own_slot) {
        Tended<1> name;
        int rc = get_name(var, &name[0]);
        if (rc == RunError)
            syserr("get_name error in EVVariable");
        std::string text(StrLoc(name[0]), size_t(StrLen(name[0])));
        std::string proc;
        dptr argp = ts->glbl_argp;
        if (rc >= 1 && rc <= 3 && argp != nullptr && argp[0].dword == D_Proc) {
            dptr pn = &BlkLoc(argp[0])->proc.pname;
            proc.assign(StrLoc(*pn), size_t(StrLen(*pn)));
        }
        switch (rc) {
        case 0: text += "+"; break;
        case 1: text += ":" + proc; break;
        case 2: text += "^" + proc; break;
        case 3: text += "-" + proc; break;
        case Succeeded:
        case Failed: break;
        default: syserr("EVVariable: unknown return code from get_name");
        }

        AsProgram as(m);
        word n = word(text.size());
        if (reserve(Strings, n) == nullptr) {
            if (rc == 0)
                std::fprintf(stderr, "failed to reserve %ld bytes for global\n", long(n));
            else
                std::fprintf(stderr, "failed to reserve %ld bytes for %d, %ld+%ld\n", long(n), rc,
                             long(text.size() - proc.size()), long(proc.size()));
            syserr("monitoring out-of-memory error");
        }
        char *s = alcstr(text.data(), n);
        if (s == nullptr)
            syserr("monitoring out-of-memory error");
        MakeStr(s, n, &m->eventval);
    }

    if (p->valuemask.dword == D_Table && in_value_mask(p, code, &m->eventval) != Succeeded)
        return;
    notify_monitor(code);
}

/* ------------------------------------------------ discarded generators */

struct expr_frame *report_removed_frames(struct expr_frame *ef, struct gen_frame *gf)
{
    struct progstate *p = curpstate;
    auto monitored = [p] { return p->eventmask.dword != D_Null; };
    while (gf != nullptr) {
        switch (gf->kind) {
        case G_Expr:
            if (event_wanted(E_ExprRem))
                report_event_int(E_ExprRem, 0);
            ef = gf->efp;
            gf = gf->gfp;
            break;
        case G_Proc: {
            struct proc_frame *pf = gf->pfp;
            if (monitored()) {
                if (event_wanted(E_ProcRem))
                    report_event(E_ProcRem, &gf->argp[0]);
                /* The generators the procedure itself holds go with it:
                   its own frames, from where it suspended to its start. */
                struct expr_frame *e = gf->efp;
                struct gen_frame *g = gf->gfp;
                while (monitored() && (e != nullptr || g != nullptr)) {
                    e = report_removed_frames(e, g);
                    if (e == nullptr)
                        break;
                    g = e->gfp;
                    e = e->efp;
                }
            }
            ef = pf->efp;
            gf = pf->gfp;
            break;
        }
        default:
            ef = gf->efp;
            gf = gf->gfp;
            break;
        }
    }
    return ef;
}

/* ------------------------------------------------------ end of a program */

/*
 * A loaded program that ends normally fails into its monitor.  Every later
 * activation of it fails the same way: the program has ended, and ending
 * the whole process instead because the loader looked again would take the
 * loader with it.
 */
void return_to_monitor()
{
    struct progstate *p = curpstate;
    while (p->monitor != nullptr && p->monitor->mainhead != nullptr && term_error_flag == 0)
        co_chng(p->monitor->mainhead, nullptr, nullptr, A_Cofail, 1);
}
