/*
 * The type facts code generation decides by, read from what type inference
 * found.  Without inference (-nt, -na, spawn or trap, a program without
 * main, or an analysis that gave up) every answer is the one that holds
 * for a value of any type: any value or variable, dereferenced the general
 * way, never known to be of a type, and every procedure reached.
 */
#include "compiler/typefacts.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "compiler/options.h"
#include "compiler/typinfer.h"

namespace qc {

namespace {

/* The inferred type of a node, or null when there is none to go by. */
tv_slot *known_type(tree_node *node)
{
    if (!TI.on || node == nullptr || node->ti[0] == nullptr)
        return nullptr;
    return static_cast<tv_slot *>(node->ti[0]);
}

proc_info *owner(tree_node *node) { return static_cast<proc_info *>(node->ti[2]); }

bool in_row(int bit, int row) { return bit >= TI.runs[row].first && bit < TI.runs[row].first + TI.runs[row].count; }

/* The procedure's symbol entry of the variable behind a bit. */
local_sym *symbol_of(int bit, proc_info *pi)
{
    if (pi == nullptr)
        return nullptr;
    if (in_row(bit, TR_Local)) {
        size_t k = static_cast<size_t>(bit - TI.runs[TR_Local].first);
        return k < pi->locals.size() ? pi->locals[k] : nullptr;
    }
    for (local_sym *bucket : pi->proc->buckets)
        for (local_sym *l = bucket; l != nullptr; l = l->next)
            if ((l->flags & (F_Global | F_Static)) && var_bit(l) == bit)
                return l;
    return nullptr;
}

}  // namespace

int result_types(tree_node *node, local_sym **single)
{
    if (single != nullptr)
        *single = nullptr;
    tv_slot *t = known_type(node);
    if (t == nullptr)
        return RK_Value | RK_Vars;
    proc_info *pi = owner(node);
    const int *b;
    int n = tv_range_bits(t, 0, TI.total - 1, &b);
    std::vector<int> bits(b, b + n);
    int k = 0;
    for (int bit : bits) {
        if (bit < TI.first_class)
            k |= RK_Value;
        else if (in_row(bit, TR_Local))
            k |= pi != nullptr && bit - TI.runs[TR_Local].first < std::abs(pi->proc->nargs) ? RK_Param : RK_Local;
        else
            k |= RK_OtherVar;
    }
    // Only a node whose value is the variable itself names it: a name, or
    // an assignment to one.
    if (single != nullptr && bits.size() == 1 && (node->type == N_Id || node->type == N_SmplAsgn) &&
        (in_row(bits[0], TR_Local) || in_row(bits[0], TR_Global)))
        *single = symbol_of(bits[0], pi);
    return k;
}

int deref_kind(tree_node *node)
{
    tv_slot *t = known_type(node);
    if (t == nullptr || tv_is_empty(t))
        return 8;
    const int *b;
    int n = tv_range_bits(t, 0, TI.total - 1, &b);
    int k = 0;
    for (int i = 0; i < n; i++) {
        int bit = b[i];
        if (bit < TI.first_class)
            k |= 1;
        else if (in_row(bit, TR_Elem))
            k |= 4;
        else if (in_row(bit, TR_Field) || in_row(bit, TR_Global) || in_row(bit, TR_Local))
            k |= 2;
        else
            k |= 8;
    }
    return k;
}

int type_is(int type_code, tree_node *node)
{
    tv_slot *t = known_type(node);
    if (t == nullptr)
        return 3;
    int row = type_code == TF_String    ? TR_String
              : type_code == TF_Integer ? TR_Integer
              : type_code == TF_Record  ? TR_Record
                                        : TR_Coexpr;
    // The value the node's result stands for, in the procedure it is in.
    proc_info *saved = TI.cur;
    TI.cur = owner(node);
    size_t mark = scratch_mark();
    tv_slot *d = scratch();
    add_deref(d, t);
    TI.cur = saved;
    int answer = 0;
    if (!tv_is_empty(d)) {
        bool has = tv_has_type(d, row, false), outside = tv_outside_range(d, row);
        answer = 3 - (has ? 0 : 1) - (outside ? 0 : 2);
    }
    scratch_release(mark);
    return answer;
}

int args_typed(tree_node *) { return 1; }

tv_slot *arg_value_type(tree_node *node)
{
    tv_slot *t = known_type(node);
    if (t == nullptr)
        return nullptr;
    proc_info *saved = TI.cur;
    TI.cur = owner(node);
    tv_slot *d = scratch();
    add_deref(d, t);
    TI.cur = saved;
    return d;
}

namespace {

bool has_row(tv_slot *t, int row) { return TI.runs[row].count > 0 && tv_has_type(t, row, false); }

bool has_any(tv_slot *t, std::initializer_list<int> rows)
{
    for (int r : rows)
        if (has_row(t, r))
            return true;
    return false;
}

/* A bit of the type outside the rows (variables always count). */
bool has_outside(tv_slot *t, const std::vector<int> &rows)
{
    for (int r = 0; r < TR_Count; r++) {
        bool listed = false;
        for (int x : rows)
            listed |= x == r;
        if (!listed && has_row(t, r))
            return true;
    }
    return false;
}

struct conv_sets {
    std::vector<int> exact, convertible, sure;
};

conv_sets sets_of(long target)
{
    const int S = TR_String, C = TR_Cset, I = TR_Integer, R = TR_Real;
    std::vector<int> integer_sure;
    if (!flag_large_integers)
        integer_sure = {I};
    switch (target) {
    case TR_Cset:
    case -10: return {{C}, {S, I, R}, {S, C, I, R}};
    case TR_String:
    case -9: return {{S}, {C, I, R}, {S, C, I, R}};
    case -6: return {{}, {S, C, I, R}, {S, C, I, R}};
    case TR_Real: return {{R}, {S, C, I}, {I, R}};
    case -5: return {{}, {S, C, I, R}, {I, R}};
    case TR_Integer: return {{I}, {S, C, R}, {I}};
    case -4: return {{I}, {S, C, R}, integer_sure};
    case -7: return {{I}, {S, C}, {I}};
    case -8: return {{I}, {S, C}, integer_sure};
    default: return {};
    }
}

}  // namespace

int conv_outcome(tv_slot *t, long target, int null_ok, int *flags)
{
    conv_sets s = sets_of(target);
    if (t == nullptr) {
        if (flags != nullptr)
            *flags = (s.exact.empty() ? 0 : 4) | (s.convertible.empty() ? 0 : 1) | (null_ok ? 2 : 0);
        return 3;
    }
    std::vector<int> can = s.exact, sure = s.sure;
    can.insert(can.end(), s.convertible.begin(), s.convertible.end());
    if (null_ok) {
        can.push_back(TR_Null);
        sure.push_back(TR_Null);
    }
    int answer = 0;
    for (int r : can)
        if (has_row(t, r))
            answer |= 1;
    if (has_outside(t, sure))
        answer |= 2;
    if (flags != nullptr) {
        *flags = 0;
        for (int r : s.exact)
            if (has_row(t, r))
                *flags |= 4;
        for (int r : s.convertible)
            if (has_row(t, r))
                *flags |= 1;
        if (null_ok && has_row(t, TR_Null))
            *flags |= 2;
    }
    return answer;
}

int type_is_code(tv_slot *t, long code)
{
    if (t == nullptr)
        return 3;
    if (tv_is_empty(t))
        return 0;
    if (code < 0 && code != -3)
        return 3;
    std::vector<int> rows;
    if (code == -3)
        rows = {TR_Tvsubs, TR_Tvtbl, TR_Tvmon, TR_KwInt, TR_KwSubj, TR_KwPos, TR_KwEvent,
                TR_KwWin, TR_KwStr, TR_Elem, TR_TblElem, TR_Field, TR_Global, TR_Local};
    else
        rows = {static_cast<int>(code)};
    bool has = false;
    for (int r : rows)
        has |= has_row(t, r);
    bool outside = has_outside(t, rows);
    return 3 - (has ? 0 : 1) - (outside ? 0 : 2);
}

void num_kind(tv_slot *a, tv_slot *b, int *ints, int *reals)
{
    auto int_like = [](tv_slot *t) { return t == nullptr || has_any(t, {TR_Integer, TR_String, TR_Cset}); };
    auto real_like = [](tv_slot *t) { return t == nullptr || has_any(t, {TR_Real, TR_String, TR_Cset}); };
    *ints = int_like(a) && int_like(b);
    *reals = (real_like(a) && (int_like(b) || real_like(b))) || (int_like(a) && real_like(b));
}

int proc_reached(proc_sym *p) { return TI.on ? p->reached : 1; }

// Any record: every declared one, and those the run time makes (by
// constructor, or the builtins' own), which are never known here.
int field_records(field_sym *f, tree_node *, int *pos, int *others)
{
    int count = 0;
    for (field_rec *fr = f->recs; fr != nullptr; fr = fr->next) {
        fr->possible = 1;
        if (count == 0 || fr->index != *pos) {
            count++;
            *pos = fr->index;
        }
    }
    *others = 1;
    return count;
}

}  // namespace qc
