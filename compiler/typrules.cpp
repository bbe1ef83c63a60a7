/*
 * The transfer rules of type inference: what each kind of node adds to
 * its own type and to the types of the variables, and the abstract calls of
 * procedures, record constructors and values of unknown kind.
 *
 * The locals of the procedure being interpreted are followed along the
 * flow of control: a store holds their types at the current point (C), and
 * a second store gathers the points from which failure can reach the
 * current failure target (E).  A generator, a loop and every construct
 * that control can come back to keep a resumption store of their own that
 * lives across passes and is counted, so that what flows back into them
 * (assignments made after them, before a failure resumes them) is seen by
 * the next pass and the iteration goes on until nothing grows.  An
 * assignment to a named local replaces its type (it is the only target);
 * every other change of a variable adds to what it held.  Globals, statics
 * and what structures hold keep one type for the whole program, which
 * holds however calls interleave.
 */
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/options.h"
#include "compiler/typinfer.h"
#include "translator/lexer.h"

namespace qc {

namespace {

constexpr int Tok_Repeat = 284, Tok_Return = 285, Tok_Suspend = 287;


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

/* A store: the types of the locals of the procedure being interpreted, by
   local index.  Transient stores come and go with the nodes that use them
   and are never counted; persistent ones (resumption and entry stores)
   live across passes, and their growth is counted. */
struct type_store {
    std::vector<tv_slot> h;
    bool counted = false;
    type_store *next_free = nullptr;
};

/* What the analysis keeps for one node across passes. */
struct node_flow {
    tree_node *node;
    type_store *resume = nullptr, *resume2 = nullptr, *entry = nullptr;
    /* The types of the locals the node's value names, where it is taken. */
    std::vector<std::pair<int, tv_slot>> seen;
};

std::deque<type_store> all_stores;
type_store *free_stores;
std::deque<node_flow> flows;
std::deque<proc_info> views;
size_t store_size;   /* the most locals of any procedure */
size_t nvars;        /* the locals of the procedure being interpreted */
type_store *C, *E, *D;

type_store *fresh()
{
    type_store *s = free_stores;
    if (s != nullptr) {
        free_stores = s->next_free;
    } else {
        all_stores.emplace_back();
        s = &all_stores.back();
        s->h.assign(store_size, nullptr);
    }
    for (size_t k = 0; k < nvars; k++)
        tv_empty(&s->h[k]);
    return s;
}

void release(type_store *s)
{
    if (s == nullptr || s->counted || s == D)
        return;
    s->next_free = free_stores;
    free_stores = s;
}

type_store *copy_of(const type_store *from)
{
    type_store *s = fresh();
    for (size_t k = 0; k < nvars; k++)
        s->h[k] = from->h[k];
    return s;
}

/* x gains what y holds. */
void merge(type_store *x, type_store *y)
{
    if (x == y || x == D)
        return;
    for (size_t k = 0; k < nvars; k++) {
        unsigned n = tv_union_types(&x->h[k], &y->h[k]);
        if (x->counted)
            tv_changes += n;
    }
}

node_flow *flow_of(tree_node *n)
{
    if (n->ti[3] == nullptr) {
        flows.push_back(node_flow{});
        flows.back().node = n;
        n->ti[3] = &flows.back();
    }
    return static_cast<node_flow *>(n->ti[3]);
}

type_store *persistent()
{
    all_stores.emplace_back();
    type_store *s = &all_stores.back();
    s->counted = true;
    // It only ever serves the procedure being interpreted.
    s->h.assign(nvars, nullptr);
    for (tv_slot &h : s->h)
        tv_empty(&h);
    return s;
}

type_store *resume_of(tree_node *n)
{
    node_flow *f = flow_of(n);
    if (f->resume == nullptr)
        f->resume = persistent();
    return f->resume;
}

type_store *resume2_of(tree_node *n)
{
    node_flow *f = flow_of(n);
    if (f->resume2 == nullptr)
        f->resume2 = persistent();
    return f->resume2;
}

/* The local index of a bit, or -1 when it is no local of the store. */
long local_of(int bit)
{
    if (!in_row(bit, TR_Local) || C == nullptr)
        return -1;
    size_t k = static_cast<size_t>(bit - TI.runs[TR_Local].first);
    return k < nvars ? static_cast<long>(k) : -1;
}

/* The local bits of t, in the type vectors' buffer (valid until the next
   tv_range_bits). */
int local_bits(tv_slot *t, const int **bits)
{
    const tv_run &r = TI.runs[TR_Local];
    return tv_range_bits(t, r.first, r.first + r.count - 1, bits);
}

/* Control comes back to a generator from what failed after it: its values
   leave with the stores failure brought it, and later failures go to it. */
void resumed_at(type_store *r) { merge(C, r); }
void resumable_after(type_store *r)
{
    merge(E, r);
    E = r;
}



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

/* An operand that names a local may be read as soon as it is made, before
   the operands after it change the local, or only when the operation is
   made: where the operation reads it, the local may hold either. */
struct early_reads {
    std::vector<std::pair<size_t, tv_slot>> at;
};

void note_early(tree_node *a, early_reads *e)
{
    auto *t = static_cast<tv_slot *>(a->ti[0]);
    if (t == nullptr || C == nullptr || !tv_has_type(t, TR_Local, false))
        return;
    const int *bits;
    int nbits = local_bits(t, &bits);
    for (int i = 0; i < nbits; i++) {
        long k = local_of(bits[i]);
        if (k >= 0)
            e->at.emplace_back(static_cast<size_t>(k), C->h[static_cast<size_t>(k)]);
    }
}

void join_early(early_reads *e)
{
    for (auto &a : e->at)
        tv_union_types(&C->h[a.first], &a.second);
}

void interp_args(tree_node *n, int first, int count, std::vector<tv_slot *> *args)
{
    early_reads early;
    for (int i = 0; i < count; i++) {
        tree_node *a = kid(n, first + i);
        infer_node(a);
        note_early(a, &early);
        args->push_back(node_type(a));
    }
    join_early(&early);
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
        tv_slot *h = pi->entry_types[static_cast<size_t>(k)];
        if (k < static_cast<int>(args.size()))
            add_deref(h, args[static_cast<size_t>(k)]);
        else
            add_row(h, TR_Null);
    }
    for (size_t k = static_cast<size_t>(fixed); k < args.size() && pi->proc->nargs < 0; k++)
        add_deref(TI.heap, args[k]);
    add_type(result, pi->result);
}

void call_record(record_sym *r, const std::vector<tv_slot *> &args, tv_slot *result)
{
    for (tv_slot *a : args)
        add_deref(TI.heap, a);
    add_row(TI.heap, TR_Null);
    int nfields = r == nullptr ? 0 : r->nfields;
    for (int k = 0; k < nfields; k++) {
        tv_slot *f = field_store(field_bit(r, k));
        if (k < static_cast<int>(args.size()))
            add_deref(f, args[static_cast<size_t>(k)]);
        else
            add_row(f, TR_Null);
    }
    add_bit(result, record_bit(r));
}

void call_global(global_sym *g, tree_node *node, const std::vector<tv_slot *> &args, tv_slot *result)
{
    if (infer_cut_off())
        return;
    if (g->flags & F_Proc) {
        if (proc_info *pi = info_of(static_cast<proc_sym *>(g->link)))
            call_proc(pi, args, result);
    } else if (g->flags & F_Record) {
        call_record(static_cast<record_sym *>(g->link), args, result);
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
    for (tv_slot *f : TI.field_types)
        add_first_class(f, any_value());
    for (tv_slot *f : TI.list_elems)
        add_first_class(f, any_value());
    for (auto *v : {&TI.tbl_keys, &TI.tbl_vals, &TI.set_members})
        for (tv_slot *f : *v)
            add_first_class(f, any_value());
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
        } else if (in_row(b, TR_Elem)) {
            add_first_class(to, elem_store(b));
        } else if (in_row(b, TR_Tvtbl)) {
            add_first_class(to, site_store(TI.tbl_vals, TR_Tvtbl, b));
        } else if (in_row(b, TR_TblElem)) {
            add_first_class(to, site_store(TI.tbl_vals, TR_TblElem, b));
        } else if (in_row(b, TR_Tvmon)) {
            add_first_class(to, TI.heap);
        } else if (in_row(b, TR_Field)) {
            add_first_class(to, field_store(b));
        } else if (b >= TI.runs[TR_KwInt].first && b <= TI.runs[TR_KwStr].first) {
            add_first_class(to, TI.kw_value[b - TI.runs[TR_KwInt].first]);
        } else if (in_row(b, TR_Global)) {
            add_first_class(to, TI.global_types[static_cast<size_t>(b - TI.runs[TR_Global].first)]);
        } else if (in_row(b, TR_Local)) {
            size_t k = static_cast<size_t>(b - TI.runs[TR_Local].first);
            long c = local_of(b);
            if (c >= 0)
                add_first_class(to, &C->h[static_cast<size_t>(c)]);
            else if (TI.cur != nullptr && k < TI.cur->local_types.size())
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
        if (in_row(b, TR_Tvtbl) || in_row(b, TR_TblElem)) {
            // The value goes to the table's site; its key came with the
            // subscript that made the variable.
            add_first_class(site_store(TI.tbl_vals, in_row(b, TR_Tvtbl) ? TR_Tvtbl : TR_TblElem, b), d);
            add_first_class(TI.heap, d);
        } else if (in_row(b, TR_Tvmon)) {
            add_first_class(TI.heap, d);
        } else if (in_row(b, TR_Elem)) {
            // The heap too, as for fields.
            add_first_class(elem_store(b), d);
            add_first_class(TI.heap, d);
        } else if (in_row(b, TR_Field)) {
            // What reads structures whole (sorting, copying, generating
            // their elements) reads fields from the heap too.
            add_first_class(field_store(b), d);
            add_first_class(TI.heap, d);
        } else if (in_row(b, TR_Global)) {
            add_first_class(TI.global_types[static_cast<size_t>(b - TI.runs[TR_Global].first)], d);
        } else if (in_row(b, TR_Local)) {
            // Which of several variables changes is not known: each may
            // keep what it held.
            long c = local_of(b);
            if (c >= 0) {
                tv_union_types(&C->h[static_cast<size_t>(c)], d);
                tv_union_types(TI.cur->local_types[static_cast<size_t>(c)], d);
            }
        }
        // A substring's variable receives a string, which the operations
        // that make substrings already gave it; keyword variables convert.
    }
}

/* The record of a record bit; null for bit 0, the records no declaration
   names. */
record_sym *record_of(int bit)
{
    size_t k = static_cast<size_t>(bit - TI.runs[TR_Record].first);
    return k >= 1 && k - 1 < TI.records.size() ? TI.records[k - 1] : nullptr;
}

bool has_field(const field_sym *fs, const record_sym *r, int *index)
{
    for (const field_rec *fr = fs == nullptr ? nullptr : fs->recs; fr != nullptr; fr = fr->next)
        if (fr->rec == r) {
            *index = fr->index;
            return true;
        }
    return false;
}

/* The record bits of t, copied out of the module's buffer. */
std::vector<int> record_bits(tv_slot *t)
{
    const tv_run &r = TI.runs[TR_Record];
    const int *b;
    int n = tv_range_bits(t, r.first, r.first + r.count - 1, &b);
    return std::vector<int>(b, b + n);
}

/* A call of obj.name may run a method, as the run time finds it: obj is a
   record without the field whose second field holds a methods record
   that has it, and the method gets the object (or the self the object's
   first field holds) before the arguments.  Answers false when an object,
   a methods record or a method may be one no declaration names. */
bool call_methods(tree_node *node, tree_node *field, const std::vector<tv_slot *> &args, tv_slot *result)
{
    field_sym *m = field_lookup(str_intern("__m"));
    if (m == nullptr || m->recs == nullptr)
        return true;   // the program makes no objects
    field_sym *fs = field_lookup(kid(field, 1)->slots[0].s);
    tv_slot *obj = scratch();
    add_deref(obj, node_type(kid(field, 0)));
    for (int rb : record_bits(obj)) {
        record_sym *r = record_of(rb);
        int at;
        if (r == nullptr)
            return false;
        if (has_field(fs, r, &at) || r->nfields < 2)
            continue;
        tv_slot *self = scratch();
        tv_union(self, obj, TI.total);
        add_first_class(self, field_store(field_bit(r, 0)));
        std::vector<tv_slot *> with_self{self};
        with_self.insert(with_self.end(), args.begin(), args.end());
        for (int mb : record_bits(field_store(field_bit(r, 1)))) {
            record_sym *mr = record_of(mb);
            if (mr == nullptr)
                return false;
            if (!has_field(fs, mr, &at))
                continue;
            tv_slot *method = field_store(field_bit(mr, at));
            const int first = TI.runs[TR_Proc].first;
            // A name invokes by name; an unknown procedure is any.
            if (has_row(method, TR_String) || has_row(method, TR_Cset) || has_row(method, TR_Integer) ||
                has_row(method, TR_Real) || (tv_has_type(method, TR_Proc, false) && bits_of(method, first).front() == first))
                return false;
            for (int b : bits_of(method, first + 1)) {
                if (!in_row(b, TR_Proc))
                    break;
                call_global(TI.proc_bit_global[static_cast<size_t>(b - first - 1)], node, with_self, result);
            }
        }
    }
    return true;
}

/* A call of a value: whatever the callee's type says it can be. */
void invoke_value(tree_node *node, tv_slot *callee, const std::vector<tv_slot *> &args, tv_slot *result)
{
    tv_slot *d = scratch();
    add_deref(d, callee);
    tree_node *field = node == nullptr ? nullptr : kid(node, node->type == N_Apply ? 0 : 1);
    if (field != nullptr && field->type == N_Field && !call_methods(node, field, args, result)) {
        // A method of an object no declaration names: any procedure, with
        // any arguments.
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

namespace {

constexpr int Tok_Every = 271, Tok_Until = 290, Tok_While = 291;

struct loop_ctx {
    tree_node *loop;
    type_store *brk;      /* where break goes */
    type_store *outer;    /* where the loop's own failure goes */
    type_store *cont;     /* where next goes */
    type_store *resume2;  /* what fails back into a break expression */
};
std::vector<loop_ctx> loop_stack;

/* The store of a bounded expression's every exit: its failures go on to
   what follows it as well as its success. */
void bounded(tree_node *n)
{
    type_store *saved = E, *t = fresh();
    E = t;
    infer_node(n);
    merge(C, t);
    release(t);
    E = saved;
}

bool can_fail(const op_impl *op)
{
    return op == nullptr || op->body == nullptr || (op->return_flags & 2) ||
           ((op->return_flags & 8) && flag_error_conversion);
}

bool can_suspend(const op_impl *op) { return op == nullptr || op->body == nullptr || (op->return_flags & 4); }

void call_op(op_impl *op, tree_node *n, const std::vector<tv_slot *> &args, tv_slot *result, type_store *r)
{
    bool gen = can_suspend(op);
    if (gen)
        resumed_at(r);
    invoke_clause(op, n, args, result);
    if (can_fail(op))
        merge(E, C);
    if (gen)
        resumable_after(r);
}

/* The types of the locals that n's value names, as they are here. */
void note_seen(tree_node *n)
{
    tv_slot *res = static_cast<tv_slot *>(n->ti[0]);
    if (res == nullptr || C == nullptr || !tv_has_type(res, TR_Local, false))
        return;
    node_flow *f = flow_of(n);
    const int *bits;
    int nbits = local_bits(res, &bits);
    for (int i = 0; i < nbits; i++) {
        long k = local_of(bits[i]);
        if (k < 0)
            continue;
        tv_slot *slot = nullptr;
        for (auto &e : f->seen)
            if (e.first == k)
                slot = &e.second;
        if (slot == nullptr) {
            f->seen.emplace_back(static_cast<int>(k), nullptr);
            slot = &f->seen.back().second;
            tv_empty(slot);
        }
        tv_union_types(slot, &C->h[static_cast<size_t>(k)]);
    }
}

/* An assignment to a named local: the local holds the new value alone. */
bool replace_local(tree_node *id, tv_slot *value)
{
    if (id->type != N_Id || C == nullptr)
        return false;
    int b = var_bit(static_cast<local_sym *>(id->slots[0].p));
    long k = b < 0 ? -1 : local_of(b);
    if (k < 0)
        return false;
    tv_slot *d = scratch();
    add_deref(d, value);
    tv_slot *h = &C->h[static_cast<size_t>(k)];
    tv_empty(h);
    tv_union_types(h, d);
    tv_union_types(TI.cur->local_types[static_cast<size_t>(k)], d);
    return true;
}

void infer_loop(tree_node *n)
{
    int kw = static_cast<int>(kid(n, 0)->slots[0].i);
    type_store *r = resume_of(n), *r2 = resume2_of(n);
    type_store *e0 = E;
    loop_stack.push_back(loop_ctx{n, fresh(), e0, r, r2});
    auto body = [&](tree_node *b) {
        // Every turn of the body is a bounded expression of its own.
        bounded(b);
    };
    switch (kw) {
    case Tok_Every:
    case Tok_Suspend: {
        infer_node(kid(n, 1));
        if (kw == Tok_Suspend && TI.cur != nullptr)
            add_returned(TI.cur->result, node_type(kid(n, 1)));
        // After the body the control is resumed, from where it left E.
        type_store *ctl = E;
        loop_stack.back().cont = ctl;
        body(kid(n, 2));
        merge(ctl, C);
        break;
    }
    case Tok_Repeat:
        merge(C, r);
        E = r;
        body(kid(n, 1));
        merge(r, C);
        break;
    case Tok_While:
        merge(C, r);
        infer_node(kid(n, 1));
        E = r;
        body(kid(n, 2));
        merge(r, C);
        break;
    case Tok_Until: {
        merge(C, r);
        type_store *t = fresh();
        E = t;
        infer_node(kid(n, 1));
        merge(e0, C);
        release(C);
        C = t;
        E = r;
        body(kid(n, 2));
        merge(r, C);
        break;
    }
    default: unknown_node(n->type);
    }
    release(C);
    C = loop_stack.back().brk;
    loop_stack.pop_back();
    E = r2;
}

void infer_kind(tree_node *n);

}  // namespace

void infer_node(tree_node *n)
{
    if (n == nullptr || infer_cut_off())
        return;
    size_t mark = scratch_mark();
    n->ti[2] = TI.cur;
    infer_kind(n);
    note_seen(n);
    scratch_release(mark);
}

namespace {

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
    case N_Res: return;
    case N_Id: {
        int b = var_bit(static_cast<local_sym *>(n->slots[0].p));
        if (b < 0)
            add_type(res, TI.universal);
        else
            add_bit(res, b);
        return;
    }
    case N_Not: {
        type_store *e0 = E, *t = fresh();
        E = t;
        infer_node(kid(n, 0));
        merge(e0, C);
        release(C);
        C = t;
        E = e0;
        add_row(res, TR_Null);
        return;
    }
    case N_Alt: {
        type_store *r = resume_of(n), *e0 = E, *t = fresh();
        E = t;
        infer_node(kid(n, 0));
        type_store *c1 = C, *e1 = E;
        // The second alternative starts where the first fails: from its
        // own failures (they went to t), and, once it has given its
        // values, from what fails after the alternation and resumes it.
        // Only that later failure feeds r, so a bounded alternation, which
        // nothing resumes, adds no store of its first alternative to what
        // follows it.
        merge(t, r);
        C = t;
        E = e0;
        infer_node(kid(n, 1));
        merge(C, c1);
        release(c1);
        // What fails after a value of the first alternative resumes that
        // alternative's generators before the second runs.
        if (e1 != t)
            merge(e1, r);
        resumable_after(r);
        add_type(res, node_type(kid(n, 0)));
        add_type(res, node_type(kid(n, 1)));
        return;
    }
    case N_If: {
        // The condition is bounded: what follows it never resumes it.
        tree_node *els = kid(n, 2);
        type_store *e0 = E, *t = fresh();
        E = t;
        infer_node(kid(n, 0));
        E = e0;
        if (els == nullptr || els->type == N_Empty) {
            merge(e0, t);
            release(t);
            infer_node(kid(n, 1));
            add_type(res, node_type(kid(n, 1)));
            return;
        }
        type_store *r = resume_of(n);
        infer_node(kid(n, 1));
        type_store *c1 = C;
        merge(E, r);
        C = t;
        E = e0;
        infer_node(els);
        merge(C, c1);
        release(c1);
        resumable_after(r);
        add_type(res, node_type(kid(n, 1)));
        add_type(res, node_type(els));
        return;
    }
    case N_Bar: {
        type_store *r = resume_of(n);
        merge(C, r);
        resumable_after(r);
        infer_node(kid(n, 0));
        add_type(res, node_type(kid(n, 0)));
        return;
    }
    case N_Limit: {
        type_store *r = resume_of(n);
        infer_node(kid(n, 1));
        merge(E, C);
        merge(E, r);
        infer_node(kid(n, 0));
        resumable_after(r);
        add_type(res, node_type(kid(n, 0)));
        return;
    }
    case N_Slist: {
        // Sequences are chains as long as a procedure body.
        std::vector<tree_node *> chain;
        tree_node *s = n;
        for (; s->type == N_Slist; s = kid(s, 1)) {
            chain.push_back(s);
            bounded(kid(s, 0));
        }
        infer_node(s);
        for (tree_node *c : chain)
            add_type(node_type(c), node_type(s));
        return;
    }
    case N_Case: {
        type_store *r = resume_of(n), *e0 = E, *v = fresh();
        infer_node(kid(n, 0));
        std::vector<tree_node *> clauses;
        for (tree_node *c = kid(n, 1); c != nullptr && c->type != N_Empty;) {
            clauses.push_back(c->type == N_Clist ? kid(c, 1) : c);
            c = c->type == N_Clist ? kid(c, 0) : nullptr;
        }
        // Clauses are tried in the order they are written.
        for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) {
            tree_node *cl = *it;
            type_store *t = fresh();
            E = t;
            infer_node(kid(cl, 0));
            // A value that does not match resumes the selector.
            merge(E, C);
            E = e0;
            infer_node(kid(cl, 1));
            merge(v, C);
            release(C);
            C = t;
            merge(E, r);
            add_type(res, node_type(kid(cl, 1)));
        }
        if (tree_node *d = kid(n, 2)) {
            E = e0;
            infer_node(d);
            merge(v, C);
            merge(E, r);
            add_type(res, node_type(d));
        } else {
            merge(e0, C);
        }
        release(C);
        C = v;
        E = r;
        return;
    }
    case N_Loop: infer_loop(n); return;
    case N_Break: {
        if (loop_stack.empty()) {
            infer_node(kid(n, 0));
            return;
        }
        loop_ctx ctx = loop_stack.back();
        loop_stack.pop_back();
        E = ctx.outer;
        infer_node(kid(n, 0));
        loop_stack.push_back(ctx);
        merge(ctx.brk, C);
        merge(E, ctx.resume2);
        release(C);
        C = fresh();
        E = D;
        add_type(node_type(ctx.loop), node_type(kid(n, 0)));
        return;
    }
    case N_Next: {
        merge(loop_stack.empty() ? E : loop_stack.back().cont, C);
        release(C);
        C = fresh();
        E = D;
        return;
    }
    case N_Ret:
        if (kid(n, 0)->slots[0].i == Tok_Return) {
            type_store *saved = E, *t = fresh();
            E = t;
            infer_node(kid(n, 1));
            E = saved;
            release(t);
            if (TI.cur != nullptr)
                add_returned(TI.cur->result, node_type(kid(n, 1)));
        }
        release(C);
        C = fresh();
        E = D;
        return;
    case N_Create: {
        // The body runs later, on copies of the locals as they are here.
        node_flow *f = flow_of(n);
        if (f->entry == nullptr)
            f->entry = persistent();
        merge(f->entry, C);
        type_store *c0 = C, *e0 = E;
        std::vector<loop_ctx> outer;
        outer.swap(loop_stack);
        C = copy_of(f->entry);
        type_store *t = fresh();
        E = t;
        infer_node(kid(n, 0));
        // The next activation resumes the body where this one left it.
        merge(E, C);
        release(C);
        release(t);
        C = c0;
        E = e0;
        loop_stack.swap(outer);
        add_row(res, TR_Coexpr);
        return;
    }
    case N_Activat: {
        early_reads early;
        infer_node(kid(n, 1));
        note_early(kid(n, 1), &early);
        infer_node(kid(n, 2));
        join_early(&early);
        note_seen(kid(n, 2));
        add_deref(TI.heap, node_type(kid(n, 1)));
        add_type(res, TI.universal);
        if (std::strcmp(optab[kid(n, 0)->slots[0].i].t_word, "@:=") == 0)
            assign_to(node_type(kid(n, 1)), any_value());
        merge(E, C);
        return;
    }
    case N_Field: {
        infer_node(kid(n, 0));
        if (flag_error_conversion)
            merge(E, C);
        tv_slot *obj = scratch();
        add_deref(obj, node_type(kid(n, 0)));
        field_sym *fs = field_lookup(kid(n, 1)->slots[0].s);
        // A record made where no declaration names it is looked up by name
        // at run time: any field.  A declared record without the field has
        // none to give (a class object's methods are found by the call).
        bool unknown = fs == nullptr;
        const int first = TI.runs[TR_Record].first;
        const int *bits;
        int nb = tv_range_bits(obj, first, first + TI.runs[TR_Record].count - 1, &bits);
        std::vector<int> recs(bits, bits + nb);
        for (int rb : recs) {
            if (fs != nullptr)
                for (field_rec *fr = fs->recs; fr != nullptr; fr = fr->next)
                    if (record_bit(fr->rec) == rb)
                        add_bit(res, field_bit(fr->rec, fr->index));
            unknown |= rb == first;
        }
        if (unknown)
            add_bit(res, TI.runs[TR_Field].first);
        return;
    }
    case N_SmplAsgn: {
        tree_node *id = kid(n, 2), *e = kid(n, 3);
        infer_node(id);
        infer_node(e);
        if (!replace_local(id, node_type(e)))
            assign_to(node_type(id), node_type(e));
        add_type(res, node_type(id));
        return;
    }
    case N_SmplAug: {
        tree_node *id = kid(n, 2), *e = kid(n, 3);
        early_reads early;
        infer_node(id);
        note_early(id, &early);
        infer_node(e);
        join_early(&early);
        tv_slot *r = spare_type(n);
        call_op(static_cast<op_impl *>(n->slots[1].p), n, {node_type(id), node_type(e)}, r, resume_of(n));
        if (!replace_local(id, r))
            assign_to(node_type(id), r);
        add_type(res, r);
        add_type(res, node_type(id));
        return;
    }
    case N_Augop: {
        tree_node *l = kid(n, 2), *r = kid(n, 3);
        early_reads early;
        infer_node(l);
        note_early(l, &early);
        infer_node(r);
        join_early(&early);
        tv_slot *s = spare_type(n);
        call_op(static_cast<op_impl *>(n->slots[1].p), n, {node_type(l), node_type(r)}, s, resume_of(n));
        call_op(static_cast<op_impl *>(n->slots[0].p), n, {node_type(l), s}, res, resume2_of(n));
        return;
    }
    case N_InvOp: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        call_op(static_cast<op_impl *>(n->slots[1].p), n, args, res, resume_of(n));
        return;
    }
    case N_InvProc: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        auto *p = static_cast<proc_sym *>(n->slots[1].p);
        bool gen = (p->result_flags & 4) != 0;
        type_store *r = gen ? resume_of(n) : nullptr;
        if (gen)
            resumed_at(r);
        if (proc_info *pi = info_of(p))
            call_proc(pi, args, res);
        if ((p->result_flags & 2) || flag_error_conversion)
            merge(E, C);
        if (gen)
            resumable_after(r);
        return;
    }
    case N_InvRec: {
        std::vector<tv_slot *> args;
        interp_args(n, 2, n_of(n), &args);
        call_record(static_cast<record_sym *>(n->slots[1].p), args, res);
        if (flag_error_conversion)
            merge(E, C);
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
        type_store *r = resume_of(n);
        resumed_at(r);
        invoke_value(n, node_type(callee), args, res);
        merge(E, C);
        resumable_after(r);
        return;
    }
    case N_Apply: {
        early_reads early;
        infer_node(kid(n, 0));
        note_early(kid(n, 0), &early);
        infer_node(kid(n, 1));
        join_early(&early);
        tv_slot *each = spare_type(n);
        add_first_class(each, TI.heap);
        add_row(each, TR_Null);
        std::vector<tv_slot *> args(static_cast<size_t>(max_arity > 0 ? max_arity : 1), each);
        type_store *r = resume_of(n);
        resumed_at(r);
        invoke_value(n, node_type(kid(n, 0)), args, res);
        merge(E, C);
        resumable_after(r);
        return;
    }
    case N_Scan: {
        tree_node *s = kid(n, 1), *body = kid(n, 2);
        infer_node(s);
        merge(E, C);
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
            call_op(arith, n, {args[1], args[2]}, j, resume2_of(n));
            args[2] = j;
        }
        call_op(static_cast<op_impl *>(n->slots[0].p), n, args, res, resume_of(n));
        return;
    }
    default: unknown_node(n->type);
    }
}

}  // namespace

void flow_reset(size_t most_locals)
{
    all_stores.clear();
    flows.clear();
    views.clear();
    loop_stack.clear();
    free_stores = nullptr;
    store_size = most_locals;
    nvars = most_locals;
    C = E = nullptr;
    D = fresh();
}

void infer_body(proc_info *pi)
{
    TI.cur = pi;
    nvars = pi->locals.size();
    int nparams = std::abs(pi->proc->nargs);
    C = fresh();
    for (size_t k = 0; k < nvars; k++) {
        if (static_cast<int>(k) < nparams) {
            C->h[k] = *pi->entry_types[k];
            tv_union_types(pi->local_types[k], pi->entry_types[k]);
        } else {
            tv_set_range(&C->h[k], TR_Null);
        }
    }
    // The initial clause runs at the first call only.
    type_store *entry = copy_of(C);
    E = D;
    bounded(kid(pi->proc->tree, 1));
    merge(C, entry);
    release(entry);
    E = D;
    infer_node(kid(pi->proc->tree, 2));
    release(C);
    C = E = nullptr;
    E = nullptr;
    TI.cur = nullptr;
}

void flow_finish()
{
    // A node whose value names locals answers for their types where it is
    // taken: it gets its own view of its procedure, shared by every node
    // that sees the same types.
    std::map<std::pair<proc_info *, std::vector<std::pair<int, const type_vec *>>>, proc_info *> made;
    for (node_flow &f : flows) {
        if (f.seen.empty())
            continue;
        auto *owner = static_cast<proc_info *>(f.node->ti[2]);
        if (owner == nullptr)
            continue;
        std::vector<std::pair<int, const type_vec *>> key;
        for (auto &e : f.seen)
            key.emplace_back(e.first, e.second);
        auto it = made.find({owner, key});
        if (it == made.end()) {
            views.push_back(*owner);
            proc_info *v = &views.back();
            for (auto &e : f.seen) {
                tv_slot *h = tv_new();
                *h = e.second;
                v->local_types[static_cast<size_t>(e.first)] = h;
            }
            it = made.emplace(std::make_pair(owner, key), v).first;
        }
        f.node->ti[2] = it->second;
    }
}

void local_reads(std::vector<std::pair<tree_node *, tv_slot *>> *out)
{
    for (node_flow &f : flows)
        if (f.node->type == N_Id && f.seen.size() == 1)
            out->emplace_back(f.node, &f.seen[0].second);
}

}  // namespace qc
