/*
 * The abstract clauses of the run-time library's operations: what type
 * inference takes an operation to produce and to change, read from the
 * body its data base record holds (written from the clause column of
 * compiler/rt/rtdesc.def).
 *
 * A clause is a promise the generated code relies on, so only the forms
 * below are read, each as it is meant:
 *   abstr ASSIGN RESULT    the assignment (or nil), then the result's types
 *   lst BODY BODY          both bodies; the result gets both results
 *   = VARS VALUES          every variable in VARS may hold VALUES
 *   vartyp N               argument N as given (a variable stays one); the
 *                          last parameter of a variable count stands for
 *                          every argument from it on; 99 for all arguments
 *   store E                the values of E, every variable dereferenced
 *   . E f / C3 / C5        a record field, list element or table element
 *                          variable; . E Cn for another component: the
 *                          values held in structures
 *   ++ / **                union, intersection
 *   new T E...             a T whose components hold the values of E...
 *   typ T                  the type T; a every value, e none, v every variable
 * Every other body, and the catch-all "abstr nil ++ typ a typ v" that the
 * table writes for an operation it describes no closer, is taken as
 * "anything may happen" (typrules.cpp any_effects).
 */
#include <vector>

#include "compiler/typinfer.h"

namespace qc {

void any_effects(const std::vector<tv_slot *> &args, tv_slot *result, const op_impl *op);

namespace {

enum { B_Lst = 8, B_Abstr = 21, X_Vartyp = 22, X_Store, X_Comp, X_Assign, X_Union, X_Inter, X_New, X_Typ };
constexpr int AllArguments = 99;

struct clause_ctx {
    op_impl *op;
    const std::vector<tv_slot *> *args;
    bool unknown;   /* a form this reader does not take */
};

bool is_typ(const db_node *n, long code) { return n != nullptr && n->kind == X_Typ && n->nums[0] == code; }

void eval(clause_ctx &c, const db_node *e, tv_slot *target);

void eval_arg(clause_ctx &c, long k, tv_slot *target)
{
    const std::vector<tv_slot *> &args = *c.args;
    int n = static_cast<int>(args.size());
    bool variable = c.op->nparams > 0 && !c.op->param_flags.empty() && (c.op->param_flags.back() & 0x40);
    int from = static_cast<int>(k), to = from;
    if (k == AllArguments)
        from = 0, to = n - 1;
    else if (variable && k >= c.op->nparams - 1)
        to = n - 1;
    if (from >= n) {
        tv_set_range(target, TR_Null);
        return;
    }
    for (int i = from; i <= to && i < n; i++)
        tv_union(target, args[static_cast<size_t>(i)], TI.total);
}

void eval(clause_ctx &c, const db_node *e, tv_slot *target)
{
    if (e == nullptr)
        return;
    switch (e->kind) {
    case X_Vartyp:
        if (e->kids.empty() || e->kids[0] == nullptr || e->kids[0]->kind != 17) {
            c.unknown = true;
            return;
        }
        eval_arg(c, e->kids[0]->nums[0], target);
        return;
    case X_Store: {
        tv_slot *s = scratch();
        eval(c, e->kids[0], s);
        add_deref(target, s);
        return;
    }
    case X_Comp: {
        long comp = e->nums[0];
        if (comp == -1)
            tv_set_range(target, TR_Field);
        else if (comp == 3)
            tv_set_range(target, TR_Elem);
        else if (comp == 5)
            tv_set_range(target, TR_TblElem);
        else
            tv_union_types(target, TI.heap);
        return;
    }
    case X_Union:
        eval(c, e->kids[0], target);
        eval(c, e->kids[1], target);
        return;
    case X_Inter: {
        tv_slot *a = scratch(), *b = scratch();
        eval(c, e->kids[0], a);
        eval(c, e->kids[1], b);
        tv_intersect(a, b, tv_nwords());
        tv_union(target, a, TI.total);
        return;
    }
    case X_New: {
        long row = e->nums[0];
        if (row < 0 || row >= TR_Other) {
            c.unknown = true;
            return;
        }
        tv_set_range(target, static_cast<int>(row));
        for (const db_node *k : e->kids) {
            tv_slot *s = scratch();
            eval(c, k, s);
            add_deref(TI.heap, s);
        }
        return;
    }
    case X_Typ: {
        long code = e->nums[0];
        if (code >= 0 && code < TR_Other)
            tv_set_range(target, static_cast<int>(code));
        else if (code == -1 || code == -3)
            tv_set_range(target, static_cast<int>(code));
        else if (code == -4 || code == -7 || code == -8)
            tv_set_range(target, TR_Integer);
        else if (code == -5)
            tv_set_range(target, TR_Real);
        else if (code == -6 || code == -9)
            tv_set_range(target, TR_String);
        else if (code == -10)
            tv_set_range(target, TR_Cset);
        else if (code != -2)
            c.unknown = true;
        return;
    }
    default: c.unknown = true; return;
    }
}

/* Answers false when the body holds a form that is not read. */
bool interp(clause_ctx &c, const db_node *b, tv_slot *result)
{
    if (b == nullptr)
        return true;
    if (b->kind == B_Lst)
        return interp(c, b->kids[0], result) && interp(c, b->kids[1], result);
    if (b->kind != B_Abstr)
        return false;
    if (const db_node *a = b->kids[0]) {
        if (a->kind != X_Assign)
            return false;
        tv_slot *vars = scratch(), *vals = scratch();
        eval(c, a->kids[0], vars);
        eval(c, a->kids[1], vals);
        if (c.unknown)
            return false;
        assign_to(vars, vals);
    }
    tv_slot *r = scratch();
    eval(c, b->kids[1], r);
    if (c.unknown)
        return false;
    add_type(result, r);
    return true;
}

}  // namespace

bool clause_is_catch_all(const op_impl *op)
{
    if (op == nullptr || op->body == nullptr)
        return true;
    const db_node *b = op->body;
    if (b->kind != B_Abstr || b->kids.size() != 2 || b->kids[0] != nullptr)
        return false;
    const db_node *r = b->kids[1];
    return r != nullptr && r->kind == X_Union && is_typ(r->kids[0], -1) && is_typ(r->kids[1], -3);
}

void invoke_clause(op_impl *op, tree_node *node, const std::vector<tv_slot *> &args, tv_slot *result)
{
    (void)node;
    if (clause_is_catch_all(op)) {
        any_effects(args, result, op);
        return;
    }
    clause_ctx c{op, &args, false};
    if (!interp(c, op->body, result))
        any_effects(args, result, op);
}

}  // namespace qc
