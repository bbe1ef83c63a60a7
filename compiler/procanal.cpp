/*
 * Procedure analysis: which globals are constants only ever called
 * directly, what outcomes each procedure can have, and how each simple
 * assignment may deliver its value.  It rewrites invocations of such
 * constants and assignments to identifiers into the specialised node kinds
 * that code generation expects, so that a direct call needs no look-up of
 * the global at run time and a procedure that cannot suspend is called
 * without a continuation.
 */
#include <cstring>

#include "compiler/codegen.h"
#include "compiler/options.h"

namespace qc {

namespace {

// What an expression can do: O_S, produce a value; O_F, fail. Neither bit means control never goes
// on past it, as after a break or a return.
constexpr int O_S = 0x10, O_F = 0x2;

// One per loop being walked, held in the stack frame of outcome's N_Loop case. It gathers the
// outcomes of the breaks that leave the loop, and pending is the assignment their values go to.
struct brk_ctx {
    int outcome;
    tree_node *pending;
    brk_ctx *prev;
};
brk_ctx *brk_stack;
// Collects the result bits of the procedure being walked; analyze_procs clears it before each one
// and stores it afterwards.
int proc_flags;

global_sym *global_of_id(tree_node *id)
{
    // The link is a global_sym only when the flags are exactly F_Global, so null also covers
    // identifiers that are not global.
    auto *l = static_cast<local_sym *>(id->slots[0].p);
    if (l == nullptr || l->flags != F_Global)
        return nullptr;
    return static_cast<global_sym *>(l->link);
}

/* Clears F_SmplInv of every global that is used as a value rather than
   called: such a procedure may be called with any arguments through its
   procedure block, so it needs the general calling convention. */
void const_use(tree_node *n, bool in_call)
{
    if (n == nullptr)
        return;
    switch (n->type) {
    case N_Id:
        // in_call is true only for the node directly in callee position. In (a | b)(x) the
        // alternation passes false down, so both a and b lose the flag.
        if (!in_call)
            if (global_sym *g = global_of_id(n))
                g->flags &= ~static_cast<std::uint64_t>(F_SmplInv);
        return;
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty:
    case N_Next:
    case N_Op:
    case N_Res: return;
    case N_Invok:
        const_use(kid(n, 1), true);
        for (int i = 0; i < n_of(n); i++)
            const_use(kid(n, i + 2), false);
        return;
    // Slot 1 holds the operation rather than a node, so only the operands from slot 2 on are
    // walked.
    case N_InvOp:
        for (int i = 0; i < n_of(n); i++)
            const_use(kid(n, i + 2), false);
        return;
    case N_Case:
        const_use(kid(n, 0), false);
        const_use(kid(n, 1), false);
        const_use(kid(n, 2), false);
        return;
    case N_Clist:
    case N_Ccls:
        const_use(kid(n, 0), false);
        const_use(kid(n, 1), false);
        return;
    case N_Loop:
        const_use(kid(n, 1), false);
        const_use(kid(n, 2), false);
        return;
    case N_Ret: const_use(kid(n, 1), false); return;
    case N_If:
    case N_Slist:
    case N_Alt:
    case N_Limit:
    case N_Apply:
    case N_Not:
    case N_Bar:
    case N_Create:
    case N_Break:
        for (int i = 0; i < n->nslots; i++)
            const_use(kid(n, i), false);
        return;
    case N_Scan:
    case N_Activat:
        const_use(kid(n, 1), false);
        const_use(kid(n, 2), false);
        return;
    case N_Sect:
        for (int i = 2; i < 5; i++)
            const_use(kid(n, i), false);
        return;
    case N_Augop:
        const_use(kid(n, 2), false);
        const_use(kid(n, 3), false);
        return;
    case N_Field: const_use(kid(n, 0), false); return;
    default: unknown_node(n->type);
    }
}

int op_outcome(const op_impl *op)
{
    // Without a known operation both outcomes have to be assumed.
    if (op == nullptr)
        return O_S | O_F;
    int o = 0;
    if (op->return_flags & 5)
        o |= O_S;
    // Bit 8 counts as failure only when error conversion is on.
    if ((op->return_flags & 2) || ((op->return_flags & 8) && flag_error_conversion))
        o |= O_F;
    return o;
}

// Both parts must succeed for the whole to succeed, but either can make it fail: O_S | O_F with
// O_S gives O_S | O_F.
int conj(int a, int b) { return (a & b & O_S) | ((a | b) & O_F); }

// Stores in an N_SmplAsgn node how its value arrives, replacing the 0 it starts with. pending is
// null where the value goes to no such assignment.
void deliver(tree_node *pending, int code)
{
    if (pending != nullptr)
        pending->slots[0].i = code;
}

bool uses_result(const op_impl *op) { return op != nullptr && op->result_used; }

int outcome(tree_node *n, tree_node *pending);

int outcome_args(tree_node *n, int first, int count)
{
    int o = O_S;
    for (int i = 0; i < count; i++)
        o = conj(o, outcome(kid(n, first + i), nullptr));
    return o;
}

int outcome_invok(tree_node *n, tree_node *pending)
{
    // The arguments are walked first, so that calls inside them are rewritten whichever branch
    // below is taken.
    int args = outcome_args(n, 2, n_of(n));
    tree_node *fn = kid(n, 1);
    if (fn->type == N_Id) {
        global_sym *g = global_of_id(fn);
        // This trusts F_SmplInv, so const_use must already have seen every procedure. The rewrites
        // below overwrite slot 1, after which the callee identifier is no longer reachable from
        // this node.
        if (g != nullptr && (g->flags & F_SmplInv) && g->link != nullptr) {
            if (g->flags & F_Record) {
                n->type = N_InvRec;
                n->slots[1].p = g->link;
                return O_S | (((args & O_F) || flag_error_conversion) ? O_F : 0);
            }
            if (g->flags & F_Builtin) {
                auto *op = static_cast<op_impl *>(g->link);
                n->type = N_InvOp;
                n->slots[1].p = op;
                if (uses_result(op))
                    deliver(pending, 1);
                return conj(op_outcome(op), args);
            }
            // Both outcomes are assumed: the callee may come later in the procedure list, with its
            // result_flags not yet worked out.
            if (g->flags & F_Proc) {
                n->type = N_InvProc;
                n->slots[1].p = g->link;
                return O_S | O_F;
            }
        }
    }
    deliver(pending, 1);
    // The callee is walked for its rewrites alone; null keeps an identifier there from changing
    // the code just delivered.
    outcome(fn, nullptr);
    return O_S | O_F;
}

// Returns the outcome bits of n and rewrites nodes on the way. pending is handed down only to the
// parts whose value becomes the value of n; the others get null.
int outcome(tree_node *n, tree_node *pending)
{
    switch (n->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty: return O_S;
    case N_Id: deliver(pending, 2); return O_S;
    case N_Field: deliver(pending, 2); return outcome(kid(n, 0), nullptr);
    case N_Bar: return outcome(kid(n, 0), pending);
    case N_Create: outcome(kid(n, 0), nullptr); return O_S;
    case N_Activat: deliver(pending, 2); return conj(outcome(kid(n, 1), nullptr), outcome(kid(n, 2), nullptr));
    case N_Apply: deliver(pending, 1); return conj(outcome(kid(n, 0), nullptr), outcome(kid(n, 1), nullptr));
    case N_Scan: deliver(pending, 1); return conj(outcome(kid(n, 1), nullptr), outcome(kid(n, 2), nullptr));
    case N_Alt: {
        int a = outcome(kid(n, 0), pending), b = outcome(kid(n, 1), pending);
        // The first alternative's failure only leads on to the second, so the whole fails only if
        // the second can.
        return ((a | b) & O_S) | (b & O_F);
    }
    case N_Slist: {
        // Sequences are right-leaning chains as long as a procedure body:
        // walk the chain instead of recursing along it.
        int o = O_S;
        tree_node *s = n;
        while (s->type == N_Slist) {
            int a = outcome(kid(s, 0), nullptr);
            // Success and failure of a statement both lead to the next one. Only an outcome of 0,
            // as from a return, takes O_S away from the rest of the chain.
            o = conj(o, (a & (O_S | O_F)) ? O_S : 0);
            s = kid(s, 1);
        }
        return conj(o, outcome(s, pending));
    }
    case N_If: {
        outcome(kid(n, 0), nullptr);
        int t = outcome(kid(n, 1), pending);
        // With no else part, a failing condition makes the whole expression fail.
        if (kid(n, 2)->type == N_Empty)
            return t | O_F;
        return t | outcome(kid(n, 2), pending);
    }
    case N_Case: {
        int o = outcome(kid(n, 0), nullptr) & O_F;
        std::vector<tree_node *> clauses;
        // Each N_Clist holds a clause in slot 1 and the rest of the list in slot 0; the last link
        // is a bare clause or N_Empty.
        for (tree_node *c = kid(n, 1); c->type != N_Empty;) {
            if (c->type == N_Clist) {
                clauses.push_back(kid(c, 1));
                c = kid(c, 0);
            } else {
                clauses.push_back(c);
                break;
            }
        }
        for (tree_node *c : clauses) {
            outcome(kid(c, 0), nullptr);
            o |= outcome(kid(c, 1), pending);
        }
        if (kid(n, 2) != nullptr)
            o |= outcome(kid(n, 2), pending);
        else
            o |= O_F;
        return o;
    }
    case N_Not: {
        int a = outcome(kid(n, 0), nullptr);
        // Success and failure change places; an operand that never finishes stays 0.
        return ((a & O_F) ? O_S : 0) | ((a & O_S) ? O_F : 0);
    }
    case N_Limit: {
        int a = outcome(kid(n, 0), pending), b = outcome(kid(n, 1), nullptr);
        return (conj(a, b) & O_S) | O_F;
    }
    case N_Loop: {
        brk_ctx ctx = {0, pending, brk_stack};
        brk_stack = &ctx;
        int kw = static_cast<int>(kid(n, 0)->slots[0].i);
        int o;
        // This form ends only through a break, so without one its outcome is 0. The other forms
        // can also run out by themselves, which counts as failure.
        if (kw == 284) {
            outcome(kid(n, 1), nullptr);
            o = ctx.outcome;
        } else {
            outcome(kid(n, 1), nullptr);
            outcome(kid(n, 2), nullptr);
            if (kw == 287)
                proc_flags |= 4;
            o = ctx.outcome | O_F;
        }
        brk_stack = ctx.prev;
        return o;
    }
    case N_Break:
        if (brk_stack != nullptr) {
            brk_ctx *c = brk_stack;
            // The expression of a break belongs to the enclosing loop, so in "break break x" the
            // inner break leaves the outer loop. The entry is put back because the walk of this
            // loop goes on.
            brk_stack = c->prev;
            c->outcome |= outcome(kid(n, 0), c->pending);
            brk_stack = c;
        } else {
            node_error(n, "invalid context for break", nullptr);
        }
        return 0;
    case N_Next: return 0;
    case N_Ret:
        // Bit 2 is added when the expression itself can fail, since the procedure then fails
        // instead of returning a value.
        if (kid(n, 0)->slots[0].i == 285)
            proc_flags |= (outcome(kid(n, 1), nullptr) & O_F) ? 3 : 1;
        else
            proc_flags |= 2;
        return 0;
    case N_Sect: {
        auto *sect = static_cast<op_impl *>(n->slots[0].p);
        if (uses_result(sect))
            deliver(pending, 1);
        int o = outcome_args(n, 2, 3);
        return conj(o, op_outcome(sect));
    }
    case N_InvOp: {
        auto *op = static_cast<op_impl *>(n->slots[1].p);
        // An assignment to a plain identifier becomes the pending node for its own right-hand
        // side, whose walk may replace the 0 with another delivery code.
        if (op != nullptr && op->kind == 'O' && op->op != nullptr && std::strcmp(op->op, ":=") == 0 &&
            n_of(n) == 2 && kid(n, 2)->type == N_Id) {
            n->type = N_SmplAsgn;
            n->slots[0].i = 0;
            return outcome(kid(n, 3), n);
        }
        if (uses_result(op))
            deliver(pending, 1);
        return conj(op_outcome(op), outcome_args(n, 2, n_of(n)));
    }
    case N_Augop: {
        // Both operations are read before the rewrite below, which reuses slot 0 for a flag.
        auto *asgn = static_cast<op_impl *>(n->slots[0].p);
        auto *op = static_cast<op_impl *>(n->slots[1].p);
        if (kid(n, 2)->type == N_Id) {
            n->type = N_SmplAug;
            n->slots[0].i = uses_result(op) ? 1 : 0;
            return conj(op_outcome(op), outcome(kid(n, 3), nullptr));
        }
        deliver(pending, 2);
        int o = conj(outcome(kid(n, 2), nullptr), op_outcome(op));
        o = conj(o, op_outcome(asgn));
        return conj(o, outcome(kid(n, 3), nullptr));
    }
    case N_Invok: return outcome_invok(n, pending);
    default: unknown_node(n->type);
    }
}

}  // namespace

void analyze_procs()
{
    // Under this option no call or assignment is rewritten and no result_flags are stored here.
    if (flag_debugging)
        return;
    for (global_sym *bucket : global_list)
        for (global_sym *g = bucket; g != nullptr; g = g->next) {
            if (!(g->flags & (F_Proc | F_Record | F_Builtin)))
                continue;
            if (!(g->flags & F_StrInv))
                g->flags |= F_SmplInv;
            if ((g->flags & F_Proc) && g->link != nullptr) {
                auto *p = static_cast<proc_sym *>(g->link);
                // The cast turns a negative count into a very large one, so a main with nargs of
                // -1 is excluded as well.
                if (std::strcmp(g->name, "main") == 0 && static_cast<unsigned>(p->nargs) > 1)
                    g->flags &= ~static_cast<std::uint64_t>(F_SmplInv);
                if (p->has_create)
                    g->flags &= ~static_cast<std::uint64_t>(F_SmplInv);
            }
        }
    if (procedure_list == nullptr)
        return;
    // This pass must finish for all procedures before the next one starts, since a later procedure
    // may still use an earlier one as a value. const_use also has no case for the node kinds that
    // outcome writes.
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next) {
        const_use(kid(p->tree, 1), false);
        const_use(kid(p->tree, 2), false);
    }
    // Each tree is walked once only: outcome has no case for N_SmplAsgn, N_SmplAug, N_InvRec or
    // N_InvProc, so a second walk would end in unknown_node.
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next) {
        proc_flags = 0;
        brk_stack = nullptr;
        outcome(kid(p->tree, 1), nullptr);
        // Any outcome here means control can run off the end of the body, which is recorded with
        // the same bit as a failing return.
        if (outcome(kid(p->tree, 2), nullptr) & (O_S | O_F))
            proc_flags |= 2;
        p->result_flags = proc_flags;
    }
}

}  // namespace qc
