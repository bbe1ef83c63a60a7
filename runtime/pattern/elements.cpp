/*
 * The static elements every match shares, the static empty pattern, and
 * the two constructors on which every pattern builder rests.
 *
 * The static blocks live in ordinary data, outside every region, so the
 * collector's marking (which only follows pointers into block regions)
 * leaves them alone and nothing ever moves them: an element may point at
 * `end_of_pattern` without keeping anything alive.
 */
#include "runtime/builtin.h"
#include "runtime/coexpr.h"
#include "runtime/pattern/pattern.h"

#define STATIC_ELEMENT(name, code) \
    struct b_pelem name = {T_Pelem, code, nullptr, 0, 0, {D_Null, {.integr = 0}}}

STATIC_ELEMENT(end_of_pattern, PC_EOP);
STATIC_ELEMENT(abort_element, PC_Abort);
STATIC_ELEMENT(assign_mark_element, PC_Assign_Mark);
STATIC_ELEMENT(fence_cut_element, PC_Fence_Cut);
STATIC_ELEMENT(region_undo_element, PC_R_Undo);
STATIC_ELEMENT(region_reenter_element, PC_R_Reenter);

struct b_pattern empty_pattern = {T_Pattern, 0, 0, as_block(&end_of_pattern)};

/* The instruction position an element records as the place that made it. */
static word creating_position()
{
    struct threadstate *ts = get_curtstate();
    return ts != nullptr && ts->c != nullptr ? word(reinterpret_cast<uintptr_t>(ts->c->ipc)) : 0;
}

static void elem_desc(struct b_pelem *e, descrip &d)
{
    d.dword = D_Pelem;
    d.vword.bptr = as_block(e);
}

struct b_pelem *new_pattern_element(struct b_pelem *succ, word pcode, word index, dptr param)
{
    Tended<2> t;
    t[0] = *param;
    if (succ != nullptr)
        elem_desc(succ, t[1]);
    struct b_pelem *e = alcpatternelem(pcode, creating_position());
    if (e == nullptr)
        return nullptr;
    e->pthen = succ != nullptr ? BlkLoc(t[1]) : nullptr;
    e->index = index;
    e->parameter = t[0];
    return e;
}

struct b_pattern *make_pattern_element(word stck, struct b_pelem *succ, word pcode, word index, dptr param)
{
    Tended<1> t;
    struct b_pelem *e = new_pattern_element(succ, pcode, index, param);
    if (e == nullptr)
        return nullptr;
    elem_desc(e, t[0]);
    return pattern_from_elements(stck, e);
}

struct b_pattern *pattern_from_elements(word stck, struct b_pelem *head)
{
    Tended<1> t;
    elem_desc(head, t[0]);
    struct b_pattern *pp = alcpattern(stck);
    if (pp == nullptr)
        return nullptr;
    pp->pe = BlkLoc(t[0]);
    return pp;
}
