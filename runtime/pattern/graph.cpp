/*
 * Operations on element graphs: finding every element, copying a graph,
 * redirecting its open ends, concatenation, alternation, and the fixed
 * shapes of Breakx and the simple Arbno.
 *
 * The walks keep a stack of their own instead of recursing along the
 * chain: a pattern built by doubling reaches a hundred thousand elements
 * in a few steps, and one native frame per element would overflow the
 * stack.  The index arrays hold raw element pointers, so nothing here
 * allocates in a region while one is in use: `copy_pattern` takes the room
 * for all its copies in one allocation before it fills its arrays.
 */
#include <vector>

#include "common/alloc.h"
#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"

PatIndexArray::PatIndexArray(word n)
{
    a = static_cast<struct b_pelem **>(alloc(size_t(n) * sizeof(struct b_pelem *)));
}

PatIndexArray::~PatIndexArray()
{
    free(a);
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

/*
 * Depth first along successors; the alternative of a branching element
 * waits on the stack until the successor's walk has ended, which is the
 * order of the plain recursive walk.  An element already recorded ends a
 * path, so the loops of Arbno end; an index outside 1..N (a malformed
 * graph) is not recorded either.
 */
void collect_pattern_elements(struct b_pelem *e, struct b_pelem **array)
{
    if (e == nullptr || e == &end_of_pattern)
        return;
    word n = e->index;
    std::vector<struct b_pelem *> pending;
    struct b_pelem *p = e;
    for (;;) {
        while (p != nullptr && p != &end_of_pattern && p->index >= 1 && p->index <= n && array[p->index] == nullptr) {
            array[p->index] = p;
            if (is_branching(p->pcode))
                pending.push_back(pat_alt(p));
            p = pat_succ(p);
        }
        if (pending.empty())
            return;
        p = pending.back();
        pending.pop_back();
    }
}

struct b_pelem *copy_pattern_element(struct b_pelem *e)
{
    Tended<1> t;
    elem_desc(e, t[0]);
    struct b_pelem *c = alcpatternelem(e->pcode, e->extra);
    if (c == nullptr)
        return nullptr;
    e = desc_elem(t[0]);
    c->pthen = e->pthen;
    c->index = e->index;
    c->parameter = e->parameter;
    return c;
}

/*
 * The copies are taken in one allocation, so that at most one collection
 * comes before them and none while the index arrays hold raw pointers.
 * A monitor that asks for allocation events hears of each element first,
 * while only the (tended) pattern is held.
 */
struct b_pelem *copy_pattern(dptr pat)
{
    struct b_pelem *head = pat_head(*pat);
    if (head == nullptr)
        fatalerr(162, nullptr);
    if (head == &end_of_pattern)
        return head;
    word n = head->index;
    if (curpstate->rt.alcpatternelem != alcpatternelem_0)
        for (word k = 0; k < n; k++)
            report_event_int(E_Pelem, word(sizeof(struct b_pelem)));
    struct b_pelem *room = alcpatternelems(n);
    if (room == nullptr)
        return nullptr;
    head = pat_head(*pat);
    PatIndexArray src(n + 1), cp(n + 1);
    collect_pattern_elements(head, src.a);
    for (word k = 1; k <= n; k++) {
        struct b_pelem *s = src[k], *c = &room[k - 1];
        if (s == nullptr)
            syserr("copy_pattern: malformed pattern");
        c->pcode = s->pcode;
        c->extra = s->extra;
        c->pthen = s->pthen;
        c->index = s->index;
        c->parameter = s->parameter;
        cp[k] = c;
    }
    for (word k = 1; k <= n; k++) {
        struct b_pelem *c = cp[k];
        struct b_pelem *s = pat_succ(c);
        if (s != nullptr && s != &end_of_pattern)
            c->pthen = as_block(cp[s->index]);
        if (is_branching(c->pcode) && pat_alt(c) != &end_of_pattern)
            set_alt(c, cp[pat_alt(c)->index]);
    }
    return cp[n];
}

void set_successor(struct b_pelem *head, struct b_pelem *s)
{
    if (head == nullptr)
        syserr("set_successor NULL pattern error");
    if (head == &end_of_pattern)
        syserr("set_successor logic error");
    word n = head->index;
    PatIndexArray a(n + 1);
    collect_pattern_elements(head, a.a);
    for (word k = 1; k <= n; k++) {
        struct b_pelem *e = a[k];
        if (e == nullptr)
            continue;
        if (e->pthen == as_block(&end_of_pattern))
            e->pthen = as_block(s);
        if (is_branching(e->pcode) && pat_alt(e) == &end_of_pattern)
            set_alt(e, s);
    }
}

/* Event 50 may wake the monitor, which may collect: both heads are held
   tended across the report. */
static void report_combine(word value, struct b_pelem *&l, struct b_pelem *&r)
{
    if (!event_wanted(E_PatBuild))
        return;
    Tended<2> t;
    elem_desc(l, t[0]);
    elem_desc(r, t[1]);
    report_event_int(E_PatBuild, value);
    l = desc_elem(t[0]);
    r = desc_elem(t[1]);
}

struct b_pelem *concat_patterns(struct b_pelem *l, struct b_pelem *r, word increment)
{
    report_combine(PatEvConcat, l, r);
    if (l == &end_of_pattern)
        return r;
    if (r == &end_of_pattern)
        return l;
    word n1 = l->index, n2 = r->index;
    PatIndexArray a(n1 + 1);
    collect_pattern_elements(l, a.a);
    for (word k = 1; k <= n1; k++) {
        struct b_pelem *e = a[k];
        if (e == nullptr)
            continue;
        e->index += n2;
        if (e->pcode == PC_Arbno_Again)
            e->parameter.vword.integr += increment;
        if (e->pthen == as_block(&end_of_pattern))
            e->pthen = as_block(r);
        if (is_branching(e->pcode) && pat_alt(e) == &end_of_pattern)
            set_alt(e, r);
    }
    return l;
}

struct b_pelem *alternate_patterns(struct b_pelem *l, struct b_pelem *r)
{
    report_combine(PC_Alternate, l, r);
    word n2 = r == &end_of_pattern ? 0 : r->index;
    word index = n2 + 1;
    if (l != &end_of_pattern) {
        word n1 = l->index;
        PatIndexArray a(n1 + 1);
        collect_pattern_elements(l, a.a);
        for (word k = 1; k <= n1; k++)
            if (a[k] != nullptr)
                a[k]->index += n2;
        index = l->index + 1;
    }
    descrip alt;
    elem_desc(r, alt);
    return new_pattern_element(l, PC_Alternate, index, &alt);
}

struct b_pattern *make_breakx(struct b_pelem *b)
{
    Tended<2> t;
    elem_desc(b, t[0]);
    struct b_pelem *x = new_pattern_element(b, PC_Breakx_Skip, 2, &nulldesc);
    if (x == nullptr)
        return nullptr;
    elem_desc(x, t[1]);
    struct b_pelem *a = new_pattern_element(&end_of_pattern, PC_Alternate, 1, &t[1]);
    if (a == nullptr)
        return nullptr;
    b = desc_elem(t[0]);
    b->pthen = as_block(a);
    return pattern_from_elements(2, b);
}

struct b_pelem *make_arbno(struct b_pelem *p)
{
    Tended<2> t;
    elem_desc(p, t[0]);
    struct b_pelem *s = new_pattern_element(&end_of_pattern, PC_Arbno_Simple, p->index + 1, &t[0]);
    if (s == nullptr)
        return nullptr;
    elem_desc(s, t[1]);
    report_event_int(E_PatBuild, PC_Arbno_Simple);
    s = desc_elem(t[1]);
    set_successor(pat_alt(s), s);
    return s;
}
