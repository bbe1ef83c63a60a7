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
 *   . E f / C3 / C5        a record field (of E's records), list element
 *                          (of the sites of the lists E can be) or table
 *                          element variable (of its tables' sites);
 *                          C4 / C8 the keys or
 *                          members of E's tables or sets by site;
 *                          . E Cn for another component: the values held
 *                          in structures
 *   ++ / **                union, intersection
 *   new T E...             a T whose components hold the values of E...;
 *                          a list, table (keys, values) or set is one of
 *                          the invocation's own site
 *   typ T                  the type T; a every value, e none, v every variable
 * and the bodies the compiler may expand, by the parts that decide what
 * runs: if1/if2 by their conditions (cnv, def, is, !, &&), type cases by
 * the types each arm can take, lcase by the argument count, acase by the
 * forms that can apply (typefacts.h num_kind); C code, calls and run-time
 * errors add no types.
 * Every other body, and the catch-all "abstr nil ++ typ a typ v" that the
 * table writes for an operation it describes no closer, is taken as
 * "anything may happen" (typrules.cpp any_effects).
 */
#include <algorithm>
#include <vector>

#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "compiler/typinfer.h"

namespace qc {

void any_effects(const std::vector<tv_slot *> &args, tv_slot *result, const op_impl *op);

namespace {

enum { B_Lst = 8, B_Abstr = 21, X_Vartyp = 22, X_Store, X_Comp, X_Assign, X_Union, X_Inter, X_New, X_Typ };
constexpr int AllArguments = 99;

struct clause_ctx {
    op_impl *op;
    const tree_node *node;   /* the invocation, whose lists are its own */
    const std::vector<tv_slot *> *args;
    bool unknown;   /* a form this reader does not take */
};

bool is_typ(const db_node *n, long code) { return n != nullptr && n->kind == X_Typ && n->nums[0] == code; }

void eval(clause_ctx &c, const db_node *e, tv_slot *target);

/* The bits of one row a type holds. */
std::vector<int> row_bits(tv_slot *t, int row)
{
    const tv_run &r = TI.runs[row];
    const int *bits;
    int n = tv_range_bits(t, r.first, r.first + r.count - 1, &bits);
    return std::vector<int>(bits, bits + n);
}

/* The dereferenced values of a component's operand. */
tv_slot *operand_value(clause_ctx &c, const db_node *e)
{
    tv_slot *s = scratch(), *d = scratch();
    eval(c, e->kids.empty() ? nullptr : e->kids[0], s);
    add_deref(d, s);
    return d;
}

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
        if (comp == -1) {
            // The fields of the records the operand can be; of a record
            // no declaration names, the heap's.
            tv_slot *d = operand_value(c, e);
            int first = TI.runs[TR_Record].first;
            for (int b : row_bits(d, TR_Record)) {
                size_t k = static_cast<size_t>(b - first);
                record_sym *r = k == 0 || k > TI.records.size() ? nullptr : TI.records[k - 1];
                if (r == nullptr)
                    tv_set_bit(target, field_bit(nullptr, 0));
                else
                    for (int i = 0; i < r->nfields; i++)
                        tv_set_bit(target, field_bit(r, i));
            }
        } else if (comp == 3) {
            // The elements of the lists the operand can be, by their sites.
            tv_slot *s = scratch(), *d = scratch();
            eval(c, e->kids.empty() ? nullptr : e->kids[0], s);
            add_deref(d, s);
            const tv_run &r = TI.runs[TR_List];
            const int *bits;
            int n = tv_range_bits(d, r.first, r.first + r.count - 1, &bits);
            std::vector<int> lists(bits, bits + n);
            for (int b : lists)
                tv_set_bit(target, elem_bit_of(b));
        }
        else if (comp == 5 || comp == 6) {
            // The element variables of the tables the operand can be.
            tv_slot *d = operand_value(c, e);
            for (int b : row_bits(d, TR_Table))
                tv_set_bit(target, TI.runs[TR_TblElem].first + (b - TI.runs[TR_Table].first));
        } else if (comp == 4 || comp == 8) {
            // Keys or members by site.  Lists, tables and records answer
            // for their contents through their own components; of a
            // structure with none here, the heap.
            int row = comp == 4 ? TR_Table : TR_Set;
            tv_slot *d = operand_value(c, e);
            for (int b : row_bits(d, row))
                tv_union_types(target, site_store(comp == 4 ? TI.tbl_keys : TI.set_members, row, b));
            for (int other : {TR_Pattern, TR_Other, TR_Coexpr})
                if (tv_has_type(d, other, false))
                    tv_union_types(target, TI.heap);
        } else {
            tv_union_types(target, TI.heap);
        }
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
        if (row == TR_List) {
            // A list of the invocation's own site, whose elements start
            // with the values given.
            int bit = list_site_bit(c.node);
            tv_set_bit(target, bit);
            for (const db_node *k : e->kids) {
                tv_slot *s = scratch();
                eval(c, k, s);
                add_deref(elem_store(elem_bit_of(bit)), s);
                add_deref(TI.heap, s);
            }
            return;
        }
        if (row == TR_Table || row == TR_Set) {
            // A table of the invocation's own site, keys then values (the
            // default among them); a set, members.
            int bit = site_bit(static_cast<int>(row), c.node);
            tv_set_bit(target, bit);
            for (size_t i = 0; i < e->kids.size(); i++) {
                tv_slot *s = scratch();
                eval(c, e->kids[i], s);
                const std::vector<tv_slot *> &stores =
                    row == TR_Set ? TI.set_members : i == 0 ? TI.tbl_keys : TI.tbl_vals;
                add_deref(site_store(stores, static_cast<int>(row), bit), s);
                add_deref(TI.heap, s);
            }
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
        if (code == TR_Tvtbl && !c.args->empty()) {
            // Only a table subscripted makes one: those of the first
            // argument's tables.
            tv_slot *d = scratch();
            add_deref(d, (*c.args)[0]);
            for (int b : row_bits(d, TR_Table))
                tv_set_bit(target, TI.runs[TR_Tvtbl].first + (b - TI.runs[TR_Table].first));
        } else if (code >= 0 && code < TR_Other)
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

/* The value type parameter `sym` receives: an argument dereferenced, null
   for a parameter without one; null answer (unknown) for any other
   reference. */
tv_slot *param_value(clause_ctx &c, const db_node *sym)
{
    if (sym == nullptr || sym->kind != 17)
        return nullptr;
    size_t k = static_cast<size_t>(sym->nums[0]);
    tv_slot *d = scratch();
    if (k >= c.args->size())
        tv_set_range(d, TR_Null);
    else
        add_deref(d, (*c.args)[k]);
    return d;
}

/* A condition: bit 1 it may hold, bit 2 it may not; -1 a form not read. */
int cond_eval(clause_ctx &c, const db_node *n)
{
    if (n == nullptr)
        return -1;
    switch (n->kind) {
    case 10: {
        int a = cond_eval(c, n->kids[0]);
        return a < 0 ? a : ((a & 1) << 1) | ((a & 2) >> 1);
    }
    case 11: {
        int a = cond_eval(c, n->kids[0]), b = cond_eval(c, n->kids[1]);
        if (a < 0 || b < 0)
            return -1;
        return ((a & b) & 1) | ((a | b) & 2);
    }
    case 12: case 13: return conv_outcome(param_value(c, n->kids[0]), n->nums[0], 0, nullptr);
    case 14: case 15: return conv_outcome(param_value(c, n->kids[0]), n->nums[0], 1, nullptr);
    case 16: return type_is_code(param_value(c, n->kids[0]), n->nums[0]);
    default: return -1;
    }
}

bool interp(clause_ctx &c, const db_node *b, tv_slot *result);

/* A string assigned to an argument as it was given is what assigning to
   a substring of it does later; a substring is made only of a variable
   whose value converts to a string, so the other variables keep what they
   hold (a list subscripted never becomes a string). */
void substring_targets(tv_slot *vars)
{
    const int *b;
    int n = tv_range_bits(vars, TI.first_class, TI.total - 1, &b);
    std::vector<int> bits(b, b + n);
    for (int bit : bits) {
        tv_slot *one = scratch(), *v = scratch();
        tv_set_bit(one, bit);
        add_deref(v, one);
        bool converts = false;
        for (int row : {TR_String, TR_Cset, TR_Integer, TR_Real})
            converts |= tv_has_type(v, row, false);
        if (!converts)
            tv_clear_bit(vars, bit);
    }
}

/* The stores a clause's assignment reaches.  A table's component names
   its keys (C4, and C5: the key an assignment through the element variable
   of a subscript inserts), its values and default (C6); a set's (C8) its
   members; each by the sites of the operand's structures, and the heap. */
void assign_clause(clause_ctx &c, const db_node *to, const db_node *from, tv_slot *vals)
{
    if (to != nullptr && to->kind == X_Union) {
        assign_clause(c, to->kids[0], from, vals);
        assign_clause(c, to->kids[1], from, vals);
        return;
    }
    if (to != nullptr && to->kind == X_Comp && to->nums[0] >= 4 && to->nums[0] <= 8 && to->nums[0] != 7) {
        long comp = to->nums[0];
        int row = comp == 8 ? TR_Set : TR_Table;
        const std::vector<tv_slot *> &stores = comp == 8 ? TI.set_members : comp == 6 ? TI.tbl_vals : TI.tbl_keys;
        tv_slot *d = operand_value(c, to);
        for (int b : row_bits(d, row))
            add_deref(site_store(stores, row, b), vals);
        add_deref(TI.heap, vals);
        return;
    }
    tv_slot *vars = scratch();
    eval(c, to, vars);
    if (c.unknown)
        return;
    if (to != nullptr && to->kind == X_Vartyp && is_typ(from, TR_String))
        substring_targets(vars);
    assign_to(vars, vals);
}

/* The arms of a type case that can be taken, each taking its types away
   from the rest; the default runs when any type is left. */
bool interp_tcase(clause_ctx &c, const db_node *b, tv_slot *result)
{
    tv_slot *rest = scratch();
    if (tv_slot *t = param_value(c, b->kids[0]))
        tv_union(rest, t, TI.total);
    else
        tv_union(rest, TI.universal, TI.total);
    long arms = b->nums[0];
    size_t at = 1;
    for (long a = 0; a < arms; a++) {
        long k = b->nums[at++];
        bool taken = false;
        for (long i = 0; i < k; i++) {
            long row = b->nums[at++];
            if (row >= 0 && row < TR_Count && TI.runs[row].count > 0 && tv_has_type(rest, static_cast<int>(row), true))
                taken = true;
        }
        if (taken && !interp(c, b->kids[static_cast<size_t>(a) + 1], result))
            return false;
    }
    if (b->kind == 4 && !tv_is_empty(rest))
        return interp(c, b->kids[static_cast<size_t>(arms) + 1], result);
    return true;
}

/* Answers false when the body holds a form that is not read. */
bool interp(clause_ctx &c, const db_node *b, tv_slot *result)
{
    if (b == nullptr)
        return true;
    switch (b->kind) {
    case 1:
    case 2: {
        int k = cond_eval(c, b->kids[0]);
        if (k < 0)
            return false;
        if ((k & 1) && !interp(c, b->kids[1], result))
            return false;
        return b->kind == 1 || !(k & 2) || interp(c, b->kids[2], result);
    }
    case 3:
    case 4: return interp_tcase(c, b, result);
    case 5: {
        // The arm of the number of arguments the variable part receives.
        const op_impl *op = c.op;
        bool variable = op->nparams > 0 && !op->param_flags.empty() && (op->param_flags.back() & 0x40);
        long extra = variable ? std::max(0L, static_cast<long>(c.args->size()) - op->nparams + 1) : 0;
        long pairs = b->nums[0];
        for (long i = 0; i < pairs; i++)
            if (b->nums[static_cast<size_t>(i) + 1] == extra)
                return interp(c, b->kids[static_cast<size_t>(i)], result);
        return interp(c, b->kids[static_cast<size_t>(pairs)], result);
    }
    case 6:
    case 7:
    case 19:
    case 20: return true;
    case B_Lst: return interp(c, b->kids[0], result) && interp(c, b->kids[1], result);
    case 9: {
        long code = b->nums[0];
        if (code < 0 || code >= TR_Other)
            return false;
        tv_slot *r = scratch();
        tv_set_range(r, static_cast<int>(code));
        add_type(result, r);
        return true;
    }
    case 30: {
        // The integer arm only when both operands can be integers (and the
        // large-integer arm with it under -fl), the real arm only when a
        // real can come out.
        int ints, reals;
        num_kind(param_value(c, b->kids[0]), param_value(c, b->kids[1]), &ints, &reals);
        if (ints && !interp(c, b->kids[2], result))
            return false;
        if (ints && flag_large_integers && !interp(c, b->kids[3], result))
            return false;
        return !reals || interp(c, b->kids[4], result);
    }
    case B_Abstr: break;
    default: return false;
    }
    if (const db_node *a = b->kids[0]) {
        if (a->kind != X_Assign)
            return false;
        tv_slot *vals = scratch();
        eval(c, a->kids[1], vals);
        if (c.unknown)
            return false;
        assign_clause(c, a->kids[0], a->kids[1], vals);
        if (c.unknown)
            return false;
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
    if (clause_is_catch_all(op)) {
        any_effects(args, result, op);
        return;
    }
    clause_ctx c{op, node, &args, false};
    if (!interp(c, op->body, result))
        any_effects(args, result, op);
}

}  // namespace qc
