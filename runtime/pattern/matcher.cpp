/*
 * The pattern matcher: one loop over a resolved element graph with an
 * explicit backtrack stack, written once and instantiated twice, as the
 * plain routine of the routine table's slot 23 (internal_match_0) and as
 * its twin that reports each step to a monitor (internal_match_1).  The
 * plain instance compiles without the twin's event tests, and the two
 * cannot drift apart.
 *
 * The stack starts with 200 entries in the matcher's frame and doubles
 * into the C heap when a push finds it full, up to a bound drawn from the
 * memory the regions are sized by; only there does a match end with error
 * 309.  Patterns held in unevaluated variables run as regions of the same
 * stack, so recursion through them uses no native stack.
 *
 * Unevaluated calls, conversions, assignments and monitor events may
 * collect and so move the graph, the subject and the called procedure's
 * results: the stack's node descriptors form a tended record, the pattern,
 * subject and current element sit in tended slots across every such
 * operation, and the raw pointers are reloaded afterwards (sync_out /
 * sync_in).
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pthread.h>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "runtime/monitor.h"
#include "runtime/ops/opassign.h"
#include "runtime/pattern/pattern.h"

namespace {

constexpr word FrameEntries = 200;

void elem_desc(struct b_pelem *e, descrip &d)
{
    d.dword = D_Pelem;
    d.vword.bptr = as_block(e);
}

/* The largest number of entries: a share of the memory the block regions
   are sized by (an entry is a node descriptor and a cursor). */
word entry_bound()
{
    word bytes = std::max<word>(abrsize, word(64) << 20);
    return bytes / word(sizeof(descrip) + sizeof(int64_t));
}

/*
 * The backtrack stack.  Its node descriptors are a tended record (first
 * the frame's, then a heap one), whose count is kept at the entries in
 * use; the cursors are plain integers beside them.  It must be the
 * innermost tended record whenever it grows: the matcher creates it after
 * its own tended slots, and every helper's records end before a push.
 */
struct MatchStack {
    struct {
        tend_desc hdr;
        descrip more[FrameEntries - 1];
    } frame;
    int64_t frame_curs[FrameEntries];
    tend_desc *heap = nullptr;
    int64_t *heap_curs = nullptr;
    tend_desc *hdr;
    descrip *nodes;
    int64_t *curs;
    word cap = FrameEntries;
    word limit;
    struct b_coexpr *ce;
    tend_desc *previous;

    MatchStack()
    {
        hdr = &frame.hdr;
        hdr->num = 1;
        nodes = hdr->d;
        curs = frame_curs;
        nodes[0] = nulldesc;
        curs[0] = 0;
        limit = entry_bound();
        struct threadstate *ts = get_curtstate();
        ce = ts->c;
        previous = ce->tend;
        hdr->previous = previous;
        ce->tend = hdr;
    }
    ~MatchStack()
    {
        ce->tend = previous;
        std::free(heap);
        std::free(heap_curs);
    }
    MatchStack(const MatchStack &) = delete;
    MatchStack &operator=(const MatchStack &) = delete;

    /* Room for entry `need`; error 309 when the bound is reached. */
    void make_room(word need)
    {
        if (need < cap)
            return;
        if (ce->tend != hdr)
            syserr("pattern stack grown under a newer tended record");
        word ncap = cap;
        while (ncap <= need)
            ncap *= 2;
        if (ncap > limit)
            ncap = limit;
        if (need >= ncap)
            fatalerr(309, nullptr);
        auto *nh = static_cast<tend_desc *>(std::malloc(sizeof(tend_desc) + sizeof(descrip) * size_t(ncap - 1)));
        auto *nc = static_cast<int64_t *>(std::malloc(sizeof(int64_t) * size_t(ncap)));
        if (nh == nullptr || nc == nullptr) {
            std::free(nh);
            std::free(nc);
            fatalerr(309, nullptr);
        }
        word used = hdr->num;
        std::memcpy(static_cast<void *>(nh->d), nodes, sizeof(descrip) * size_t(used));
        std::memcpy(nc, curs, sizeof(int64_t) * size_t(cap));
        nh->num = int(used);
        nh->previous = previous;
        ce->tend = nh;
        std::free(heap);
        std::free(heap_curs);
        heap = nh;
        heap_curs = nc;
        hdr = nh;
        nodes = nh->d;
        curs = nc;
        cap = ncap;
    }
};

/* A code whose element has an argument that event 57 images: the
   families' four groups and the codes that stand with them. */
int argument_kind(word code)
{
    switch (code) {
    case PC_String: return PV_Direct;
    case PC_String_Call:
    case PC_String_Method: return PV_Call;
    case PC_Unevalvar: return PV_Var;
    case PC_Bool_Call: return PV_Call;
    case PC_Bool_Method: return PV_Method;
    default: break;
    }
    const PcodeInfo *info = pcode_info(code);
    return info != nullptr && info->family != PF_None ? info->variant : 0;
}

/* The argument a Var parameter names, as a variable into *out; the
   terminating errors of a parameter that names none. */
void name_to_variable(dptr param, dptr out)
{
    if (Var(*param)) {
        *out = *param;
        return;
    }
    if (Qual(*param)) {
        std::string n(StrLoc(*param), size_t(StrLen(*param)));
        if (find_variable(n.c_str(), out) == -5)
            fatalerr(160, param);
        return;
    }
    if (param->dword == D_List) {
        Tended<3> t;
        t[0] = *param;
        if (!c_traverse(&BlkLoc(t[0])->list, &t[1], 0) || !c_traverse(&BlkLoc(t[0])->list, &t[2], 1))
            fatalerr(163, nullptr);
        if (Qual(t[1])) {
            std::string n(StrLoc(t[1]), size_t(StrLen(t[1])));
            if (find_variable(n.c_str(), &t[1]) == -5)
                fatalerr(160, &t[1]);
        }
        if (Var(t[1]))
            deref(&t[1], &t[1]);
        if (t[1].dword != D_Record)
            fatalerr(107, &t[1]);
        if (!Qual(t[2]))
            fatalerr(103, &t[2]);
        struct b_record *r = &BlkLoc(t[1])->record;
        struct b_proc *rp = &r->recdesc->proc;
        for (word i = 0; i < rp->nparam; i++)
            if (StrLen(rp->lnames[i]) == StrLen(t[2]) &&
                std::memcmp(StrLoc(rp->lnames[i]), StrLoc(t[2]), size_t(StrLen(t[2]))) == 0) {
                out->dword = D_Var | uword(offsetof(b_record, fields) / 8 + 2 * i);
                out->vword.bptr = BlkLoc(t[1]);
                return;
            }
        fatalerr(160, &t[2]);
    }
    if (param->dword == D_Null)
        fatalerr(165, nullptr);
    std::fprintf(stderr, "parameter\n\n\t%16lx\n\t%16lx\n", static_cast<unsigned long>(param->dword),
                 static_cast<unsigned long>(param->vword.integr));
    syserr("bad descriptor in .> or some such");
}

/*
 * Whether the native stack of this thread is nearly used up.  A pattern
 * whose unevaluated call matches it again recurses through the
 * interpreter natively; the interpreter checks the stacks of the
 * co-expressions it lays out itself, but not the thread's own stack that
 * &main runs on, so the matcher looks before each call.  A frame outside
 * the thread's stack (a co-expression's) is left to the interpreter.
 */
bool native_stack_low()
{
    thread_local char *lo = nullptr, *hi = nullptr;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t a;
        if (pthread_getattr_np(pthread_self(), &a) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&a, &addr, &size) == 0) {
                lo = static_cast<char *>(addr);
                hi = lo + size;
            }
            pthread_attr_destroy(&a);
        }
    }
    char *probe = static_cast<char *>(__builtin_frame_address(0));
    constexpr long Cushion = 512 * 1024;
    return lo != nullptr && probe > lo && probe < hi && probe - lo < Cushion;
}

/* End the program with the error that is pending. */
[[noreturn]] void fatal_pending()
{
    struct threadstate *ts = get_curtstate();
    int n = ts->pend_errnum;
    descrip v = ts->pend_errval;
    fatalerr(n, ts->pend_hasval ? &v : nullptr);
}

void clear_pending()
{
    struct threadstate *ts = get_curtstate();
    ts->pend_errnum = 0;
    ts->pend_hasval = 0;
    ts->pend_errval = nulldesc;
}

/* Store text into the target variable: a file gets it as a line and is
   flushed; anything else is assigned.  Events 231 and 232 around an
   assignment when `events`. */
void store_text(dptr target, dptr text, bool events)
{
    Tended<4> t;
    t[0] = *target;
    t[1] = *text;
    deref(&t[0], &t[2]);
    if (t[2].dword == D_File) {
        t[3] = t[2];
        descrip args[3] = {nulldesc, t[3], t[1]};
        Tended<3> a;
        for (int i = 0; i < 3; i++)
            a[i] = args[i];
        Zwrite(2, &a[0]);
        a[0] = nulldesc;
        a[1] = t[3];
        Zflush(&a[0]);
        return;
    }
    if (events)
        EVVariable(&t[0], 231);
    general_assign(&t[0], &t[1]);
    if (events) {
        deref(&t[0], &t[2]);
        report_event(E_Value, &t[2]);
    }
}

/* The assignment elements (immediate, on match, cursor): a[0] becomes the
   variable the element's parameter names, whose value is reported first
   when the monitor watches pattern variables; a[1] is left for the value
   to store. */
static void pattern_variable(Tended<2> &a, const descrip &param, bool ev58)
{
    a[0] = param;
    name_to_variable(&a[0], &a[0]);
    if (ev58) {
        deref(&a[0], &a[1]);
        report_event(E_PatVar, &a[1]);
    }
}

} // namespace

/*
 * One match.  The continuations succeed, fail and push of the element
 * table are the labels and the inline push below; `c` is the cursor, kept
 * in &pos whenever code outside the matcher can see it.
 */
template <bool Monitored>
static int internal_match(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                          int *stop, int pos, int anchored)
{
    (void)stck_size;
    struct threadstate *ts = get_curtstate();
    if (head == nullptr)
        fatalerr(162, nullptr);
    /* 0 the pattern, 1 the subject, 2 the current element, 3 the retry
       element, 4 and 5 work, 6 &subject while a call runs. */
    Tended<7> t;
    t[0] = *pattern;
    t[1].dword = word(len);
    t[1].vword.sptr = subject;
    elem_desc(head, t[2]);

    bool ev58 = event_wanted(E_PatVar), ev59 = event_wanted(E_PatPush), ev60 = event_wanted(E_PatRegion);
    auto want = [](int code) { return Monitored && event_wanted(code); };

    word c = pos;
    MakeInt(c, &ts->k_pos);
    report_event(E_MatchStart, &t[0]);
    struct b_pelem *retry = new_pattern_element(as_pelem(BlkLoc(t[2])), PC_Retry, 0, &nulldesc);
    if (retry == nullptr)
        fatal_pending();
    elem_desc(retry, t[3]);

    MatchStack st;
    word sp = 1, base = 1;
    bool onmatch = false;
    const char *s = StrLoc(t[1]);
    const word n = len;
    struct b_pelem *e = as_pelem(BlkLoc(t[2]));
    st.curs[1] = c - 1;
    elem_desc(anchored ? &abort_element : retry, st.nodes[1]);
    st.hdr->num = 2;

    /* Before and after anything that may collect or run program code. */
    auto sync_out = [&]() {
        elem_desc(e, t[2]);
        MakeInt(c, &ts->k_pos);
    };
    auto sync_in = [&]() {
        ts = get_curtstate();
        e = as_pelem(BlkLoc(t[2]));
        s = StrLoc(t[1]);
    };
    auto push = [&](word x, struct b_pelem *node) {
        st.make_room(sp + 1);
        sp++;
        st.curs[sp] = x;
        elem_desc(node, st.nodes[sp]);
        st.hdr->num = int(sp + 1);
    };
    auto ev_int = [&](bool wanted, int code, word v) {
        if (!wanted)
            return;
        sync_out();
        report_event_int(code, v);
        sync_in();
    };
    auto moved = [&]() { ev_int(want(E_Pos), E_Pos, c); };
    auto leave_region = [&]() {
        if (sp == base) {
            sp = base - 2;
            base = st.curs[base];
            st.hdr->num = int(sp + 1);
            ev_int(ev60, E_PatRegion, 0);
        } else {
            word b = base;
            push(b, &region_reenter_element);
            base = st.curs[b];
            ev_int(ev60, E_PatRegion, 1);
        }
    };
    /* The argument value of a Var parameter, into t[4]. */
    auto var_argument = [&](dptr param) {
        sync_out();
        t[5] = *param;
        name_to_variable(&t[5], &t[4]);
        deref(&t[4], &t[4]);
        if (ev58)
            report_event(E_PatVar, &t[4]);
        sync_in();
    };
    /* The result of an unevaluated call into t[4]; false when it failed. */
    auto call_argument = [&](dptr param, bool method) {
        if (param->dword != D_List)
            fatalerr(163, nullptr);
        if (native_stack_low())
            fatalerr(308, nullptr);
        sync_out();
        t[5] = *param;
        t[6] = ts->k_subject;
        bool ok = method ? eval_pattern_method_call(&t[5], &t[4]) : eval_pattern_call(&t[5], &t[4]);
        /* The called procedure may scan or match on its own: the match
           goes on with its own subject and cursor. */
        ts = get_curtstate();
        ts->k_subject = t[6];
        MakeInt(c, &ts->k_pos);
        if (!ok)
            clear_pending();
        else if (ev58)
            report_event(E_PatVar, &t[4]);
        sync_in();
        return ok;
    };
    /* Whether the m bytes at t[4] match at c. */
    auto literal_at = [&](const char *lit, word m) {
        return n - (c - 1) >= m && std::memcmp(s + c - 1, lit, size_t(m)) == 0;
    };

    struct b_pelem *fhead = as_pelem(BlkLoc(t[2]));
    /* The plain matcher may skip start positions at which the head fails
       at once, which nothing can observe while no monitor counts the
       retries' pushes: a literal or a cset test. */
    int skip_kind = 0;
    if (!Monitored && !anchored && !ev59) {
        if (fhead->pcode == PC_String && StrLen(fhead->parameter) > 0)
            skip_kind = 1;
        else if ((fhead->pcode == pat_families[PF_Any].direct || fhead->pcode == pat_families[PF_Span].direct) &&
                 fhead->parameter.dword == D_Cset)
            skip_kind = 2;
    }

    word code = 0;
    for (;;) {
        code = e->pcode;
        if constexpr (Monitored) {
            int kind = argument_kind(code);
            if (kind != 0 && event_wanted(E_PelemArg)) {
                struct progstate *p = curpstate;
                if (p->valuemask.dword != D_Table || in_value_mask(p, 57, &nulldesc) == -7) {
                    sync_out();
                    t[5] = e->parameter;
                    bool own = code == PC_String_Call || code == PC_String_Method;
                    if (arg_image(&t[5], own ? code : -1, kind, &t[4]) == -7) {
                        p = curpstate;
                        p->monitor->eventval = t[4];
                        notify_monitor(57);
                    }
                    sync_in();
                }
            }
        }
        ts->pat_cursor = int32_t(e->index);
        ev_int(want(E_PelemEnter), E_PelemEnter, code);
        switch (code) {
        case PC_String: {
            const descrip &lit = e->parameter;
            if (!literal_at(StrLoc(lit), StrLen(lit)))
                goto fail;
            c += StrLen(lit);
            moved();
            goto succeed;
        }
        case PC_Alternate:
        case PC_Arb:
        case PC_Arbno_Simple:
        case PC_Arbno_X:
            push(c - 1, pat_alt(e));
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        case PC_EOP:
            if (base == 1)
                goto matched;
            {
                struct b_pelem *next = as_pelem(BlkLoc(st.nodes[base - 1]));
                leave_region();
                e = next;
                continue;
            }
        case PC_Retry:
            if (c >= n)
                goto ended;
            c = c + 1;
            if (skip_kind == 1) {
                const descrip &lit = fhead->parameter;
                const char *at = static_cast<const char *>(
                    memmem(s + c - 1, size_t(n - (c - 1)), StrLoc(lit), size_t(StrLen(lit))));
                if (at == nullptr) {
                    c = n;
                    goto ended;
                }
                c = (at - s) + 1;
            } else if (skip_kind == 2) {
                const uint32_t *bits = BlkLoc(fhead->parameter)->cset.bits;
                while (c <= n && !Testb(static_cast<unsigned char>(s[c - 1]), bits))
                    c++;
                if (c > n) {
                    c = n;
                    goto ended;
                }
            }
            moved();
            push(c - 1, e);
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        case PC_Abort:
            goto aborted;
        case PC_Fail:
        case PC_Assign_Mark:
            goto fail;
        case PC_Bal: {
            if (c > n || s[c - 1] == ')')
                goto fail;
            if (s[c - 1] != '(') {
                c++;
            } else {
                word depth = 1, k = c + 1;
                for (; k <= n; k++) {
                    if (s[k - 1] == '(')
                        depth++;
                    else if (s[k - 1] == ')' && --depth == 0)
                        break;
                }
                if (k > n)
                    goto fail;
                c = k + 1;
            }
            moved();
            push(c - 1, e);
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        }
        case PC_Rem:
            c = n + 1;
            moved();
            goto succeed;
        case PC_Succeed:
            push(c - 1, e);
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        case PC_Fence:
            push(c - 1, &abort_element);
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        case PC_R_Enter:
            st.make_room(sp + 2);
            st.curs[sp + 1] = c - 1;
            st.nodes[sp + 1] = nulldesc;
            sp += 2;
            st.curs[sp] = base;
            elem_desc(&region_undo_element, st.nodes[sp]);
            st.hdr->num = int(sp + 1);
            base = sp;
            ev_int(ev59, E_PatPush, 1);
            goto succeed;
        case PC_R_Undo:
            base = c - 1;
            sp--;
            st.hdr->num = int(sp + 1);
            goto fail;
        case PC_R_Reenter:
            base = c - 1;
            goto fail;
        case PC_Fence_End: {
            word b = base;
            push(b, &fence_cut_element);
            base = st.curs[b];
            goto succeed;
        }
        case PC_Fence_Cut:
            sp = c - 3;
            st.hdr->num = int(sp + 1);
            goto fail;
        case PC_Arb_Extend:
            if (c > n)
                goto fail;
            c++;
            moved();
            push(c - 1, e);
            ev_int(ev59, E_PatPush, 0);
            goto succeed;
        case PC_Arbno_Again: {
            word r = st.curs[base - 1];
            leave_region();
            if (c - 1 == r)
                goto fail;
            goto succeed;
        }
        case PC_Breakx_Skip:
            c++;
            moved();
            goto succeed;
        case PC_Assign_Imm: {
            word from = st.curs[base - 1];
            sync_out();
            {
                Tended<2> a;
                pattern_variable(a, e->parameter, ev58);
                a[1] = t[1];
                a[1].vword.sptr += from;
                a[1].dword = word(c - 1 - from);
                store_text(&a[0], &a[1], true);
            }
            sync_in();
            leave_region();
            goto succeed;
        }
        case PC_Assign_OnMatch:
            elem_desc(e, st.nodes[base - 1]);
            push(c - 1, &assign_mark_element);
            ev_int(ev59, E_PatPush, 0);
            leave_region();
            onmatch = true;
            goto succeed;
        case PC_Setcur: {
            sync_out();
            {
                Tended<2> a;
                pattern_variable(a, e->parameter, ev58);
                MakeInt(c, &a[1]);
                general_assign(&a[0], &a[1]);
            }
            sync_in();
            goto succeed;
        }
        case PC_String_Call:
        case PC_String_Method:
        case PC_Bool_Call:
        case PC_Bool_Method: {
            bool method = code == PC_String_Method || code == PC_Bool_Method;
            descrip param = e->parameter;
            if (!call_argument(&param, method))
                goto fail;
            if (code == PC_Bool_Call)
                goto succeed;
            if (code == PC_Bool_Method && !Qual(t[4]))
                goto succeed;
            if (code != PC_Bool_Method && !Qual(t[4])) {
                sync_out();
                bool ok = cnv_str(&t[4], &t[4]);
                sync_in();
                if (!ok)
                    goto succeed;
            }
            if (!literal_at(StrLoc(t[4]), StrLen(t[4])))
                goto fail;
            c += StrLen(t[4]);
            moved();
            goto succeed;
        }
        case PC_Unevalvar: {
            descrip param = e->parameter;
            var_argument(&param);
            if (Qual(t[4])) {
                if (!literal_at(StrLoc(t[4]), StrLen(t[4])))
                    goto fail;
                c += StrLen(t[4]);
                moved();
                goto succeed;
            }
            if (t[4].dword == D_Cset) {
                if (c > n || !Testb(static_cast<unsigned char>(s[c - 1]), BlkLoc(t[4])->cset.bits))
                    goto fail;
                c++;
                moved();
                goto succeed;
            }
            if (t[4].dword != D_Pattern)
                fatalerr(161, nullptr);
            sync_out();
            struct b_pelem *inner = resolve_pattern(&t[4]);
            if (inner == nullptr)
                fatal_pending();
            elem_desc(inner, t[5]);
            sync_in();
            st.make_room(sp + 2);
            st.curs[sp + 1] = c - 1;
            if (e->pthen != nullptr)
                elem_desc(pat_succ(e), st.nodes[sp + 1]);
            else
                st.nodes[sp + 1] = nulldesc;
            sp += 2;
            st.curs[sp] = base;
            elem_desc(&region_undo_element, st.nodes[sp]);
            st.hdr->num = int(sp + 1);
            base = sp;
            ev_int(ev59, E_PatPush, 1);
            e = as_pelem(BlkLoc(t[5]));
            continue;
        }
        default:
            break;
        }

        /* The primitive families. */
        {
            const PcodeInfo *info = pcode_info(code);
            if (info == nullptr || info->family == PF_None) {
                char msg[80];
                std::snprintf(msg, sizeof msg, "Unrecognized pcode %ld in internal match.", long(code));
                syserr(msg);
            }
            PatFamily f = info->family;
            descrip arg = e->parameter;
            switch (info->variant) {
            case PV_Direct: break;
            case PV_Var:
                var_argument(&arg);
                arg = t[4];
                break;
            case PV_Call:
            case PV_Method:
                if (!call_argument(&arg, info->variant == PV_Method))
                    goto fail;
                arg = t[4];
                break;
            default: break;
            }
            if (f < PF_Len) {
                const uint32_t *bits;
                if (arg.dword == D_Cset) {
                    bits = BlkLoc(arg)->cset.bits;
                } else {
                    sync_out();
                    t[4] = arg;
                    if (!cnv_cset(&t[4], &t[4]))
                        fatalerr(104, &t[4]);
                    sync_in();
                    bits = BlkLoc(t[4])->cset.bits;
                }
                auto in = [&](word at) { return Testb(static_cast<unsigned char>(s[at - 1]), bits); };
                switch (f) {
                case PF_Any:
                    if (c > n || !in(c))
                        goto fail;
                    c++;
                    break;
                case PF_NotAny:
                    if (c > n || in(c))
                        goto fail;
                    c++;
                    break;
                case PF_Span:
                case PF_Nspan: {
                    word from = c;
                    while (c <= n && in(c))
                        c++;
                    if (c == from) {
                        if (f == PF_Span)
                            goto fail;
                        goto succeed;
                    }
                    break;
                }
                default: { /* Break, Breakx */
                    word k = c;
                    while (k <= n && !in(k))
                        k++;
                    if (k > n)
                        goto fail;
                    if (k == c)
                        goto succeed;
                    c = k;
                    break;
                }
                }
                moved();
                goto succeed;
            }
            word k;
            if (arg.dword == D_Integer) {
                k = IntVal(arg);
            } else if (info->variant == PV_Var || info->variant == PV_Direct) {
                sync_out();
                t[4] = arg;
                if (!cnv_int(&t[4], &t[4]))
                    fatalerr(101, &t[4]);
                sync_in();
                if (t[4].dword == D_Integer)
                    k = IntVal(t[4]);
                else
                    k = BlkLoc(t[4])->bignum.sign ? INT64_MIN : INT64_MAX;
            } else {
                sync_out();
                t[4] = arg;
                if (!cnv_c_int(&t[4], &k))
                    fatalerr(101, &t[4]);
                sync_in();
            }
            word old = c;
            switch (f) {
            case PF_Len:
                if (k < 0 || k > n + 1 - c)
                    goto fail;
                c += k;
                break;
            case PF_Pos:
                if (c != k)
                    goto fail;
                break;
            case PF_Rpos:
                if (k < 0 || c - 1 != n - k)
                    goto fail;
                break;
            case PF_Tab:
                if (k < 1 || k - 1 > n)
                    goto fail;
                c = k;
                break;
            case PF_Rtab:
                if (k < 0 || k > n)
                    goto fail;
                c = n - k + 1;
                break;
            default: break;
            }
            if (c != old)
                moved();
            goto succeed;
        }

    succeed:
        ev_int(want(E_PelemSucc), E_PelemSucc, code);
        e = pat_succ(e);
        continue;
    fail:
        ev_int(want(E_PelemFail), E_PelemFail, code);
        c = st.curs[sp] + 1;
        e = as_pelem(BlkLoc(st.nodes[sp]));
        sp--;
        st.hdr->num = int(sp + 1);
        continue;
    }

matched:
    *start = int(st.curs[1]);
    *stop = int(c - 1);
    MakeInt(c, &ts->k_pos);
    if constexpr (Monitored) {
        if (event_wanted(E_MatchSucc)) {
            sync_out();
            t[4] = t[1];
            t[4].vword.sptr += *start;
            t[4].dword = word(*stop - *start);
            report_event(E_MatchSucc, &t[4]);
            sync_in();
        }
    }
    if (onmatch) {
        for (word i = 1; i <= sp; i++) {
            if (BlkLoc(st.nodes[i]) != as_block(&assign_mark_element))
                continue;
            word rb = st.curs[i + 1];
            struct b_pelem *ae = as_pelem(BlkLoc(st.nodes[rb - 1]));
            if (ae == nullptr || ae->pcode != PC_Assign_OnMatch)
                syserr("logic error in internal_match");
            word from = st.curs[rb - 1], to = st.curs[i];
            Tended<2> a;
            pattern_variable(a, ae->parameter, ev58);
            a[1] = t[1];
            a[1].vword.sptr += from;
            a[1].dword = word(to - from);
            store_text(&a[0], &a[1], Monitored);
        }
        ts = get_curtstate();
        MakeInt(word(*stop) + 1, &ts->k_pos);
    }
    return 1;

aborted:
    code = PC_Abort;
    goto nomatch;
ended:
    code = PC_Retry;
nomatch:
    *start = 0;
    *stop = 0;
    MakeInt(c, &ts->k_pos);
    if constexpr (Monitored)
        ev_int(event_wanted(E_MatchFail), E_MatchFail, code);
    return 0;
}

int internal_match_0(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                     int *stop, int pos, int anchored)
{
    return internal_match<false>(subject, len, stck_size, pattern, head, start, stop, pos, anchored);
}

int internal_match_1(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                     int *stop, int pos, int anchored)
{
    return internal_match<true>(subject, len, stck_size, pattern, head, start, stop, pos, anchored);
}
