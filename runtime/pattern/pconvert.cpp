/*
 * Conversion of a value to a pattern (routine-table slot 22), and the
 * concatenation of `||` when either operand is a pattern.
 *
 * A cset stands for the pattern that matches one of its members, any
 * other value that converts to a string for the literal string.  The
 * twin `cnv_pattern_1` reports the conversion events for a monitor; the
 * event mask picks which one a program runs.
 */
#include "runtime/builtin.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"

int cnv_pattern(dptr s, dptr d)
{
    return curpstate->rt.cnv_pattern(s, d);
}

/* The one-element pattern of *s (already a cset or a string) into *d: 1,
   or 0 after raising the allocator's pending error. */
static int one_element(dptr s, dptr d, word pcode)
{
    struct b_pattern *pp = make_pattern_element(0, &end_of_pattern, pcode, 1, s);
    if (pp == nullptr) {
        err_msg(0, nullptr);
        return 0;
    }
    make_pattern_desc(pp, d);
    return 1;
}

int cnv_pattern_0(dptr s, dptr d)
{
    if (s->dword == D_Pattern) {
        *d = *s;
        return 1;
    }
    if (s->dword == D_Cset)
        return one_element(s, d, PC_Any_Cset);
    if (!cnv_str(s, s))
        return 0;
    return one_element(s, d, PC_String);
}

int cnv_pattern_1(dptr s, dptr d)
{
    report_event(E_CnvSource, s);
    descrip target;
    make_pattern_desc(&empty_pattern, &target);
    report_event(E_CnvTarget, &target);
    if (s->dword == D_Pattern) {
        report_event(E_CnvSame, s);
        *d = *s;
        return 1;
    }
    word pcode = PC_Any_Cset;
    if (s->dword != D_Cset) {
        if (!cnv_str(s, s)) {
            report_event(E_CnvFail, s);
            return 0;
        }
        pcode = PC_String;
    }
    if (!one_element(s, d, pcode))
        return 0;
    report_event_int(E_PatBuild, pcode);
    report_event(E_CnvDone, d);
    return 1;
}

/*
 * The operands' graphs are copied (y's first) before they are joined, so
 * neither operand changes; the converted operands, the copies and the
 * joined graph are all held tended, since every step may collect.
 */
int pattern_cat(dptr x, dptr y, dptr result)
{
    Tended<4> t;
    t[0] = *x;
    t[1] = *y;
    if (!cnv_pattern(&t[0], &t[0])) {
        err_msg(127, x);
        return RunError;
    }
    if (!cnv_pattern(&t[1], &t[1])) {
        err_msg(127, y);
        return RunError;
    }
    struct b_pelem *cy = copy_pattern(&t[1]);
    if (cy == nullptr) {
        err_msg(0, nullptr);
        return RunError;
    }
    t[3].dword = D_Pelem;
    t[3].vword.bptr = as_block(cy);
    struct b_pelem *cx = copy_pattern(&t[0]);
    if (cx == nullptr) {
        err_msg(0, nullptr);
        return RunError;
    }
    word sx = BlkLoc(t[0])->pattern.stck_size, sy = BlkLoc(t[1])->pattern.stck_size;
    struct b_pelem *head = concat_patterns(cx, as_pelem(BlkLoc(t[3])), sy);
    struct b_pattern *pp = pattern_from_elements(sx + sy, head);
    if (pp == nullptr) {
        err_msg(0, nullptr);
        return RunError;
    }
    make_pattern_desc(pp, result);
    return Succeeded;
}

