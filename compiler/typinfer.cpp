/*
 * The inference driver: the layout of the type bits, the types of the
 * variables, the set-up, and the iteration to a fixed point with its
 * cut-off, after which the program is compiled as without inference.
 */
#include "compiler/typinfer.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "compiler/codegen.h"
#include "compiler/options.h"

namespace qc {

infer_state TI;
std::uint64_t infer_cutoff = 12000000;

namespace {

/* Global index of a global or static symbol. */
std::unordered_map<const void *, int> global_index;
std::unordered_map<const proc_sym *, int> proc_index;
std::unordered_map<const global_sym *, int> proc_bits;
/* Local index of a parameter or local of its procedure. */
std::unordered_map<const local_sym *, int> local_index;

bool cut_off;

/* List allocation sites by node: the node's index among them. */
std::unordered_map<const tree_node *, int> list_sites;
/* Table and set allocation sites likewise; their bit 0 is "no known site". */
std::unordered_map<const tree_node *, int> table_sites, set_sites;
constexpr int FirstSiteBit = 2;   /* after "no known site" and main's arguments */

/* Scratch types live while the node that took them is interpreted.  They
   come from chunks of their own, so that a merge can tell them from the
   persistent types, whose growth alone is counted. */
constexpr size_t ScratchChunk = 4096;
std::vector<std::unique_ptr<tv_slot[]>> scratch_chunks;
size_t scratch_top;

/* The first-class rows in the order of their bits, then the variables. */
constexpr int layout[] = {
    TR_String, TR_Integer, TR_Record, TR_Proc,  TR_Coexpr, TR_Null,    TR_Cset,    TR_Real,
    TR_List,   TR_Table,   TR_File,   TR_Pattern, TR_Set,  TR_Other,   TR_Tvsubs,  TR_Tvtbl,
    TR_Tvmon,  TR_KwInt,   TR_KwSubj, TR_KwPos, TR_KwEvent, TR_KwWin,  TR_KwStr,   TR_Elem,
    TR_TblElem, TR_Field,  TR_Global, TR_Local,
};
constexpr int n_first_class = 14;

/* What each keyword variable can hold, by the rows its value can be. */
void keyword_values()
{
    static const int rows[6][14] = {
        {TR_Integer, -1},
        {TR_String, -1},
        {TR_Integer, -1},
        {TR_String, TR_Integer, TR_Record, TR_Proc, TR_Coexpr, TR_Null, TR_Cset, TR_Real, TR_List, TR_Table, TR_File,
         TR_Pattern, TR_Set, TR_Other},
        {TR_Null, TR_File, -1},
        {TR_String, -1},
    };
    for (int k = 0; k < 6; k++) {
        TI.kw_value[k] = tv_new();
        for (int i = 0; i < 14 && rows[k][i] >= 0; i++)
            tv_set_range(TI.kw_value[k], rows[k][i]);
    }
}

bool is_value_global(const global_sym *g)
{
    return (g->flags & (F_Proc | F_Record | F_Builtin)) != 0;
}

/* Numbers the proc bits, the globals and statics, and each procedure's
   locals, in the order of the symbol tables, so that the layout (and with
   it the generated C) depends on the program alone. */
int number_symbols(int *nglobals)
{
    global_index.clear();
    proc_index.clear();
    proc_bits.clear();
    local_index.clear();
    TI.proc_bit_global.clear();
    TI.procs.clear();
    int g = 0;
    for (global_sym *bucket : global_list)
        for (global_sym *s = bucket; s != nullptr; s = s->next) {
            if (is_value_global(s) && !(s->flags & F_SmplInv)) {
                proc_bits[s] = static_cast<int>(TI.proc_bit_global.size());
                TI.proc_bit_global.push_back(s);
            }
            // A constant only ever called directly is never a variable's
            // value, so it needs no bit (which keeps the vectors short).
            if (!(s->flags & F_SmplInv))
                global_index[s] = g++;
            if ((s->flags & F_Proc) && s->link != nullptr)
                for (local_sym *l = static_cast<proc_sym *>(s->link)->statics; l != nullptr; l = l->next_decl)
                    global_index[l] = g++;
        }
    int most = 0;
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next) {
        proc_index[p] = static_cast<int>(TI.procs.size());
        TI.procs.push_back(proc_info{});
        proc_info &pi = TI.procs.back();
        pi.proc = p;
        std::vector<local_sym *> args;
        for (local_sym *l = p->args; l != nullptr; l = l->next_decl)
            args.push_back(l);
        // The list holds the last declared first.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            pi.locals.push_back(*it);
        for (local_sym *l = p->dynamics; l != nullptr; l = l->next_decl)
            pi.locals.push_back(l);
        for (size_t i = 0; i < pi.locals.size(); i++)
            local_index[pi.locals[i]] = static_cast<int>(i);
        if (static_cast<int>(pi.locals.size()) > most)
            most = static_cast<int>(pi.locals.size());
    }
    *nglobals = g;
    return most;
}

/* Whether an operation's clause makes a structure of the row of its own. */
bool makes(const db_node *b, int row)
{
    if (b == nullptr)
        return false;
    if (b->kind == 28 && !b->nums.empty() && b->nums[0] == row)
        return true;
    for (const db_node *k : b->kids)
        if (makes(k, row))
            return true;
    return false;
}

bool op_makes(const void *op, int row)
{
    return op != nullptr && makes(static_cast<const op_impl *>(op)->body, row);
}

void add_site(const tree_node *n, const void *op1, const void *op2)
{
    std::pair<std::unordered_map<const tree_node *, int> *, int> kinds[] = {
        {&list_sites, TR_List}, {&table_sites, TR_Table}, {&set_sites, TR_Set}};
    for (auto &k : kinds)
        if ((op_makes(op1, k.second) || op_makes(op2, k.second)) && !k.first->count(n))
            k.first->emplace(n, static_cast<int>(k.first->size()));
}

/* The slots of a node that hold its operand trees, [first, last): the
   slots before them hold the operation's record, a count or a name, which
   the kind tells apart; a field reference's last slot is the field name. */
std::pair<int, int> operand_slots(const tree_node *n)
{
    int first = 0;
    switch (n->type) {
    case N_InvOp:
    case N_InvProc:
    case N_InvRec:
    case N_SmplAsgn:
    case N_SmplAug:
    case N_Augop:
    case N_Sect: first = 2; break;
    case N_Invok:
    case N_Loop:
    case N_Ret:
    case N_Scan:
    case N_Activat: first = 1; break;
    default: break;
    }
    return {first, n->type == N_Field ? 1 : n->nslots};
}

/* Numbers the nodes that make lists, in procedure-list and tree order, so
   that the bits (and the generated C) depend on the program alone. */
void number_list_sites(tree_node *n)
{
    if (n == nullptr)
        return;
    switch (n->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty:
    case N_Op:
    case N_Res:
    case N_Next:
    case N_Id: return;
    case N_InvOp:
    case N_SmplAug: add_site(n, n->slots[1].p, nullptr); break;
    case N_Augop:
    case N_Sect: add_site(n, n->slots[0].p, n->slots[1].p); break;
    default: break;
    }
    auto [first, last] = operand_slots(n);
    for (int i = first; i < last; i++)
        number_list_sites(kid(n, i));
}

void lay_out(int nglobals, int nlocals)
{
    int count[TR_Count];
    for (int &c : count)
        c = 1;
    count[TR_List] = count[TR_Elem] = FirstSiteBit + static_cast<int>(list_sites.size());
    // A table's element variables, trapped or not, are of its site too.
    count[TR_Table] = count[TR_TblElem] = count[TR_Tvtbl] = 1 + static_cast<int>(table_sites.size());
    count[TR_Set] = 1 + static_cast<int>(set_sites.size());
    count[TR_Proc] = 1 + static_cast<int>(TI.proc_bit_global.size());
    // Fields of the records by record number, so the layout follows the
    // order of the declarations.
    int nrecords = 0;
    for (record_sym *r = record_list; r != nullptr; r = r->next)
        nrecords = std::max(nrecords, r->record_num + 1);
    TI.field_base.assign(static_cast<size_t>(nrecords), 0);
    std::vector<int> nfields(static_cast<size_t>(nrecords), 0);
    TI.records.assign(static_cast<size_t>(nrecords), nullptr);
    for (record_sym *r = record_list; r != nullptr; r = r->next) {
        nfields[static_cast<size_t>(r->record_num)] = r->nfields;
        TI.records[static_cast<size_t>(r->record_num)] = r;
    }
    int fields = 1;
    for (int i = 0; i < nrecords; i++) {
        TI.field_base[static_cast<size_t>(i)] = fields;
        fields += nfields[static_cast<size_t>(i)];
    }
    count[TR_Record] = 1 + nrecords;
    count[TR_Field] = fields;
    count[TR_Global] = nglobals;
    count[TR_Local] = nlocals;
    int b = 0;
    for (int i = 0; i < TR_Count; i++) {
        int row = layout[i];
        TI.runs[row] = {b, count[row]};
        b += count[row];
        if (i == n_first_class - 1)
            TI.first_class = b;
    }
    TI.total = b;
}

/* The locals named anywhere in a tree. */
void names_in(tree_node *n, std::vector<const local_sym *> *seen)
{
    if (n == nullptr)
        return;
    switch (n->type) {
    case N_Id: seen->push_back(static_cast<const local_sym *>(n->slots[0].p)); return;
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty:
    case N_Op:
    case N_Res:
    case N_Next: return;
    default: break;
    }
    auto [first, last] = operand_slots(n);
    for (int i = first; i < last; i++)
        names_in(kid(n, i), seen);
}

/* An expression that always produces a first value. */
bool cannot_fail(tree_node *e)
{
    switch (e->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty:
    case N_Id:
    case N_Create: return true;
    // One alternative that always gives a value is enough: the other is
    // either tried first, or only after that value.
    case N_Alt: return cannot_fail(kid(e, 0)) || cannot_fail(kid(e, 1));
    case N_InvOp: {
        // An operation whose record says it never fails (&null among
        // them), on operands that never fail; a run-time error that
        // error conversion would turn into failure counts as failure.
        auto *op = static_cast<const op_impl *>(e->slots[1].p);
        if (op == nullptr || op->body == nullptr || (op->return_flags & 2) ||
            ((op->return_flags & 8) && flag_error_conversion))
            return false;
        for (int i = 0; i < n_of(e); i++)
            if (!cannot_fail(kid(e, 2 + i)))
                return false;
        return true;
    }
    default: return false;
    }
}

/* A local that the body's first statements assign, before anything names
   it, by an assignment that cannot fail, is never seen null: its initial
   value is no type of it.  Statements of a sequence run in order, and
   nothing in a procedure goes back to an earlier one. */
void drop_unseen_nulls(proc_info &pi)
{
    std::vector<const local_sym *> seen;
    names_in(kid(pi.proc->tree, 1), &seen);
    int nparams = std::abs(pi.proc->nargs);
    tree_node *s = kid(pi.proc->tree, 2);
    while (s != nullptr) {
        tree_node *stmt = s->type == N_Slist ? kid(s, 0) : s;
        if (stmt->type == N_SmplAsgn && cannot_fail(kid(stmt, 3))) {
            auto *l = static_cast<const local_sym *>(kid(stmt, 2)->slots[0].p);
            names_in(kid(stmt, 3), &seen);
            auto it = local_index.find(l);
            bool named = false;
            for (const local_sym *x : seen)
                named |= x == l;
            if (it != local_index.end() && it->second >= nparams && !named && !(l->flags & F_Static))
                tv_empty(pi.local_types[static_cast<size_t>(it->second)]);
        }
        names_in(stmt, &seen);
        s = s->type == N_Slist ? kid(s, 1) : nullptr;
    }
}

/* Whether evaluating the expression runs none of the program's own code:
   no call, no co-expression, no operation whose effects are not known. */
bool runs_no_procedure(tree_node *n)
{
    if (n == nullptr)
        return true;
    switch (n->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset:
    case N_Empty:
    case N_Id: return true;
    case N_Alt: return runs_no_procedure(kid(n, 0)) && runs_no_procedure(kid(n, 1));
    case N_SmplAsgn: return kid(n, 2)->type == N_Id && runs_no_procedure(kid(n, 3));
    case N_InvOp: {
        auto *op = static_cast<const op_impl *>(n->slots[1].p);
        if (op == nullptr || clause_is_catch_all(op))
            return false;
        for (int i = 0; i < n_of(n); i++)
            if (!runs_no_procedure(kid(n, 2 + i)))
                return false;
        return true;
    }
    default: return false;
    }
}

/* A global that main's first statements assign, before anything names it,
   by an assignment that cannot fail, is never seen null: nothing but
   those statements runs before it, as long as they call nothing (and no
   procedure is a value some operation could call). */
void drop_unseen_global_nulls(proc_info &mainp)
{
    for (global_sym *g : TI.proc_bit_global)
        if (g->flags & F_Proc)
            return;
    if (!runs_no_procedure(kid(mainp.proc->tree, 1)))
        return;
    std::vector<const local_sym *> seen;
    names_in(kid(mainp.proc->tree, 1), &seen);
    const tv_run &globals = TI.runs[TR_Global];
    for (tree_node *s = kid(mainp.proc->tree, 2); s != nullptr;) {
        tree_node *stmt = s->type == N_Slist ? kid(s, 0) : s;
        if (!runs_no_procedure(stmt))
            return;
        if (stmt->type == N_SmplAsgn && cannot_fail(kid(stmt, 3))) {
            auto *l = static_cast<const local_sym *>(kid(stmt, 2)->slots[0].p);
            names_in(kid(stmt, 3), &seen);
            int bit = var_bit(l);
            bool named = false;
            for (const local_sym *x : seen)
                named |= var_bit(x) == bit;
            if ((l->flags & F_Global) && !named && bit >= globals.first && bit < globals.first + globals.count)
                tv_empty(TI.global_types[static_cast<size_t>(bit - globals.first)]);
        }
        names_in(stmt, &seen);
        s = s->type == N_Slist ? kid(s, 1) : nullptr;
    }
}

void set_up()
{
    int nglobals;
    int nlocals = number_symbols(&nglobals);
    list_sites.clear();
    table_sites.clear();
    set_sites.clear();
    for (proc_info &pi : TI.procs) {
        number_list_sites(kid(pi.proc->tree, 1));
        number_list_sites(kid(pi.proc->tree, 2));
    }
    lay_out(nglobals, nlocals);
    tv_init(true, TI.first_class, TI.total);
    scratch_top = 0;
    tv_set_runs(TI.runs, TR_Count, TI.total);
    TI.universal = tv_new_universal();
    TI.any_value = tv_new();
    tv_empty(TI.any_value);
    tv_set_range(TI.any_value, -1);
    TI.heap = tv_new();
    TI.field_types.assign(static_cast<size_t>(TI.runs[TR_Field].count), nullptr);
    TI.field_types[0] = TI.heap;
    for (size_t i = 1; i < TI.field_types.size(); i++)
        TI.field_types[i] = tv_new();
    TI.list_elems.assign(static_cast<size_t>(TI.runs[TR_List].count), nullptr);
    TI.list_elems[0] = TI.heap;
    for (size_t i = 1; i < TI.list_elems.size(); i++)
        TI.list_elems[i] = tv_new();
    auto site_stores = [](std::vector<tv_slot *> &v, int row) {
        v.assign(static_cast<size_t>(TI.runs[row].count), nullptr);
        v[0] = TI.heap;
        for (size_t i = 1; i < v.size(); i++)
            v[i] = tv_new();
    };
    site_stores(TI.tbl_keys, TR_Table);
    site_stores(TI.tbl_vals, TR_Table);
    site_stores(TI.set_members, TR_Set);
    keyword_values();
    TI.global_types.assign(static_cast<size_t>(nglobals), nullptr);
    for (tv_slot *&h : TI.global_types) {
        h = tv_new();
        tv_set_range(h, TR_Null);
    }
    for (global_sym *bucket : global_list)
        for (global_sym *s = bucket; s != nullptr; s = s->next)
            if (is_value_global(s) && global_index.count(s)) {
                tv_slot *h = TI.global_types[static_cast<size_t>(global_index[s])];
                tv_empty(h);
                int pb = proc_bit(s);
                tv_set_bit(h, pb >= 0 ? pb : TI.runs[TR_Proc].first);
            }
    size_t most = 0;
    for (proc_info &pi : TI.procs) {
        pi.result = tv_new();
        pi.reached = 0;
        int nparams = std::abs(pi.proc->nargs);
        for (size_t i = 0; i < pi.locals.size(); i++) {
            tv_slot *h = tv_new();
            if (static_cast<int>(i) >= nparams)
                tv_set_range(h, TR_Null);
            pi.local_types.push_back(h);
            if (static_cast<int>(i) < nparams)
                pi.entry_types.push_back(tv_new());
        }
        // The list of the remaining arguments is made by the call: its
        // elements, the heap, hold what every call passes there.
        if (pi.proc->nargs < 0 && nparams > 0)
            tv_set_bit(pi.entry_types[static_cast<size_t>(nparams - 1)], TI.runs[TR_List].first);
        drop_unseen_nulls(pi);
        most = std::max(most, pi.locals.size());
    }
    flow_reset(most);
}

proc_info *main_proc()
{
    for (proc_info &pi : TI.procs)
        if (std::strcmp(pi.proc->name, "main") == 0)
            return &pi;
    return nullptr;
}

/* Without inference every type is universal and every procedure reached. */
void give_up()
{
    TI.on = 0;
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next)
        p->reached = 1;
}

/* Every reached procedure once; those reached during the pass too when
   they come later in the list, the others in the next pass. */
void one_pass()
{
    for (size_t i = 0; i < TI.procs.size() && !cut_off; i++) {
        proc_info &pi = TI.procs[i];
        if (!pi.reached)
            continue;
        infer_body(&pi);
    }
    TI.cur = nullptr;
}

}  // namespace

bool infer_cut_off()
{
    if (!cut_off && tv_changes > infer_cutoff)
        cut_off = true;
    return cut_off;
}

int bit_of_row(int row) { return TI.runs[row].first; }

int var_bit(const local_sym *l)
{
    if (l == nullptr)
        return -1;
    if (l->flags & F_Global) {
        auto it = global_index.find(l->link);
        return it == global_index.end() ? -1 : TI.runs[TR_Global].first + it->second;
    }
    if (l->flags & F_Static) {
        auto it = global_index.find(l);
        return it == global_index.end() ? -1 : TI.runs[TR_Global].first + it->second;
    }
    auto it = local_index.find(l);
    return it == local_index.end() ? -1 : TI.runs[TR_Local].first + it->second;
}

int proc_bit(const global_sym *g)
{
    auto it = proc_bits.find(g);
    return it == proc_bits.end() ? -1 : TI.runs[TR_Proc].first + 1 + it->second;
}

int record_bit(const record_sym *r)
{
    return TI.runs[TR_Record].first + (r == nullptr ? 0 : 1 + r->record_num);
}

int field_bit(const record_sym *r, int index)
{
    if (r == nullptr || r->record_num < 0 || static_cast<size_t>(r->record_num) >= TI.field_base.size())
        return TI.runs[TR_Field].first;
    return TI.runs[TR_Field].first + TI.field_base[static_cast<size_t>(r->record_num)] + index;
}

tv_slot *field_store(int bit)
{
    size_t k = static_cast<size_t>(bit - TI.runs[TR_Field].first);
    return k < TI.field_types.size() ? TI.field_types[k] : TI.heap;
}

int list_site_bit(const tree_node *node)
{
    auto it = node == nullptr ? list_sites.end() : list_sites.find(node);
    return TI.runs[TR_List].first + (it == list_sites.end() ? 0 : FirstSiteBit + it->second);
}

int elem_bit_of(int list_bit) { return TI.runs[TR_Elem].first + (list_bit - TI.runs[TR_List].first); }

tv_slot *elem_store(int elem_bit)
{
    size_t k = static_cast<size_t>(elem_bit - TI.runs[TR_Elem].first);
    return k < TI.list_elems.size() ? TI.list_elems[k] : TI.heap;
}

int site_bit(int row, const tree_node *node)
{
    auto &sites = row == TR_Table ? table_sites : set_sites;
    auto it = node == nullptr ? sites.end() : sites.find(node);
    return TI.runs[row].first + (it == sites.end() ? 0 : 1 + it->second);
}

tv_slot *site_store(const std::vector<tv_slot *> &stores, int row, int bit)
{
    size_t k = static_cast<size_t>(bit - TI.runs[row].first);
    return k < stores.size() ? stores[k] : TI.heap;
}

proc_info *info_of(const proc_sym *p)
{
    auto it = proc_index.find(p);
    return it == proc_index.end() ? nullptr : &TI.procs[static_cast<size_t>(it->second)];
}

tv_slot *node_type(tree_node *n)
{
    if (n == nullptr)
        return scratch();
    if (n->ti[0] == nullptr)
        n->ti[0] = tv_new();
    return static_cast<tv_slot *>(n->ti[0]);
}

tv_slot *scratch()
{
    if (scratch_top == scratch_chunks.size() * ScratchChunk)
        scratch_chunks.push_back(std::make_unique<tv_slot[]>(ScratchChunk));
    tv_slot *h = &scratch_chunks[scratch_top / ScratchChunk][scratch_top % ScratchChunk];
    scratch_top++;
    tv_empty(h);
    return h;
}

bool is_scratch(const tv_slot *h)
{
    for (const auto &c : scratch_chunks)
        if (h >= c.get() && h < c.get() + ScratchChunk)
            return true;
    return false;
}

size_t scratch_mark() { return scratch_top; }
void scratch_release(size_t mark) { scratch_top = mark; }

void add_type(tv_slot *to, tv_slot *from)
{
    if (is_scratch(to))
        tv_union(to, from, TI.total);
    else
        tv_union_count(to, from, TI.total);
}

void add_first_class(tv_slot *to, tv_slot *from)
{
    unsigned n = tv_union_types(to, from);
    if (!is_scratch(to))
        tv_changes += n;
}

void add_bit(tv_slot *to, int bit)
{
    const type_vec *before = *to;
    tv_set_bit(to, bit);
    if (*to != before && !is_scratch(to))
        tv_changes++;
}

void add_row(tv_slot *to, int row)
{
    const type_vec *before = *to;
    tv_set_range(to, row);
    if (*to != before && !is_scratch(to))
        tv_changes++;
}

void infer_types()
{
    TI.on = 0;
    TI.passes = 0;
    cut_off = false;
    if (!enable_type_inference || error_count() > 0 || procedure_list == nullptr) {
        give_up();
        return;
    }
    set_up();
    proc_info *mainp = main_proc();
    if (mainp == nullptr) {
        // Nothing calls anything: a file of procedures for another program.
        give_up();
        return;
    }
    TI.on = 1;
    drop_unseen_global_nulls(*mainp);
    reach_proc(mainp);
    // main gets the list of the program's arguments, its other parameters
    // nothing.
    if (mainp->proc->nargs != 0) {
        tv_set_bit(mainp->entry_types[0], TI.runs[TR_List].first + 1);
        tv_set_range(TI.list_elems[1], TR_String);
        tv_set_range(TI.heap, TR_String);
        int n = std::abs(mainp->proc->nargs);
        for (int k = 1; k < n; k++) {
            bool rest = mainp->proc->nargs < 0 && k == n - 1;
            if (rest)
                tv_set_bit(mainp->entry_types[static_cast<size_t>(k)], TI.runs[TR_List].first);
            else
                tv_set_range(mainp->entry_types[static_cast<size_t>(k)], TR_Null);
        }
    }
    tv_changes = 0;
    if (verbosity > 1)
        std::fputs("type inferencing: ", stderr);
    std::uint64_t last = 1;
    while (last > 0) {
        if (cut_off)
            break;
        std::uint64_t before = tv_changes;
        TI.passes++;
        one_pass();
        last = tv_changes - before;
        if (verbosity == 2)
            std::fputc('.', stderr);
        else if (verbosity > 2)
            std::fprintf(stderr, "%s%ld", TI.passes > 1 ? ", " : "", static_cast<long>(last));
    }
    if (verbosity > 1)
        std::fputc('\n', stderr);
    if (cut_off) {
        enable_type_inference = 0;
        if (verbosity > 1)
            std::fputs("too many type changes: type inference is off\n", stderr);
        give_up();
        return;
    }
    flow_finish();
    for (proc_info &pi : TI.procs)
        pi.proc->reached = pi.reached;
}

}  // namespace qc
