/*
 * Lifetime and resumption analysis: for every node, until which node its
 * result and its intermediate values must stay alive.  When a generator to
 * the right of an operand can be resumed, the operation runs again with the
 * same left operands, so their values must outlive that generator; these
 * marks let the code generator reuse temporaries as early as that allows.
 */
#include <cstring>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/options.h"
#include "translator/lexer.h"

namespace qc {

namespace {

// Walks a syntax tree backwards against execution order, so that what can resume a node is known
// before the node is visited. The call visit(n, c, res, gen) receives in c the node that may
// resume n, null when nothing does. It hands back in res the node that resumes whatever ran before
// n, and in gen whether n may yield further results. Each res becomes the c of the next operand to
// the left, and operands() does this chaining for the operation kinds. The visit counter and the
// stack of open loops are shared by the whole recursion, and a node's lt_successor must be set
// before its visit.
int visit_counter = 0;

// One open loop, kept in the stack frame of the visit that handles it. A break reads the loop's
// own continuation and successor from here, and adds to gen when its expression can generate.
struct lt_loop {
    tree_node *cont;
    int gen;
    tree_node *successor;
    int in_control;
    lt_loop *prev;
};
lt_loop *lt_loops;

void visit(tree_node *n, tree_node *c, tree_node **res, int *gen);

// Upper bound on results when two operations run in sequence: 2 and 3 give 6, while -2, the
// unbounded mark, wins over any other value, even 0.
int mul_results(int a, int b)
{
    if (a == -2 || b == -2)
        return -2;
    return a * b;
}

// Marks count operands starting at kid first, from right to left. Say c is X and the middle of
// three operands generates: the last two get successor n and lt_later 0, the first gets successor
// X and lt_later 1, because the operation may rerun with it.
void operands(tree_node *n, int fewest, int most, int resumable, int first, int count, tree_node *c,
              tree_node **res, int *gen)
{
    bool generator = most > 1 || most == -2;
    // An operation that can be resumed keeps its intermediate values until its resumer; otherwise
    // they are finished with at n itself.
    n->lt_frame = (c != nullptr && (generator || resumable)) ? c : n;
    tree_node *cont = c;
    // With no outside resumer, an operation that may fail resumes its own operands, so n stands
    // in. If it cannot fail either, cont stays null and lt_later stays 0.
    if (c == nullptr && fewest == 0)
        cont = n;
    bool track = !(c == nullptr && fewest != 0);
    tree_node *succ = n;
    int later = 0, any = 0;
    for (int i = first + count - 1; i >= first; i--) {
        tree_node *op = kid(n, i);
        op->lt_successor = succ;
        op->lt_later = later;
        tree_node *r;
        int g;
        visit(op, cont, &r, &g);
        cont = r;
        if (g) {
            any = 1;
            if (track)
                later = 1;
            if (c != nullptr)
                succ = c;
        }
    }
    *res = cont;
    *gen = any | (generator ? 1 : 0);
}

// Result bounds of an operation, with a negative minimum read as 0. Without an operation record
// the answer is the bounds 0 to 1, not resumable, so failure is still allowed for.
void op_facts(const op_impl *op, int *fewest, int *most, int *resumable)
{
    if (op == nullptr) {
        *fewest = 0;
        *most = 1;
        *resumable = 0;
        return;
    }
    *fewest = op->min_result < 0 ? 0 : op->min_result;
    *most = op->max_result;
    *resumable = op->resumable;
}

const char *op_leaf_text(tree_node *leaf) { return optab[leaf->slots[0].i].t_word; }

void visit(tree_node *n, tree_node *c, tree_node **res, int *gen)
{
    // Counting down during a backward walk makes the numbers rise in execution order: a parent is
    // numbered above its operands, and a right operand above a left one.
    n->lt_visit = --visit_counter;
    *res = c;
    *gen = 0;
    switch (n->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Id:
    case N_Empty: return;
    case N_Activat: operands(n, 0, 1, 0, 1, 2, c, res, gen); return;
    case N_Apply: operands(n, 0, -2, 1, 0, 2, c, res, gen); return;
    case N_Invok: operands(n, 0, -2, 1, 1, n_of(n) + 1, c, res, gen); return;
    case N_InvOp: {
        int f, m, r;
        op_facts(static_cast<op_impl *>(n->slots[1].p), &f, &m, &r);
        operands(n, f, m, r, 2, n_of(n), c, res, gen);
        return;
    }
    // Bit 2 of result_flags lowers the minimum to 0 results; bit 4 makes the call both unbounded
    // and resumable.
    case N_InvProc: {
        auto *p = static_cast<proc_sym *>(n->slots[1].p);
        int susp = (p->result_flags & 4) != 0;
        operands(n, (p->result_flags & 2) ? 0 : 1, susp ? -2 : 1, susp, 2, n_of(n), c, res, gen);
        return;
    }
    // One result at most, yet passed as resumable, so lt_frame reaches to c whenever there is one.
    case N_InvRec: operands(n, flag_error_conversion ? 0 : 1, 1, 1, 2, n_of(n), c, res, gen); return;
    case N_Augop: {
        int f1, m1, r1, f2, m2, r2;
        op_facts(static_cast<op_impl *>(n->slots[0].p), &f1, &m1, &r1);
        op_facts(static_cast<op_impl *>(n->slots[1].p), &f2, &m2, &r2);
        // The minimum is a product too: if either operation can give no result, f1 * f2 is 0 and
        // the pair counts as able to fail.
        operands(n, f1 * f2, mul_results(m1, m2), r1 | r2, 2, 2, c, res, gen);
        return;
    }
    case N_SmplAug: {
        int f, m, r;
        op_facts(static_cast<op_impl *>(n->slots[1].p), &f, &m, &r);
        operands(n, f, m, r, 2, 2, c, res, gen);
        return;
    }
    case N_Sect: {
        // The second operation is optional; 1, 1 and 0 are neutral in the products and the or
        // below, leaving the first one's facts unchanged.
        int f1, m1, r1, f2 = 1, m2 = 1, r2 = 0;
        op_facts(static_cast<op_impl *>(n->slots[0].p), &f1, &m1, &r1);
        if (n->slots[1].p != nullptr)
            op_facts(static_cast<op_impl *>(n->slots[1].p), &f2, &m2, &r2);
        operands(n, f1 * f2, mul_results(m1, m2), r1 | r2, 2, 3, c, res, gen);
        return;
    }
    case N_Scan: {
        // The augmented form ends in an assignment, so it is marked like an ordinary operation
        // with the assignment's facts.
        if (std::strcmp(op_leaf_text(kid(n, 0)), "?:=") == 0) {
            int f, m, r;
            op_facts(optab_binary[asgn_loc], &f, &m, &r);
            operands(n, f, m, r, 1, 2, c, res, gen);
            return;
        }
        n->lt_frame = c != nullptr ? c : n;
        tree_node *body = kid(n, 2), *subj = kid(n, 1);
        tree_node *r1, *r2;
        int g1, g2;
        body->lt_successor = n->lt_successor;
        // The body runs after the subject, so it goes first here and its resumer r1 becomes the
        // subject's continuation.
        visit(body, c, &r1, &g1);
        subj->lt_successor = n;
        visit(subj, r1, &r2, &g2);
        *res = r2;
        *gen = g1 | g2;
        return;
    }
    case N_Alt: {
        tree_node *r1, *r2;
        int g;
        kid(n, 0)->lt_successor = n->lt_successor;
        kid(n, 1)->lt_successor = n->lt_successor;
        // Both alternatives face the same resumer. What lies to the left is resumed only once the
        // second alternative is exhausted, so r2 is reported and r1 dropped.
        visit(kid(n, 1), c, &r2, &g);
        visit(kid(n, 0), c, &r1, &g);
        *res = r2;
        *gen = 1;
        return;
    }
    case N_Bar: {
        n->lt_frame = c != nullptr ? c : n;
        int g;
        kid(n, 0)->lt_successor = n->lt_successor;
        visit(kid(n, 0), c, res, &g);
        *gen = 1;
        return;
    }
    case N_Limit: {
        n->lt_frame = c != nullptr ? c : n;
        tree_node *e = kid(n, 0), *lim = kid(n, 1);
        tree_node *r1, *r2;
        int g1, g2;
        e->lt_successor = n->lt_successor;
        visit(e, c, &r1, &g1);
        lim->lt_successor = n;
        // The limit is evaluated before the expression it bounds. Even if that expression resumes
        // nothing, the limitation itself can fail, so n stands in for a null r1.
        visit(lim, r1 != nullptr ? r1 : n, &r2, &g2);
        *res = r2;
        *gen = g1 | g2;
        return;
    }
    case N_Slist: {
        // A chain of sequences as long as the procedure: walked, not
        // recursed, in the order the recursion would take (the last
        // statement first, then each first statement back to the front).
        std::vector<tree_node *> chain{n};
        tree_node *succ = n->lt_successor;
        while (kid(chain.back(), 1)->type == N_Slist) {
            tree_node *rest = kid(chain.back(), 1);
            rest->lt_successor = succ;
            rest->lt_visit = --visit_counter;
            chain.push_back(rest);
        }
        tree_node *last = kid(chain.back(), 1);
        last->lt_successor = succ;
        visit(last, c, res, gen);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            tree_node *r;
            int g;
            // Every statement but the last is bounded: its result is discarded and nothing resumes
            // it, so its resumer and gen are dropped too.
            kid(*it, 0)->lt_successor = nullptr;
            visit(kid(*it, 0), nullptr, &r, &g);
        }
        return;
    }
    case N_SmplAsgn: {
        tree_node *r;
        int g;
        kid(n, 3)->lt_successor = n;
        visit(kid(n, 3), c, res, gen);
        kid(n, 2)->lt_successor = n->lt_successor;
        // The target is visited with the value's resumer, but only the value's res and gen are
        // passed on.
        visit(kid(n, 2), *res, &r, &g);
        return;
    }
    case N_Field: {
        kid(n, 0)->lt_successor = n;
        visit(kid(n, 0), c, res, gen);
        return;
    }
    case N_If: {
        tree_node *r1 = nullptr, *r2 = nullptr, *rc;
        int g1, g2 = 0, gc;
        kid(n, 1)->lt_successor = n->lt_successor;
        visit(kid(n, 1), c, &r1, &g1);
        bool has_else = kid(n, 2)->type != N_Empty;
        if (has_else) {
            kid(n, 2)->lt_successor = n->lt_successor;
            visit(kid(n, 2), c, &r2, &g2);
            // Both branches go on to what follows: in a resumable context
            // that is what may resume the operands to the left, so they
            // live until it; only a bounded if is their last resumer.
            if (r1 != nullptr && r2 != nullptr)
                *res = c != nullptr ? c : n;
            else
                *res = r1 != nullptr ? r1 : r2;
        } else {
            *res = r1;
        }
        *gen = g1 | g2;
        // The control expression is bounded: once it succeeds, it is not resumed whatever the
        // branches do.
        kid(n, 0)->lt_successor = nullptr;
        visit(kid(n, 0), nullptr, &rc, &gc);
        // Without an else, failure of the control is failure of the whole if. For a control that
        // may fail over plain operands, rc is the control node, which then resumes what is to the
        // left.
        if (!has_else && *res == nullptr)
            *res = rc;
        return;
    }
    case N_Case: {
        std::vector<tree_node *> clauses;
        for (tree_node *cl = kid(n, 1); cl->type != N_Empty;) {
            if (cl->type == N_Clist) {
                clauses.push_back(kid(cl, 1));
                cl = kid(cl, 0);
            } else {
                clauses.push_back(cl);
                break;
            }
        }
        // In a bounded case this stays null until some body reports a resumer; the case then names
        // itself, since it can fail.
        tree_node *answer = c;
        for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) {
            tree_node *cl = *it, *r;
            int g;
            cl->lt_visit = --visit_counter;
            kid(cl, 1)->lt_successor = n->lt_successor;
            visit(kid(cl, 1), c, &r, &g);
            if (c == nullptr && r != nullptr)
                answer = n;
            *gen |= g;
            // Unlike the selector, a clause's expression can be resumed, by the clause, to try
            // further values for a match.
            kid(cl, 0)->lt_successor = cl;
            visit(kid(cl, 0), cl, &r, &g);
        }
        if (tree_node *d = kid(n, 2)) {
            tree_node *r;
            int g;
            d->lt_successor = n->lt_successor;
            visit(d, c, &r, &g);
            if (c == nullptr && r != nullptr)
                answer = n;
            *gen |= g;
        } else if (c == nullptr) {
            answer = n;
        }
        tree_node *r;
        int g;
        kid(n, 0)->lt_successor = n;
        visit(kid(n, 0), nullptr, &r, &g);
        *res = answer != nullptr ? answer : r;
        return;
    }
    case N_Not: {
        tree_node *r;
        int g;
        // The operand is bounded and its value unused. The negation can itself fail, so in a
        // bounded context it acts as the resumer.
        kid(n, 0)->lt_successor = nullptr;
        visit(kid(n, 0), nullptr, &r, &g);
        *res = c != nullptr ? c : n;
        return;
    }
    case N_Create: {
        lt_loop *saved = lt_loops;
        // A break or next inside the created expression must not reach loops around it, so the
        // stack is emptied for this visit and then restored.
        lt_loops = nullptr;
        tree_node *r;
        int g;
        kid(n, 0)->lt_successor = n;
        visit(kid(n, 0), n, &r, &g);
        lt_loops = saved;
        *res = nullptr;
        return;
    }
    case N_Loop: {
        // The loop yields results only through break, so rec.gen starts at 0 and is filled in
        // while the parts below are visited.
        lt_loop rec = {c, 0, n->lt_successor, 0, lt_loops};
        lt_loops = &rec;
        int kw = static_cast<int>(kid(n, 0)->slots[0].i);
        tree_node *r;
        int g;
        if (kw == 271 || kw == 287) {
            kid(n, 2)->lt_successor = nullptr;
            visit(kid(n, 2), nullptr, &r, &g);
            // Set only after the body's visit, so that a next in the body still sees 0 and reports
            // no resumer.
            rec.in_control = 1;
            kid(n, 1)->lt_successor = kw == 287 ? n : nullptr;
            // Here the loop drives its control expression for further values, so n is the resumer;
            // in the other loops the control is visited as bounded.
            visit(kid(n, 1), n, &r, &g);
        } else {
            if (kw != 284) {
                kid(n, 2)->lt_successor = nullptr;
                visit(kid(n, 2), nullptr, &r, &g);
            }
            kid(n, 1)->lt_successor = nullptr;
            visit(kid(n, 1), nullptr, &r, &g);
        }
        lt_loops = rec.prev;
        *res = c != nullptr ? c : n;
        *gen = rec.gen;
        return;
    }
    case N_Break: {
        *res = nullptr;
        if (lt_loops == nullptr) {
            node_error(n, "invalid context for break", nullptr);
            return;
        }
        lt_loop *l = lt_loops;
        tree_node *r;
        int g;
        // The break's expression runs as if in place of the loop: it takes the loop's successor
        // and continuation, and a break nested in it leaves the next loop out. The loop is pushed
        // back afterwards for the code still to be visited.
        kid(n, 0)->lt_successor = l->successor;
        lt_loops = l->prev;
        visit(kid(n, 0), l->cont, &r, &g);
        lt_loops = l;
        l->gen |= g;
        return;
    }
    case N_Next:
        // Within a control expression that is driven for values, next resumes what was evaluated
        // before it; elsewhere it resumes nothing.
        if (lt_loops == nullptr) {
            node_error(n, "invalid context for next", nullptr);
            *res = nullptr;
            return;
        }
        *res = lt_loops->in_control ? n : nullptr;
        return;
    case N_Ret: {
        tree_node *r;
        int g;
        // Only this kind has its expression visited, and as bounded, so it is treated as giving at
        // most the one result.
        if (kid(n, 0)->slots[0].i == 285) {
            kid(n, 1)->lt_successor = n;
            visit(kid(n, 1), nullptr, &r, &g);
        }
        *res = nullptr;
        return;
    }
    default: unknown_node(n->type);
    }
}

}  // namespace

// Entry point for one tree. The caller sets node's lt_successor first, as several node kinds copy
// it to their kids. The visit counter is not reset, so trees marked later get lower numbers.
void mark_lifetimes(tree_node *node, tree_node *cont, tree_node **resumer, int *gen)
{
    lt_loops = nullptr;
    visit(node, cont, resumer, gen);
    lt_loops = nullptr;
}

}  // namespace qc
