/*
 * The transfer rules of type inference: what each kind of node adds to
 * its own type and to the types of the variables, and the abstract calls of
 * procedures, record constructors and values of unknown kind.
 *
 * Every node of a reached procedure is interpreted in every pass, in any
 * order, and only ever adds to a type; so the fixed point holds whatever
 * paths goal-directed evaluation takes through the tree at run time.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/options.h"
#include "compiler/typinfer.h"
#include "translator/lexer.h"

namespace qc {

namespace {

constexpr int Tok_Repeat = 284, Tok_Return = 285, Tok_Suspend = 287;

std::vector<tree_node *> loops;

/* The set bits of t from `from` on, copied out of the module's buffer. */
std::vector<int> bits_of(tv_slot *t, int from)
{
    const int *b;
    int n = tv_range_bits(t, from, TI.total - 1, &b);
    return std::vector<int>(b, b + n);
}

bool in_row(int bit, int row) { return bit >= TI.runs[row].first && bit < TI.runs[row].first + TI.runs[row].count; }

bool has_row(tv_slot *t, int row) { return tv_has_type(t, row, false); }

tv_slot *any_value() { return TI.any_value; }

/* A value the procedure leaves with: its own locals become their values. */
void add_returned(tv_slot *to, tv_slot *value)
{
    tv_slot *s = scratch();
    tv_union(s, value, TI.total);
    int lo = TI.runs[TR_Local].first;
    bool locals = false;
    for (int b : bits_of(value, lo)) {
        if (!in_row(b, TR_Local))
            break;
        tv_clear_bit(s, b);
        locals = true;
    }
    if (locals) {
        tv_slot *d = scratch();
        add_deref(d, value);
        tv_union(s, d, TI.total);
    }
    if (has_row(value, TR_Tvsubs))
        tv_set_range(s, TR_String);
    add_type(to, s);
}

void interp_args(tree_node *n, int first, int count, std::vector<tv_slot *> *args)
{
    for (int i = 0; i < count; i++) {
        tree_node *a = kid(n, first + i);
        infer_node(a);
        args->push_back(node_type(a));
    }
}

/* The spare handle of a node: an intermediate result of its own. */
tv_slot *spare_type(tree_node *n)
{
    if (n->ti[1] == nullptr)
        n->ti[1] = tv_new();
    return static_cast<tv_slot *>(n->ti[1]);
}

void call_proc(proc_info *pi, const std::vector<tv_slot *> &args, tv_slot *result)
{
    reach_proc(pi);
    int nparams = std::abs(pi->proc->nargs);
    int fixed = pi->proc->nargs < 0 ? nparams - 1 : nparams;
    for (int k = 0; k < fixed; k++) {
        tv_slot *h = pi->local_types[static_cast<size_t>(k)];
        if (k < static_cast<int>(args.size()))
            add_deref(h, args[static_cast<size_t>(k)]);
        else
            add_row(h, TR_Null);
    }
    for (size_t k = static_cast<size_t>(fixed); k < args.size() && pi->proc->nargs < 0; k++)
        add_deref(TI.heap, args[k]);
    add_type(result, pi->result);
}

void call_record(const std::vector<tv_slot *> &args, tv_slot *result)
{
    for (tv_slot *a : args)
        add_deref(TI.heap, a);
    add_row(TI.heap, TR_Null);
    add_row(result, TR_Record);
}

void call_global(global_sym *g, tree_node *node, const std::vector<tv_slot *> &args, tv_slot *result)
{
    if (infer_cut_off())
        return;
    if (g->flags & F_Proc) {
        if (proc_info *pi = info_of(static_cast<proc_sym *>(g->link)))
            call_proc(pi, args, result);
    } else if (g->flags & F_Record) {
        call_record(args, result);
    } else if (g->flags & F_Builtin) {
        invoke_clause(static_cast<op_impl *>(g->link), node, args, result);
    }
}

}  // namespace

/* Anything may happen: an operation whose clause says nothing precise, a
   call of a value nobody can name.  Its result can be anything; every
   variable it was given may change; it may keep any value in a structure;
   and it may call any procedure it can reach through its arguments or
   through the structures. */
void any_effects(const std::vector<tv_slot *> &args, tv_slot *result, const op_impl *op)
{
    add_type(result, TI.universal);
    for (size_t i = 0; i < args.size(); i++) {
        // An argument the operation takes dereferenced is no variable to it.
        if (op != nullptr && !op->param_flags.empty()) {
            size_t k = i < op->param_flags.size() ? i : op->param_flags.size() - 1;
            if (!(op->param_flags[k] & 0x10) && (i < op->param_flags.size() || (op->param_flags[k] & 0x40)))
                continue;
        }
        assign_to(args[i], any_value());
    }
    add_first_class(TI.heap, any_value());
    std::vector<tv_slot *> unknown(static_cast<size_t>(max_arity > 0 ? max_arity : 1), any_value());
    tv_slot *ignored = scratch();
    for (size_t i = 0; i < TI.proc_bit_global.size(); i++) {
        global_sym *g = TI.proc_bit_global[i];
        if (g->flags & F_Proc)
            call_global(g, nullptr, unknown, ignored);
    }
}

void reach_proc(proc_info *pi)
{
    if (!pi->reached) {
        pi->reached = 1;
        tv_changes++;
    }
}

void add_deref(tv_slot *to, tv_slot *t)
{
    add_first_class(to, t);
    for (int b : bits_of(t, TI.first_class)) {
        if (in_row(b, TR_Tvsubs)) {
            add_row(to, TR_String);
        } else if (in_row(b, TR_Tvtbl) || in_row(b, TR_Tvmon) || in_row(b, TR_Elem) || in_row(b, TR_TblElem) ||
                   in_row(b, TR_Field)) {
            add_first_class(to, TI.heap);
        } else if (b >= TI.runs[TR_KwInt].first && b <= TI.runs[TR_KwStr].first) {
            add_first_class(to, TI.kw_value[b - TI.runs[TR_KwInt].first]);
        } else if (in_row(b, TR_Global)) {
            add_first_class(to, TI.global_types[static_cast<size_t>(b - TI.runs[TR_Global].first)]);
        } else if (in_row(b, TR_Local)) {
            size_t k = static_cast<size_t>(b - TI.runs[TR_Local].first);
            if (TI.cur != nullptr && k < TI.cur->local_types.size())
                add_first_class(to, TI.cur->local_types[k]);
            else
                add_first_class(to, any_value());
        }
    }
}

void assign_to(tv_slot *vars, tv_slot *vals)
{
    tv_slot *d = scratch();
    add_deref(d, vals);
    for (int b : bits_of(vars, TI.first_class)) {
        if (in_row(b, TR_Tvtbl) || in_row(b, TR_Tvmon) || in_row(b, TR_Elem) || in_row(b, TR_TblElem) ||
            in_row(b, TR_Field)) {
            add_first_class(TI.heap, d);
        } else if (in_row(b, TR_Global)) {
            add_first_class(TI.global_types[static_cast<size_t>(b - TI.runs[TR_Global].first)], d);
        } else if (in_row(b, TR_Local)) {
            size_t k = static_cast<size_t>(b - TI.runs[TR_Local].first);
            if (TI.cur != nullptr && k < TI.cur->local_types.size())
                add_first_class(TI.cur->local_types[k], d);
        }
        // A substring's variable receives a string, which the operations
        // that make substrings already gave it; keyword variables convert.
    }
}

/* A call of a value: whatever the callee's type says it can be. */
void invoke_value(tree_node *node, tv_slot *callee, const std::vector<tv_slot *> &args, tv_slot *result)
{
    tv_slot *d = scratch();
    add_deref(d, callee);
    if (has_row(callee, TR_Field)) {
        // A call through a field may be a method call, whose procedure the
        // class's method table names: any procedure, with any arguments.
        std::vector<tv_slot *> unknown(static_cast<size_t>(max_arity > 0 ? max_arity : 1), any_value());
        for (proc_info &pi : TI.procs)
            call_proc(&pi, unknown, result);
    }
    bool by_name = has_row(d, TR_String) || has_row(d, TR_Cset) || has_row(d, TR_Integer) || has_row(d, TR_Real);
    if (by_name) {
        // Selection of an argument by number, or a call by name.
        for (tv_slot *a : args)
            add_type(result, a);
    }
    if (by_name || tv_has_type(d, TR_Proc, false)) {
        int first = TI.runs[TR_Proc].first;
        std::vector<int> procs = bits_of(d, first);
        bool unknown = by_name || (!procs.empty() && procs[0] == first);
        if (unknown) {
            any_effects(args, result, nullptr);
            for (global_sym *g : TI.proc_bit_global)
                call_global(g, node, args, result);
        } else {
            for (int b : bits_of(d, first + 1)) {
                if (!in_row(b, TR_Proc))
                    break;
                call_global(TI.proc_bit_global[static_cast<size_t>(b - first - 1)], node, args, result);
            }
        }
    }
    if (has_row(d, TR_Coexpr)) {
        for (tv_slot *a : args)
            add_deref(TI.heap, a);
        add_type(result, TI.universal);
    }
}

void infer_kind(tree_node *n);

void infer_node(tree_node *n)
{
    if (n == nullptr || infer_cut_off())
        return;
    size_t mark = scratch_mark();
    n->ti[2] = TI.cur;
    infer_kind(n);
    scratch_release(mark);
}

void infer_kind(tree_node *n)
{
    tv_slot *res = node_type(n);
    switch (n->type) {
    case N_Int: add_row(res, TR_Integer); return;
    case N_Real: add_row(res, TR_Real); return;
    case N_Str: add_row(res, TR_String); return;
    case N_Cset: add_row(res, TR_Cset); return;
    case N_Empty: add_row(res, TR_Null); return;
    case N_Op:
    case N_Res:
    case N_Next: return;
    case N_Id: {
        int b = var_bit(static_cast<local_sym *>(n->slots[0].p));
        if (b < 0)
            add_type(res, TI.universal);
        else
            add_bit(res, b);
        return;
    }
    case N_Not:
        infer_node(kid(n, 0));
        add_row(res, TR_Null);
        return;
    case N_Alt:
    case N_If:
        for (int i = 0; i < (n->type == N_If ? 3 : 2); i++) {
            infer_node(kid(n, i));
            if (n->type == N_Alt || i > 0)
                add_type(res, node_type(kid(n, i)));
        }
        return;
    case N_Bar:
        infer_node(kid(n, 0));
        add_type(res, node_type(kid(n, 0)));
        return;
    case N_Limit:
        infer_node(kid(n, 1));
        infer_node(kid(n, 0));
        add_type(res, node_type(kid(n, 0)));
        return;
    case N_Slist: {
        // Sequences are chains as long as a procedure body.
        std::vector<tree_node *> chain;
        tree_node *s = n;
        for (; s->type == N_Slist; s = kid(s, 1)) {
            chain.push_back(s);
            infer_node(kid(s, 0));
        }
        infer_node(s);
        for (tree_node *c : chain)
            add_type(node_type(c), node_type(s));
        return;
    }
    case N_Case: {
        infer_node(kid(n, 0));
        for (tree_node *c = kid(n, 1); c != nullptr && c->type != N_Empty;) {
            tree_node *cl = c->type == N_Clist ? kid(c, 1) : c;
            infer_node(kid(cl, 0));
            infer_node(kid(cl, 1));
            add_type(res, node_type(kid(cl, 1)));
            c = c->type == N_Clist ? kid(c, 0) : nullptr;
        }
        infer_node(kid(n, 2));
        add_type(res, node_type(kid(n, 2)));
        return;
    }
    case N_Loop: {
        loops.push_back(n);
        int kw = static_cast<int>(kid(n, 0)->slots[0].i);
        infer_node(kid(n, 1));
        if (kw != Tok_Repeat)
            infer_node(kid(n, 2));
        loops.pop_back();
        if (kw == Tok_Suspend && TI.cur != nullptr)
            add_returned(TI.cur->result, node_type(kid(n, 1)));
        return;
    }
    case N_Break: {
        tree_node *loop = loops.empty() ? nullptr : loops.back();
        if (loop != nullptr)
            loops.pop_back();
        infer_node(kid(n, 0));
        if (loop != nullptr) {
            loops.push_back(loop);
            add_type(node_type(loop), node_type(kid(n, 0)));
        }
        return;
    }
    case N_Ret:
        if (kid(n, 0)->slots[0].i == Tok_Return) {
            infer_node(kid(n, 1));
            if (TI.cur != nullptr)
                add_returned(TI.cur->result, node_type(kid(n, 1)));
        }
        return;
    case N_Create:
        infer_node(kid(n, 0));
        add_row(res, TR_Coexpr);
        return;
    case N_Activat: {
        infer_node(kid(n, 1));
        infer_node(kid(n, 2));
        add_deref(TI.heap, node_type(kid(n, 1)));
        add_type(res, TI.universal);
        if (std::strcmp(optab[kid(n, 0)->slots[0].i].t_word, "@:=") == 0)
            assign_to(node_type(kid(n, 1)), any_value());
        return;
    }
    case N_Field:
        infer_node(kid(n, 0));
        add_row(res, TR_Field);
        return;
    case N_SmplAsgn: {
        tree_node *id = kid(n, 2), *e = kid(n, 3);
        infer_node(id);
        infer_node(e);
        assign_to(node_type(id), node_type(e));
        add_type(res, node_type(id));
        return;
    }
    case N_SmplAug: {
        tree_node *id = kid(n, 2), *e = kid(n, 3);
        infer_node(id);
        infer_node(e);
        tv_slot *r = spare_type(n);
        invoke_clause(static_cast<op_impl *>(n->slots[1].p), n, {node_type(id), node_type(e)}, r);
        assign_to(node_type(id), r);
        add_type(res, r);
        add_type(res, node_type(id));
        return;
    }
    case N_Augop: {
        tree_node *l = kid(n, 2), *r = kid(n, 3);
        infer_node(l);
        infer_node(r);
        tv_slot *s = spare_type(n);
        invoke_clause(static_cast<op_impl *>(n->slots[1].p), n, {node_type(l), node_type(r)}, s);
        invoke_clause(static_cast<op_impl *>(n->slots[0].p), n, {node_type(l), s}, res);
        return;
    }
    case N_InvOp: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        invoke_clause(static_cast<op_impl *>(n->slots[1].p), n, args, res);
        return;
    }
    case N_InvProc: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        if (proc_info *pi = info_of(static_cast<proc_sym *>(n->slots[1].p)))
            call_proc(pi, args, res);
        return;
    }
    case N_InvRec: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        call_record(args, res);
        return;
    }
    case N_Invok: {
        tree_node *callee = kid(n, 1);
        infer_node(callee);
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        if (callee->type == N_Empty) {
            // Mutual evaluation: the last argument is the result.
            if (!args.empty())
                add_type(res, args.back());
            return;
        }
        invoke_value(n, node_type(callee), args, res);
        return;
    }
    case N_Apply: {
        infer_node(kid(n, 0));
        infer_node(kid(n, 1));
        tv_slot *each = spare_type(n);
        add_first_class(each, TI.heap);
        add_row(each, TR_Null);
        std::vector<tv_slot *> args(static_cast<size_t>(max_arity > 0 ? max_arity : 1), each);
        invoke_value(n, node_type(kid(n, 0)), args, res);
        return;
    }
    case N_Scan: {
        tree_node *s = kid(n, 1), *body = kid(n, 2);
        infer_node(s);
        infer_node(body);
        if (std::strcmp(optab[kid(n, 0)->slots[0].i].t_word, "?:=") == 0) {
            assign_to(node_type(s), node_type(body));
            add_type(res, node_type(s));
        } else {
            add_type(res, node_type(body));
        }
        return;
    }
    case N_Sect: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, 3, &args);
        if (auto *arith = static_cast<op_impl *>(n->slots[1].p)) {
            tv_slot *j = spare_type(n);
            invoke_clause(arith, n, {args[1], args[2]}, j);
            args[2] = j;
        }
        invoke_clause(static_cast<op_impl *>(n->slots[0].p), n, args, res);
        return;
    }
    case N_Clist:
    case N_Ccls:
        infer_node(kid(n, 0));
        infer_node(kid(n, 1));
        return;
    default: unknown_node(n->type);
    }
}

}  // namespace qc
