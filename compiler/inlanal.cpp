/*
 * In-line analysis: whether an operation's data base body is worth
 * expanding at one invocation, given the types its arguments can have
 * there, and how the body uses each parameter.
 *
 * An expansion may leave at most one decision to run time; everything
 * else (a conversion that cannot fail, a type test whose answer is known)
 * is decided here from the type facts, and decided the same way again
 * while the body is expanded, where the same routines build the C.
 */
#include <cstdio>
#include <cstdlib>

#include "compiler/inline.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "compiler/typinfer.h"

namespace qc {

inl_state IA;

static bool has_code(const db_node *b);

void db_unknown()
{
    std::fputs("compiler error: unknown info in data base\n", stderr);
    std::exit(1);
}

parm_rec *param_rec(const db_node *sym)
{
    if (sym == nullptr || sym->kind != DB_Sym || sym->nums[0] < 0)
        return nullptr;
    size_t k = static_cast<size_t>(sym->nums[0]);
    return k < IA.recs->size() ? &(*IA.recs)[k] : nullptr;
}

tv_slot *param_type(const db_node *sym)
{
    if (sym == nullptr || sym->kind != DB_Sym || sym->nums[0] < 0)
        return nullptr;
    size_t k = static_cast<size_t>(sym->nums[0]);
    return k < IA.types.size() ? IA.types[k] : nullptr;
}

/* A use of a parameter at a typed position. */
static void use(const db_node *sym)
{
    if (parm_rec *r = param_rec(sym))
        r->uses++;
}

void count_item_uses(const db_node *items)
{
    for (const db_node *i = items; i != nullptr; i = i->next) {
        switch (i->kind) {
        case CI_R:
        case CI_M:
            if (i->nums[0] >= 0 && static_cast<size_t>(i->nums[0]) < IA.recs->size()) {
                parm_rec &r = (*IA.recs)[static_cast<size_t>(i->nums[0])];
                (i->kind == CI_R ? r.uses : r.var_uses)++;
            }
            break;
        case CI_Ret:
        case CI_Susp:
            (i->kind == CI_Ret ? IA.n_ret : IA.n_susp)++;
            count_ret_uses(i);
            break;
        case CI_CGoto: count_item_uses(i->kids[0]); break;
        default: break;
        }
    }
}

void count_ret_uses(const db_node *item)
{
    const db_node *e = item->kids.empty() ? nullptr : item->kids[0];
    if (item->nums[0] == TC_Desc && e != nullptr && e->kind == CI_R && e->next == nullptr && e->nums[0] >= 0 &&
        static_cast<size_t>(e->nums[0]) < IA.recs->size()) {
        parm_rec &r = (*IA.recs)[static_cast<size_t>(e->nums[0])];
        r.uses++;
        r.result_uses++;
        return;
    }
    for (size_t k = 0; k < item->kids.size() && k < 3; k++)
        count_item_uses(item->kids[k]);
}

int conv_decision(long type, const db_node *sym, const db_node *dflt, const db_node *dest, code_node **code)
{
    if (!IA.building) {
        count_item_uses(dflt);
        count_item_uses(dest);
    }
    if (code != nullptr)
        *code = nullptr;
    int flags;
    int out = conv_outcome(param_type(sym), type, dflt != nullptr, &flags);
    parm_rec *r = param_rec(sym);
    bool cint = type == TC_CInt || type == TC_ECInt;
    auto count_conv = [&]() {
        if (IA.building || r == nullptr)
            return;
        if (type == TC_CInt || type == TC_CDbl || type == TC_ECInt || dest != nullptr)
            r->uses++;
        else
            r->var_uses++;
    };
    if (!(out & 1))
        return 2;
    if ((flags & 2) && (flags & 5)) {
        count_conv();
        if (code != nullptr && r != nullptr)
            *code = conv_call_code(type, r, dflt, dest);
        return out;
    }
    if (flags == 2) {
        // Only the null value can come, and the default replaces it.
        if (dest == nullptr && !IA.building && r != nullptr)
            r->var_uses++;
        if (code != nullptr && r != nullptr)
            *code = conv_static_code(type, r, dflt, dest);
        return 1;
    }
    if (flags == 4) {
        if (dest == nullptr) {
            if ((out & 2) && !IA.building && r != nullptr)
                r->uses++;
            if (code != nullptr && r != nullptr && (out & 2)) {
                long test = type == TC_ECInt ? long(TC_CInt) : type == TC_TCset ? 9L : type == TC_TStr ? 0L
                            : type == TC_EInt ? 1L : type;
                *code = type_test_code(test, r);
            }
            if (IA.building && cint && r != nullptr && r->place != nullptr)
                r->place = view_of(r->place, M_CInt);
            return out;
        }
        if (!(out & 2)) {
            if (!IA.building && r != nullptr)
                r->uses++;
            if (code != nullptr && r != nullptr)
                *code = deref_assign_code(type, r, dest);
            return 1;
        }
    }
    count_conv();
    if (code != nullptr && r != nullptr)
        *code = conv_call_code(type, r, nullptr, dest);
    return out;
}

int cond_code(const db_node *c, code_node **code)
{
    if (code != nullptr)
        *code = nullptr;
    if (c == nullptr)
        db_unknown();
    switch (c->kind) {
    case DB_And: {
        code_node *lc = nullptr, *rc = nullptr;
        int left = cond_code(c->kids[0], code != nullptr ? &lc : nullptr);
        if (!(left & 1)) {
            if (code != nullptr)
                *code = lc;
            return left;
        }
        int right = cond_code(c->kids[1], code != nullptr ? &rc : nullptr);
        if ((right & 1) && code != nullptr)
            *code = lc != nullptr && rc != nullptr ? c_text({tn(lc), ts(" && "), tn(rc)}) : lc != nullptr ? lc : rc;
        return right | (left & 2);
    }
    case DB_Not: {
        code_node *inner = nullptr;
        int o = cond_code(c->kids[0], code != nullptr ? &inner : nullptr);
        if (code != nullptr && inner != nullptr)
            *code = c_text({ts("!("), tn(inner), ts(")")});
        return ((o & 1) << 1) | ((o & 2) >> 1);
    }
    case DB_Cnv1: return conv_decision(c->nums[0], c->kids[0], nullptr, nullptr, code);
    case DB_Cnv2: return conv_decision(c->nums[0], c->kids[0], nullptr, c->kids[1], code);
    case DB_Def1: return conv_decision(c->nums[0], c->kids[0], c->kids[1], nullptr, code);
    case DB_Def2: return conv_decision(c->nums[0], c->kids[0], c->kids[1], c->kids[2], code);
    case DB_Is: {
        int o = type_is_code(param_type(c->kids[0]), c->nums[0]);
        if (o == 3) {
            if (code != nullptr) {
                if (parm_rec *r = param_rec(c->kids[0]))
                    *code = type_test_code(c->nums[0], r);
            } else if (!IA.building) {
                use(c->kids[0]);
            }
        }
        return o;
    }
    default: db_unknown();
    }
}

int cond_outcome(const db_node *c)
{
    int o;
    if (c != nullptr && c->kind == DB_Not) {
        int k = cond_code(c->kids[0], nullptr);
        o = !(k & 1) ? ((k & 2) ? 1 : 0) : !(k & 2) ? 2 : 3;
    } else {
        o = cond_code(c, nullptr);
    }
    if (o == 3)
        IA.complexity++;
    return o;
}

void arith_decision(const db_node *s1, const db_node *s2, int *ints, int *reals, int *fail1, code_node **code1,
                    int *fail2, code_node **code2)
{
    num_kind(param_type(s1), param_type(s2), ints, reals);
    *fail1 = *fail2 = 0;
    if (code1 != nullptr)
        *code1 = nullptr;
    if (code2 != nullptr)
        *code2 = nullptr;
    // Both forms, or integers that may grow large: the library decides.
    // Neither form: every case is the library's error, so it raises it.
    if ((*ints && (*reals || flag_large_integers)) || (!*ints && !*reals)) {
        IA.complexity += 2;
        return;
    }
    long target = *ints ? TC_CInt : TC_CDbl;
    auto one = [&](const db_node *s, int *fail, code_node **code) {
        int o = conv_decision(target, s, nullptr, nullptr, code);
        if (o & 2) {
            IA.complexity++;
            *fail = 1;
            if (!IA.building)
                use(s);
        }
    };
    one(s1, fail1, code1);
    // An operation of one operand names it twice; it is converted once.
    if (s2 != nullptr && !(s2->kind == DB_Sym && s1->kind == DB_Sym && s2->nums[0] == s1->nums[0]))
        one(s2, fail2, code2);
}

/* The arms of a type case that the argument's types leave: each arm takes
   its types away from the rest, so a later arm listing a type an earlier
   one took never runs.  At most one run-time test is allowed, between the
   one arm of a single type and one other body (an arm, the default, or
   nothing); a selection that needs more counts above 2. */
void tcase_select(const db_node *b, tcase_sel *s)
{
    *s = {};
    s->test_type = -1;
    tv_slot *t = param_type(b->kids[0]);
    if (t == nullptr) {
        s->count = 3;
        return;
    }
    tv_slot *rest = scratch();
    tv_union(rest, t, TI.total);
    long arms = b->nums[0];
    size_t at = 1;
    bool have_other = false, other_is_arm = false;
    const db_node *test_body = nullptr;
    long test_type = -1;
    for (long a = 0; a < arms; a++) {
        long k = b->nums[at++];
        int matched = 0;
        long one = -1;
        for (long i = 0; i < k; i++) {
            long row = b->nums[at++];
            if (row >= 0 && row < TR_Count && TI.runs[row].count > 0 && tv_has_type(rest, static_cast<int>(row), true)) {
                matched++;
                one = row;
            }
        }
        if (matched == 0)
            continue;
        s->count++;
        const db_node *arm = b->kids[static_cast<size_t>(a) + 1];
        if (matched == 1 && test_type < 0) {
            test_type = one;
            test_body = arm;
        } else if (!have_other) {
            s->other = arm;
            have_other = other_is_arm = true;
        } else {
            s->count = 3;
        }
    }
    bool left = !tv_is_empty(rest);
    if (left) {
        if (have_other)
            s->count = 3;
        else if (b->kind == DB_Tcase2)
            s->other = b->kids[static_cast<size_t>(arms) + 1], have_other = true;
    }
    if (s->count > 2)
        return;
    if (test_type < 0) {
        // No arm of one type: a several-type arm with types left over
        // would need a test of each; otherwise one body runs alone.
        if (other_is_arm && left)
            s->count = 3;
        s->body = s->other;
        s->other = nullptr;
        return;
    }
    s->body = test_body;
    if (have_other || left)
        s->test_type = test_type;
}

int body_analysis(const db_node *b)
{
    if (b == nullptr)
        return 1;
    switch (b->kind) {
    case DB_If1: {
        int o = cond_outcome(b->kids[0]);
        // A part that can run and is a clause alone is the library's.
        if ((o & 1) && !has_code(b->kids[1]))
            IA.complexity += 2;
        if (o & 1) {
            int t = body_analysis(b->kids[1]);
            return (o & 2) ? 1 : t;
        }
        return (o & 2) ? 1 : 0;
    }
    case DB_If2: {
        int o = cond_outcome(b->kids[0]), r = 0;
        if (((o & 1) && !has_code(b->kids[1])) || ((o & 2) && !has_code(b->kids[2])))
            IA.complexity += 2;
        if (o & 1)
            r = body_analysis(b->kids[1]);
        if (o & 2)
            r |= body_analysis(b->kids[2]);
        return r;
    }
    case DB_Tcase1:
    case DB_Tcase2: {
        tcase_sel s;
        tcase_select(b, &s);
        if (s.count > 2) {
            IA.complexity += 2;
            return 1;
        }
        if (s.test_type >= 0) {
            IA.complexity++;
            use(b->kids[0]);
        }
        int r = body_analysis(s.body);
        if (s.test_type >= 0)
            r |= s.other != nullptr ? body_analysis(s.other) : 1;
        return r;
    }
    case DB_Lcase: {
        long pairs = b->nums[0];
        for (long i = 0; i < pairs; i++)
            if (b->nums[static_cast<size_t>(i) + 1] == IA.selector)
                return body_analysis(b->kids[static_cast<size_t>(i)]);
        return body_analysis(b->kids[static_cast<size_t>(pairs)]);
    }
    case DB_Runerr1: return 0;
    case DB_Runerr2: use(b->kids[0]); return 0;
    case DB_Lst: return body_analysis(b->kids[0]) ? body_analysis(b->kids[1]) : 0;
    case DB_Const: return 1;
    case DB_Block: count_item_uses(b->kids[0]); return static_cast<int>(b->nums[0]);
    case DB_Call:
        if (b->nums[2] & 4)
            IA.n_susp = 2;
        for (size_t k = 1; k < b->kids.size(); k += 2)
            count_item_uses(b->kids[k]);
        return (b->nums[2] & 16) ? 1 : 0;
    case DB_Abstr:
        if (b->kids[0] != nullptr)
            IA.store = 1;
        return 1;
    case DB_Acase: {
        int ints, reals, f1, f2;
        arith_decision(b->kids[0], b->kids[1], &ints, &reals, &f1, nullptr, &f2, nullptr);
        // A form whose body is a clause alone is the library's to run.
        if ((ints && !has_code(b->kids[2])) || (!ints && reals && !has_code(b->kids[4])))
            IA.complexity += 2;
        int r = ints ? body_analysis(b->kids[2]) : 0;
        if (reals)
            r |= body_analysis(b->kids[4]);
        return r;
    }
    default: db_unknown();
    }
}

/* Whether a body does anything beyond its abstract clauses: an operation
   the data base describes by a clause alone is the library's to run. */
static bool has_code(const db_node *b)
{
    if (b == nullptr)
        return false;
    switch (b->kind) {
    case DB_Block:
    case DB_Call:
    case DB_Runerr1:
    case DB_Runerr2: return true;
    case DB_Abstr:
    case DB_Const: return false;
    case DB_Acase: return has_code(b->kids[2]) || has_code(b->kids[4]);
    default:
        for (size_t k = 0; k < b->kids.size(); k++)
            if (b->kids[k] != nullptr && b->kids[k]->kind != DB_Sym && has_code(b->kids[k]))
                return true;
        return false;
    }
}

int may_inline(op_impl *op, tree_node *parent, tree_node *node, int *how, std::vector<parm_rec> *recs,
               const std::vector<tv_slot *> &types, int selector)
{
    IA.op = op;
    IA.recs = recs;
    IA.types = types;
    IA.complexity = IA.n_ret = IA.n_susp = IA.store = 0;
    IA.selector = selector;
    IA.building = 0;
    if (op->body == nullptr || !has_code(op->body))
        return 0;
    body_analysis(op->body);
    int n = n_of(node);
    if (op->kind != 'K') {
        if (dynamic_record_count > 0 || !args_typed(node) || n > op->nparams)
            return 0;
        if (parent != nullptr && parent->type == N_InvOp) {
            auto *pop = static_cast<op_impl *>(parent->slots[1].p);
            if (!args_typed(parent) || (pop != nullptr && n_of(parent) > pop->nparams))
                return 0;
        } else if (parent != nullptr && op->result_used && (parent->type == N_Loop || parent->type == N_SmplAug)) {
            return 0;
        }
    }
    if (IA.complexity > 1)
        return 0;
    // A body that suspends once and never returns continues the
    // expression in place of its suspension (how 2); the others, which need
    // a continuation function, are called.
    if (IA.n_susp > 1 || (IA.n_susp == 1 && IA.n_ret > 0))
        return 0;
    *how = IA.n_susp == 1 ? 2 : 3;
    for (size_t k = 0; k < types.size() && k < recs->size(); k++)
        if ((*recs)[k].var_uses == 0 && !IA.store)
            (*recs)[k].in_place = 1;
    return 1;
}

}  // namespace qc
