/*
 * The builtin functions that build patterns: the primitives (Any ... Rem),
 * Arb, Arbno, Fence, and the functions that stand for the pattern
 * operators and for unevaluated parts of a pattern expression.
 *
 * Every builder checks and converts all its arguments before it makes an
 * element, so a failing builder leaves no pattern behind, and holds what
 * it has made in tended descriptors: every allocation and every event
 * (which wakes the monitor) may collect.  Patterns are never changed once
 * built: a builder that combines patterns works on copies of their graphs.
 */
#include <cstdint>

#include "runtime/builtin.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"

static int fail_with(int n, dptr v)
{
    err_msg(n, v);
    return A_Resume;
}

/* The allocator left its error pending. */
static int fail_pending()
{
    return fail_with(0, nullptr);
}

static int pattern_result(struct b_pattern *pp, dptr argv)
{
    if (pp == nullptr)
        return fail_pending();
    make_pattern_desc(pp, &argv[0]);
    return A_Continue;
}

static void elem_desc(struct b_pelem *e, descrip &d)
{
    d.dword = D_Pelem;
    d.vword.bptr = as_block(e);
}

static struct b_pelem *desc_elem(const descrip &d)
{
    return as_pelem(BlkLoc(d));
}

/* A one-element pattern reported with its code. */
static int one_element(dptr argv, word stck, word pcode, dptr param)
{
    struct b_pattern *pp = make_pattern_element(stck, &end_of_pattern, pcode, 1, param);
    if (pp == nullptr)
        return fail_pending();
    make_pattern_desc(pp, &argv[0]);
    report_event_int(E_PatBuild, pcode);
    return A_Continue;
}

/*
 * The variant an unevaluated argument selects: the head of a pattern made
 * by pattern_unevalvar or one of the pattern_*call functions.  PV_None for
 * any other pattern.
 */
static PatVariant unevaluated_variant(dptr x)
{
    struct b_pelem *h = pat_head(*x);
    if (h == nullptr)
        return PV_None;
    switch (h->pcode) {
    case PC_String_Call:
    case PC_Bool_Call: return PV_Call;
    case PC_String_Method:
    case PC_Bool_Method: return PV_Method;
    case PC_Unevalvar: return PV_Var;
    default: return PV_None;
    }
}

/*
 * The code and parameter of a primitive of family f from its argument:
 * argv[1] becomes the parameter (an unevaluated head's parameter, or the
 * converted cset or integer).  0, or the error to raise: `not_uneval`
 * (raised without a value) for a pattern that is no unevaluated part,
 * 104 or 102 (raised with the argument) for a failed conversion.
 */
static int primitive_argument(dptr argv, PatFamily f, int not_uneval, word *code)
{
    dptr x = &argv[1];
    if (x->dword == D_Pattern) {
        PatVariant v = unevaluated_variant(x);
        if (v == PV_None)
            return not_uneval;
        *code = family_code(f, v);
        *x = pat_head(*x)->parameter;
        return 0;
    }
    *code = family_code(f, PV_Direct);
    bool cset = f < PF_Len;
    if (cset)
        return cnv_cset(x, x) ? 0 : 104;
    if (!cnv_int(x, x))
        return 102;
    if (x->dword == D_Lrgint) {
        /* Beyond 64 bits: the nearest 64-bit value of the same sign, which
           no subject is long enough to match. */
        MakeInt(BlkLoc(*x)->bignum.sign ? INT64_MIN : INT64_MAX, x);
    }
    if ((f == PF_Pos || f == PF_Tab) && IntVal(*x) <= 0) {
        word n = IntVal(*x);
        *code = family_code(f == PF_Pos ? PF_Rpos : PF_Rtab, PV_Direct);
        MakeInt(n == INT64_MIN ? INT64_MAX : -n, x);
    }
    return 0;
}

static int primitive(dptr argv, PatFamily f)
{
    word code = 0;
    int err = primitive_argument(argv, f, f < PF_Len ? 127 : 128, &code);
    if (err == 127 || err == 128)
        return fail_with(err, nullptr);
    if (err != 0)
        return fail_with(err, &argv[1]);
    return one_element(argv, 0, code, &argv[1]);
}

int ZAny(dptr argv) { return primitive(argv, PF_Any); }
int ZBreak(dptr argv) { return primitive(argv, PF_Break); }
int ZNotAny(dptr argv) { return primitive(argv, PF_NotAny); }
int ZNspan(dptr argv) { return primitive(argv, PF_Nspan); }
int ZSpan(dptr argv) { return primitive(argv, PF_Span); }
int ZLen(dptr argv) { return primitive(argv, PF_Len); }
int ZPos(dptr argv) { return primitive(argv, PF_Pos); }
int ZRpos(dptr argv) { return primitive(argv, PF_Rpos); }
int ZTab(dptr argv) { return primitive(argv, PF_Tab); }
int ZRtab(dptr argv) { return primitive(argv, PF_Rtab); }

int ZBreakx(dptr argv)
{
    word code = 0;
    int err = primitive_argument(argv, PF_Breakx, 128, &code);
    if (err == 128)
        return fail_with(err, nullptr);
    if (err != 0)
        return fail_with(err, &argv[1]);
    Tended<1> t;
    struct b_pelem *b = new_pattern_element(nullptr, code, 3, &argv[1]);
    if (b == nullptr)
        return fail_pending();
    elem_desc(b, t[0]);
    report_event_int(E_PatBuild, code);
    return pattern_result(make_breakx(desc_elem(t[0])), argv);
}

int ZAbort(dptr argv) { return one_element(argv, 0, PC_Abort, &nulldesc); }
int ZBal(dptr argv) { return one_element(argv, 1, PC_Bal, &nulldesc); }
int ZFail(dptr argv) { return one_element(argv, 0, PC_Fail, &nulldesc); }
int ZRem(dptr argv) { return one_element(argv, 0, PC_Rem, &nulldesc); }
int ZSucceed(dptr argv) { return one_element(argv, 1, PC_Succeed, &nulldesc); }

int ZArb(dptr argv)
{
    Tended<2> t;
    struct b_pelem *y = new_pattern_element(&end_of_pattern, PC_Arb_Extend, 1, &nulldesc);
    if (y == nullptr)
        return fail_pending();
    elem_desc(y, t[0]);
    report_event_int(E_PatBuild, PC_Arb_Extend);
    struct b_pelem *x = new_pattern_element(&end_of_pattern, PC_Arb, 2, &t[0]);
    if (x == nullptr)
        return fail_pending();
    elem_desc(x, t[1]);
    report_event_int(E_PatBuild, PC_Arb);
    return pattern_result(pattern_from_elements(1, desc_elem(t[1])), argv);
}

/*
 * E -> P -> C: the region that Fence(p), the assignments and the general
 * Arbno put around a copied graph P.  E and C exist already (index 0);
 * this only links and numbers them, so it allocates nothing.
 */
static void region_wrap(struct b_pelem *p, struct b_pelem *e, struct b_pelem *c)
{
    if (p == &end_of_pattern) {
        e->pthen = as_block(c);
        e->index = 2;
        c->index = 1;
        return;
    }
    e->pthen = as_block(p);
    set_successor(p, c);
    e->index = p->index + 2;
    c->index = p->index + 1;
}

/* Convert argv[i] to a pattern in place: 0, or raise 127 with it. */
static bool pattern_arg(dptr argv, int i)
{
    if (cnv_pattern(&argv[i], &argv[i]))
        return true;
    err_msg(127, &argv[i]);
    return false;
}

static word stack_need(const descrip &p)
{
    return BlkLoc(p)->pattern.stck_size;
}

/*
 * A copy of argv[i]'s graph wrapped in a region closed by an element of
 * code `close` with parameter *param: the pattern of stack need
 * argv[i]'s + extra, reported with `event` (0: none) once both elements
 * exist.
 */
static int wrapped(dptr argv, int i, word close, dptr param, word extra, word event)
{
    Tended<4> t;
    t[3] = *param;
    struct b_pelem *p = copy_pattern(&argv[i]);
    if (p == nullptr)
        return fail_pending();
    elem_desc(p, t[0]);
    struct b_pelem *e = nullptr, *c = nullptr;
    if (close == PC_Fence_End) {
        if ((c = new_pattern_element(&end_of_pattern, close, 0, &t[3])) == nullptr)
            return fail_pending();
        elem_desc(c, t[2]);
        if ((e = new_pattern_element(&end_of_pattern, PC_R_Enter, 0, &nulldesc)) == nullptr)
            return fail_pending();
        elem_desc(e, t[1]);
    } else {
        if ((e = new_pattern_element(&end_of_pattern, PC_R_Enter, 0, &nulldesc)) == nullptr)
            return fail_pending();
        elem_desc(e, t[1]);
        if ((c = new_pattern_element(&end_of_pattern, close, 0, &t[3])) == nullptr)
            return fail_pending();
        elem_desc(c, t[2]);
    }
    if (event != 0)
        report_event_int(E_PatBuild, event);
    region_wrap(desc_elem(t[0]), desc_elem(t[1]), desc_elem(t[2]));
    return pattern_result(pattern_from_elements(stack_need(argv[i]) + extra, desc_elem(t[1])), argv);
}

int ZFence(dptr argv)
{
    if (argv[1].dword == D_Null)
        return one_element(argv, 1, PC_Fence, &nulldesc);
    if (!pattern_arg(argv, 1))
        return A_Resume;
    return wrapped(argv, 1, PC_Fence_End, &nulldesc, 1, 0);
}

int Zpattern_assign_immediate(dptr argv)
{
    if (!pattern_arg(argv, 1))
        return A_Resume;
    return wrapped(argv, 1, PC_Assign_Imm, &argv[2], 3, PC_Assign_Imm);
}

int Zpattern_assign_onmatch(dptr argv)
{
    if (!pattern_arg(argv, 1))
        return A_Resume;
    return wrapped(argv, 1, PC_Assign_OnMatch, &argv[2], 3, PC_Assign_OnMatch);
}

int Zpattern_setcur(dptr argv) { return one_element(argv, 0, PC_Setcur, &argv[1]); }
int Zpattern_unevalvar(dptr argv) { return one_element(argv, 3, PC_Unevalvar, &argv[1]); }

static int unevaluated_call(dptr argv, word pcode)
{
    if (argv[1].dword != D_List)
        return fail_with(108, &argv[1]);
    return one_element(argv, 0, pcode, &argv[1]);
}

int Zpattern_stringfunccall(dptr argv) { return unevaluated_call(argv, PC_String_Call); }
int Zpattern_stringmethodcall(dptr argv) { return unevaluated_call(argv, PC_String_Method); }
int Zpattern_boolfunccall(dptr argv) { return unevaluated_call(argv, PC_Bool_Call); }
int Zpattern_boolmethodcall(dptr argv) { return unevaluated_call(argv, PC_Bool_Method); }

/* Both operands converted (the first failure raises 127) and copied, p1
   first; the copies into t[0] and t[1]. */
static bool two_copies(dptr argv, Tended<2> &t)
{
    if (!pattern_arg(argv, 1) || !pattern_arg(argv, 2))
        return false;
    struct b_pelem *c = copy_pattern(&argv[1]);
    if (c == nullptr) {
        fail_pending();
        return false;
    }
    elem_desc(c, t[0]);
    if ((c = copy_pattern(&argv[2])) == nullptr) {
        fail_pending();
        return false;
    }
    elem_desc(c, t[1]);
    return true;
}

int Zpattern_concat(dptr argv)
{
    Tended<2> t;
    if (!two_copies(argv, t))
        return A_Resume;
    word s1 = stack_need(argv[1]), s2 = stack_need(argv[2]);
    struct b_pelem *h = concat_patterns(desc_elem(t[0]), desc_elem(t[1]), s2);
    return pattern_result(pattern_from_elements(s1 + s2, h), argv);
}

int Zpattern_alternate(dptr argv)
{
    Tended<2> t;
    if (!two_copies(argv, t))
        return A_Resume;
    word s1 = stack_need(argv[1]), s2 = stack_need(argv[2]);
    struct b_pelem *h = alternate_patterns(desc_elem(t[0]), desc_elem(t[1]));
    if (h == nullptr)
        return fail_pending();
    return pattern_result(pattern_from_elements(s1 > s2 ? s1 : s2, h), argv);
}

/* A single element that moves the cursor whenever it succeeds, so that
   the simple Arbno loop cannot spin without progress. */
static bool always_advances(const descrip &p)
{
    struct b_pelem *h = pat_head(p);
    if (stack_need(p) != 0 || h == nullptr || h == &end_of_pattern || h->index != 1)
        return false;
    switch (h->pcode) {
    case PC_String:
        return Qual(h->parameter) && StrLen(h->parameter) > 0;
    default:
        break;
    }
    if (h->pcode == PC_Len_Int)
        return h->parameter.dword == D_Integer && IntVal(h->parameter) >= 1;
    /* Any, NotAny and Span with any argument but a method call. */
    const PcodeInfo *info = pcode_info(h->pcode);
    return info != nullptr && (info->family == PF_Any || info->family == PF_NotAny || info->family == PF_Span) &&
           info->variant != PV_Method;
}

int ZArbno(dptr argv)
{
    dptr x = &argv[1];
    bool literal = Qual(*x) || x->dword == D_Cset;
    bool simple = literal && !(Qual(*x) && StrLen(*x) == 0);
    if (!pattern_arg(argv, 1))
        return A_Resume;
    if (!literal)
        simple = always_advances(*x);
    Tended<4> t;
    struct b_pelem *p = literal ? pat_head(*x) : copy_pattern(x);
    if (p == nullptr)
        return fail_pending();
    elem_desc(p, t[0]);
    if (simple) {
        struct b_pelem *s = make_arbno(desc_elem(t[0]));
        if (s == nullptr)
            return fail_pending();
        elem_desc(s, t[1]);
        report_event_int(E_PatBuild, PC_Arbno_Simple);
        return pattern_result(pattern_from_elements(literal ? 0 : 1, desc_elem(t[1])), argv);
    }
    word k = stack_need(*x);
    struct b_pelem *e = new_pattern_element(&end_of_pattern, PC_R_Enter, 0, &nulldesc);
    if (e == nullptr)
        return fail_pending();
    elem_desc(e, t[1]);
    struct b_pelem *xe = new_pattern_element(&end_of_pattern, PC_Arbno_X, 0, &t[1]);
    if (xe == nullptr)
        return fail_pending();
    elem_desc(xe, t[2]);
    report_event_int(E_PatBuild, PC_Arbno_X);
    descrip again;
    MakeInt(k + 3, &again);
    struct b_pelem *y = new_pattern_element(desc_elem(t[2]), PC_Arbno_Again, 0, &again);
    if (y == nullptr)
        return fail_pending();
    elem_desc(y, t[3]);
    report_event_int(E_PatBuild, PC_Arbno_Again);
    e = desc_elem(t[1]);
    region_wrap(desc_elem(t[0]), e, desc_elem(t[3]));
    xe = desc_elem(t[2]);
    set_alt(xe, e);
    xe->index = e->index + 1;
    return pattern_result(pattern_from_elements(k, xe), argv);
}
