/*
 * Element graphs of built patterns: the numbering and open-end invariants
 * that copying and concatenation rely on, operands left as they were by
 * every combination, and the renumbering of concatenation and alternation.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/pattern/pattern.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// Builds patterns through the builtins and the lower-level element routines, then walks the linked
// elements to check their numbering and links. call and cat make the patterns; reachable gathers
// the elements, and both expect_invariants and shape work from its list. Shapes taken before and
// after a combination show whether an operand was altered. Tests that call concat_patterns or
// set_successor work on elements from copy_pattern, since those routines relink what they are
// given.
class Pattern : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

using Builder = int (*)(dptr);

// Slot 0 of argv receives the result and the arguments start at slot 1; one left out is passed as
// the null descriptor.
descrip call(Builder f, descrip a = nulldesc, descrip b = nulldesc)
{
    descrip argv[3] = {nulldesc, a, b};
    EXPECT_EQ(f(argv), A_Continue);
    return argv[0];
}

descrip cat(descrip a, descrip b)
{
    descrip r;
    EXPECT_EQ(pattern_cat(&a, &b, &r), Succeeded);
    return r;
}

/* Every element reachable by any link, found without the code under test. */
std::vector<b_pelem *> reachable(b_pelem *head)
{
    std::vector<b_pelem *> out, todo{head};
    std::set<b_pelem *> seen;
    // Loops are normal here, as an Arbno body can link back to its head, so the seen set is what
    // ends the walk.
    while (!todo.empty()) {
        b_pelem *e = todo.back();
        todo.pop_back();
        // end_of_pattern is a shared marker and not part of the count; a null link is dropped here
        // and reported by expect_invariants.
        if (e == nullptr || e == &end_of_pattern || !seen.insert(e).second)
            continue;
        out.push_back(e);
        todo.push_back(pat_succ(e));
        if (is_branching(e->pcode))
            todo.push_back(pat_alt(e));
    }
    return out;
}

/* Indexes 1..N once each, the head carries N, and every link leads into
   the graph or to end_of_pattern (never null). */
void expect_invariants(const descrip &p, const char *what)
{
    b_pelem *head = pat_head(p);
    ASSERT_NE(head, nullptr) << what;
    std::vector<b_pelem *> all = reachable(head);
    std::set<b_pelem *> in(all.begin(), all.end());
    EXPECT_EQ(head->index, word(all.size())) << what;
    std::set<word> idx;
    for (b_pelem *e : all) {
        EXPECT_TRUE(e->index >= 1 && e->index <= word(all.size())) << what << " index " << e->index;
        // N distinct indexes within 1 to N must use each number once, so no separate test for gaps
        // is needed.
        EXPECT_TRUE(idx.insert(e->index).second) << what << " index " << e->index << " twice";
        b_pelem *s = pat_succ(e);
        EXPECT_TRUE(s == &end_of_pattern || in.count(s)) << what << " successor of " << e->index;
        if (is_branching(e->pcode)) {
            b_pelem *a = pat_alt(e);
            EXPECT_TRUE(a == &end_of_pattern || in.count(a)) << what << " alternative of " << e->index;
        }
    }
}

/* The graph as (index -> pcode, successor index, alternative index,
   parameter word), for comparing before and after. */
using Shape = std::map<word, std::tuple<word, word, word, uword, word>>;
Shape shape(const descrip &p)
{
    Shape s;
    // Links are recorded as indexes and not as addresses; null becomes -1, which no valid element
    // index can equal.
    auto ix = [](b_pelem *e) { return e == nullptr ? -1 : e->index; };
    for (b_pelem *e : reachable(pat_head(p)))
        s[e->index] = {e->pcode, ix(pat_succ(e)), is_branching(e->pcode) ? ix(pat_alt(e)) : -1,
                       e->parameter.dword, e->parameter.vword.integr};
    return s;
}

TEST_F(Pattern, BuiltGraphsKeepTheInvariants)
{
    descrip ab = S("ab"), v = S("v");
    descrip len2 = call(ZLen, I(2));
    // The checks after the loop use positions 3, 7 and 10 of this list, so a new case belongs at
    // the end.
    struct { const char *what; descrip p; } cases[] = {
        {"Len(2)", len2},
        {"Arb()", call(ZArb)},
        {"Breakx", call(ZBreakx, S(","))},
        {"Arbno(\"ab\")", call(ZArbno, ab)},
        {"Arbno(Len(2))", call(ZArbno, len2)},
        {"Arbno(\"\")", call(ZArbno, S(""))},
        {"Arbno(Len(2) || \"x\")", call(ZArbno, cat(len2, S("x")))},
        {"Fence(Len(2))", call(ZFence, len2)},
        {"Fence(\"\")", call(ZFence, S(""))},
        {"assign", call(Zpattern_assign_onmatch, cat(len2, ab), v)},
        {"alternate", call(Zpattern_alternate, call(ZArb), call(ZBreakx, S(",")))},
        {"concat", call(Zpattern_concat, call(ZArbno, len2), call(ZArb))},
        {"|| chain", cat(cat(call(ZArbno, S("")), call(ZBreakx, S(","))), call(Zpattern_alternate, ab, len2))},
    };
    for (auto &c : cases)
        expect_invariants(c.p, c.what);
    EXPECT_EQ(pat_head(cases[7].p)->index, 3);   /* R_Enter, Fence_End, Len */
    EXPECT_EQ(pat_head(cases[3].p)->index, 2);   /* Arbno_Simple and its String */
    EXPECT_EQ(BlkLoc(cases[7].p)->pattern.stck_size, 1);
    EXPECT_EQ(BlkLoc(cases[10].p)->pattern.stck_size, 2);
}

TEST_F(Pattern, CombiningLeavesTheOperandsAsTheyWere)
{
    descrip l = call(ZArbno, cat(call(ZLen, I(2)), S("x")));
    descrip r = call(ZBreakx, S(","));
    Shape sl = shape(l), sr = shape(r);
    // Both operands go through four combinations in a row, on either side, so damage done by one
    // would still show in the final comparison.
    descrip results[] = {cat(l, r), call(Zpattern_concat, l, r), call(Zpattern_alternate, l, r), cat(r, l)};
    for (const descrip &x : results)
        expect_invariants(x, "combination");
    EXPECT_EQ(shape(l), sl);
    EXPECT_EQ(shape(r), sr);
}

TEST_F(Pattern, ConcatenationRenumbersTheLeftGraph)
{
    descrip l = call(ZArb), r = call(ZBreakx, S(","));
    b_pelem *lc = copy_pattern(&l), *rc = copy_pattern(&r);
    b_pelem *h = concat_patterns(lc, rc, 0);
    EXPECT_EQ(h, lc);
    // Arb has two elements and Breakx three. The left indexes rise by the three on the right, so
    // the head goes from 2 to 5 and its alternative from 1 to 4, while rc keeps 3.
    EXPECT_EQ(h->index, 5);
    EXPECT_EQ(h->pcode, PC_Arb);
    EXPECT_EQ(pat_alt(h)->index, 4);
    EXPECT_EQ(pat_succ(h), rc);
    EXPECT_EQ(pat_succ(pat_alt(h)), rc);
    EXPECT_EQ(rc->index, 3);
    /* The empty graph on either side changes nothing. */
    EXPECT_EQ(concat_patterns(&end_of_pattern, rc, 0), rc);
    EXPECT_EQ(concat_patterns(rc, &end_of_pattern, 0), rc);
    EXPECT_EQ(rc->index, 3);
}

TEST_F(Pattern, AlternationWithAnEmptyLeftOperand)
{
    descrip r = call(ZBreakx, S(","));
    b_pelem *rc = copy_pattern(&r);
    b_pelem *a = alternate_patterns(&end_of_pattern, rc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pcode, PC_Alternate);
    EXPECT_EQ(a->index, 4);
    // The left operand hangs on the successor link, so an empty one leads straight to the end of
    // the pattern.
    EXPECT_EQ(pat_succ(a), &end_of_pattern);
    EXPECT_EQ(pat_alt(a), rc);
    /* A copy keeps an alternative that is end_of_pattern as it is. */
    b_pelem *b = alternate_patterns(rc, &end_of_pattern);
    descrip p;
    make_pattern_desc(pattern_from_elements(0, b), &p);
    b_pelem *c = copy_pattern(&p);
    EXPECT_NE(c, b);
    EXPECT_EQ(pat_alt(c), &end_of_pattern);
    EXPECT_EQ(c->index, 4);
}

TEST_F(Pattern, SetSuccessorOverASimpleArbnoLoopEnds)
{
    descrip p = call(ZArbno, S("ab"));
    b_pelem *s = copy_pattern(&p);
    b_pelem *str = pat_alt(s);
    ASSERT_EQ(pat_succ(str), s);    /* the loop back */
    b_pelem *x = new_pattern_element(&end_of_pattern, PC_Rem, 3, &nulldesc);
    // s holds the open end; str leads back to s and must stay as it is, or the repetition would be
    // cut.
    set_successor(s, x);
    EXPECT_EQ(pat_succ(s), x);      /* the one open end, rewritten once */
    EXPECT_EQ(pat_succ(str), s);
    EXPECT_EQ(pat_alt(s), str);
}

TEST_F(Pattern, TheCodeTableNamesEachFamilyCodeOnce)
{
    std::set<int> codes;
    for (const PcodeInfo &p : pcode_table)
        EXPECT_TRUE(codes.insert(p.code).second) << p.code;
    for (int f = 0; f < NumPatFamilies; f++)
        for (PatVariant v : {PV_Var, PV_Direct, PV_Call, PV_Method}) {
            // family_code and pcode_info must undo each other: the code built from a family and a
            // variant has to lead back to that same pair.
            const PcodeInfo *p = pcode_info(family_code(PatFamily(f), v));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->family, f);
            EXPECT_EQ(p->variant, v);
        }
    // Codes with no entry give null and not a neighbouring row.
    EXPECT_EQ(pcode_info(0), nullptr);
    EXPECT_EQ(pcode_info(241), nullptr);
}

} // namespace
