/*
 * The control-flow pass over one procedure's code lists.  It completes the
 * signal cases of every call of a continuation function (what the callee
 * can return is known only once the callee is finished), passes the
 * "contains a suspension" mark up to the callers, and, unless switched
 * off, replaces calls of trivial continuations by jumps, shortens goto
 * chains and removes code that cannot be reached.
 *
 * Continuation functions nest as deeply as the generators of an
 * expression and goto chains grow with the program, so both are walked
 * with explicit stacks rather than by recursion.
 */
#include <vector>

#include "compiler/codegen.h"
#include "compiler/options.h"

namespace qc {

namespace {

void unlink(code_node *n)
{
    if (n->prev != nullptr)
        n->prev->next = n->next;
    if (n->next != nullptr)
        n->next->prev = n->prev;
}

void replace(code_node *old, code_node *n)
{
    n->prev = old->prev;
    n->next = old->next;
    if (n->prev != nullptr)
        n->prev->next = n;
    if (n->next != nullptr)
        n->next->prev = n;
}

void push_case(code_node *call, code_node *sig, code_node *action)
{
    auto *sc = kept_new<sig_case>();
    sc->sig = sig;
    sc->action = action;
    sc->next = call->cases;
    call->cases = sc;
}

/* Releases what a removed node refers to; actions are single nodes, so
   the walk is bounded by the nesting of one call's cases. */
void drop_refs(code_node *n)
{
    switch (n->kind) {
    case C_Call:
        if (n->cont != nullptr)
            n->cont->ref_cnt--;
        for (sig_case *sc = n->cases; sc != nullptr; sc = sc->next)
            drop_refs(sc->action);
        break;
    case C_RetSig: n->ref->count--; break;
    case C_Goto: n->label->refs--; break;
    case C_Create: n->cont->ref_cnt--; break;
    case C_If: drop_refs(n->action); break;
    default: break;
    }
}

code_node *first_after_label(code_node *l)
{
    code_node *n = l->next;
    while (n != nullptr && n->kind == C_Label)
        n = n->next;
    return n;
}

void shorten_one(code_node *p)
{
    code_node *l = p->label;
    code_node *n = first_after_label(l);
    if (n == nullptr)
        return;
    if (n->kind == C_RetSig) {
        l->refs--;
        p->kind = C_RetSig;
        p->ref = n->ref;
        n->ref->count++;
    } else if (n->kind == C_Goto) {
        l->refs--;
        p->label = n->label;
        n->label->refs++;
    }
}

/* Shortens the goto p.  The gotos of the chain are marked (kind 0) while
   their successors are shortened, so a cycle of gotos ends the walk. */
void chain_goto(code_node *p)
{
    std::vector<code_node *> chain;
    code_node *g = p;
    while (true) {
        chain.push_back(g);
        g->kind = C_Head;
        code_node *n = first_after_label(g->label);
        if (n == nullptr || n->kind != C_Goto)
            break;
        g = n;
    }
    for (size_t i = chain.size(); i-- > 0;) {
        chain[i]->kind = C_Goto;
        shorten_one(chain[i]);
    }
}

void remove_dead(code_node *p)
{
    code_node *last = p;
    code_node *n = p->next;
    while (n != nullptr && n->kind != C_LBrack) {
        if (n->kind == C_Label && n->refs > 0)
            break;
        code_node *next = n->next;
        if (n->kind == C_RBrack) {
            last->next = n;
            n->prev = last;
            last = n;
        } else {
            drop_refs(n);
        }
        n = next;
    }
    last->next = n;
    if (n != nullptr)
        n->prev = last;
}

/* Whether label l follows p with only labels and block closes between. */
bool label_follows(code_node *p, code_node *l)
{
    for (code_node *n = p->next; n != nullptr && (n->kind == C_Label || n->kind == C_RBrack); n = n->next)
        if (n == l)
            return true;
    return false;
}

bool drop_goto_next(code_node *p, code_node *l)
{
    if (!label_follows(p, l))
        return false;
    unlink(p);
    l->refs--;
    return true;
}

code_node *returned_target(code_node *action) { return action->kind == C_RetSig ? action->ref->target : nullptr; }

/* Step 1 for one call: returns after the call is completed or replaced. */
void complete_call(cont_fn *f, code_node *c)
{
    cont_fn *g = c->cont;
    if (g->flags & 2) {
        c->flags |= 2;
        f->flags |= 2;
    }
    if (enable_control_flow_opt) {
        code_node *q = g->head.next;
        if (c->fname == nullptr && q != nullptr) {
            if (q->kind == C_RetSig) {
                code_node *t = q->ref->target;
                if (t == &resume_marker)
                    t = c->fail_target;
                replace(c, cont_ref(t, f));
                g->ref_cnt--;
                return;
            }
            bool all_returns = true;
            for (sig_case *sc = q->cases; sc != nullptr && all_returns; sc = sc->next)
                all_returns = sc->action->kind == C_RetSig;
            if (q->kind == C_Call && q->next == nullptr && all_returns) {
                c->fname = q->fname;
                c->args = q->args;
                c->cont = q->cont;
                c->flags = q->flags;
                g->ref_cnt--;
                if (g->ref_cnt > 0 && q->cont != nullptr)
                    q->cont->ref_cnt++;
                for (sig_case *sc = q->cases; sc != nullptr; sc = sc->next) {
                    code_node *t = returned_target(sc->action);
                    push_case(c, sc->sig, cont_ref(t == &resume_marker ? c->fail_target : t, f));
                }
                return;
            }
        } else if (c->fname != nullptr && q != nullptr && q->kind == C_Call && q->fname == nullptr &&
                   q->next == nullptr) {
            bool ok = true;
            for (sig_case *sc = q->cases; sc != nullptr && ok; sc = sc->next) {
                code_node *t = returned_target(sc->action);
                bool own = t != nullptr && t == sc->sig;
                ok = t != nullptr && (own || (sc->sig != &resume_marker && t != &resume_marker));
            }
            if (ok) {
                cont_fn *h = q->cont;
                g->ref_cnt--;
                if (g->ref_cnt > 0)
                    h->ref_cnt++;
                c->cont = h;
                for (sig_case *sc = q->cases; sc != nullptr; sc = sc->next) {
                    code_node *t = returned_target(sc->action);
                    if (t != &resume_marker)
                        push_case(c, sc->sig, cont_ref(t, f));
                }
                return;
            }
        }
    }
    for (lbl_ref *r = g->lbl_refs; r != nullptr; r = r->next) {
        if (r->count <= 0)
            continue;
        if (r->target == &resume_marker) {
            if (c->fname == nullptr)
                push_case(c, &resume_marker, cont_ref(c->fail_target, f));
            continue;
        }
        push_case(c, r->target, cont_ref(r->target, f));
    }
}

void simplify(cont_fn *f)
{
    code_node *n = f->head.next;
    while (n != nullptr) {
        switch (n->kind) {
        case C_Call: {
            bool falls = false;
            for (sig_case *sc = n->cases; sc != nullptr; sc = sc->next) {
                if (sc->action->kind == C_Break) {
                    code_node *after = n->next;
                    if (after != nullptr && after->kind == C_RetSig) {
                        sc->action = cont_ref(after->ref->target, f);
                    } else if (after != nullptr && after->kind == C_Goto) {
                        sc->action = label_ref(after->label);
                        chain_goto(sc->action);
                    } else {
                        falls = true;
                    }
                } else if (sc->action->kind == C_Goto) {
                    chain_goto(sc->action);
                }
            }
            if (!falls)
                remove_dead(n);
            for (sig_case *sc = n->cases; sc != nullptr; sc = sc->next)
                if (sc->action->kind == C_Goto && label_follows(n, sc->action->label)) {
                    sc->action->label->refs--;
                    sc->action = new_node(C_Break);
                }
            n = n->next;
            break;
        }
        case C_RetSig:
        case C_PFail:
        case C_PRet:
            remove_dead(n);
            n = n->next;
            break;
        case C_Goto: {
            chain_goto(n);
            remove_dead(n);
            code_node *next = n->next;
            if (n->kind == C_Goto)
                drop_goto_next(n, n->label);
            n = next;
            break;
        }
        case C_If: {
            code_node *next = n->next;
            if (n->action->kind == C_Goto) {
                chain_goto(n->action);
                if (n->action->kind == C_Goto)
                    drop_goto_next(n, n->action->label);
            }
            n = next;
            break;
        }
        default: n = n->next; break;
        }
    }
    if (f->head.next != nullptr && f->head.next->kind == C_RetSig)
        f->flags |= 1;
}

}  // namespace

void opt_control_flow(cont_fn *main_fn)
{
    // Callees before callers: a call's cases come from its finished callee.
    std::vector<cont_fn *> order;
    struct frame {
        cont_fn *f;
        std::vector<cont_fn *> kids;
        size_t next;
    };
    auto kids_of = [](cont_fn *f) {
        std::vector<cont_fn *> v;
        for (code_node *c = f->calls; c != nullptr; c = c->next_call)
            if (c->cont != nullptr)
                v.push_back(c->cont);
        for (code_node *c = f->creates; c != nullptr; c = c->next_call)
            v.push_back(c->cont);
        return v;
    };
    std::vector<frame> stack;
    main_fn->flags |= 4;
    stack.push_back({main_fn, kids_of(main_fn), 0});
    while (!stack.empty()) {
        frame &top = stack.back();
        if (top.next < top.kids.size()) {
            cont_fn *g = top.kids[top.next++];
            if (!(g->flags & 4)) {
                g->flags |= 4;
                stack.push_back({g, kids_of(g), 0});
            }
            continue;
        }
        order.push_back(top.f);
        stack.pop_back();
    }
    for (cont_fn *f : order) {
        // The call list runs newest first; complete the calls in the order
        // they were made, as the code list has them.
        std::vector<code_node *> calls;
        for (code_node *c = f->calls; c != nullptr; c = c->next_call)
            calls.insert(calls.begin(), c);
        for (code_node *c : calls)
            if (c->cont != nullptr)
                complete_call(f, c);
        if (enable_control_flow_opt)
            simplify(f);
    }
}

}  // namespace qc
