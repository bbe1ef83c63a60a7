/*
 * The code of invocations: operations of the run-time library called out
 * of line, procedures of the program called directly, record constructors,
 * the general invocation of any value and apply.  Every call passes its
 * arguments as consecutive descriptor temporaries and, when the callee can
 * suspend, a continuation function that carries the rest of the expression.
 */
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/inline.h"
#include "compiler/typinfer.h"
#include "compiler/literals.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "translator/lexer.h"

namespace qc {

namespace {

// Generates the C text of calls and chooses between expanding an operation in line and calling it.
// The generators evaluate their arguments, emit the source location, settle the argument slots
// where needed and then emit the call, in the common case through gen_call. gen_invop tries
// gen_inline_op first, and a null answer means that no argument code was emitted yet. After a call
// that can suspend, gc_.cur_fn is the continuation function and later code goes there, with
// resume_marker as the failure target. Built names are interned here, so they outlive the strings
// they came from.
const char *keep(const std::string &s) { return str_intern(s.c_str()); }

}  // namespace

// The name is the kind letter, two prefix characters, an underscore and the operation's name as a
// C identifier, so kind 'K' with prefix '0' and 'a' starts with K0a_.
const char *op_c_name(op_impl *op)
{
    std::string s;
    s += op->kind;
    s += op->prefix[0];
    s += op->prefix[1];
    s += '_';
    s += c_ident(op->name);
    return keep(s);
}

// A kind of 0 or bit 8 selects the general form even when bit 4 is set too: 12 gives DerefAny, 4
// gives DerefElem and 2 gives DerefPlain. The text ends in an open call that the caller completes.
const char *deref_form(int kind)
{
    return (kind == 0 || (kind & 8)) ? "DerefAny(&" : (kind & 4) ? "DerefElem(&" : "DerefPlain(&";
}

// from and to may be the same place, which dereferences it where it stands.
void emit_deref(value_place *from, value_place *to, int kind)
{
    emit_text({ts(deref_form(kind)), tp(from), ts(", &"), tp(to), ts(");")});
}

// Emits one call and sets up the state for the code after it. In ret_flags, bit 1 means that the
// callee can return a value and bit 4 that it can suspend one. Flags 5 therefore need a
// continuation function and a further call of it after a return.
void gen_call(const char *name, int ret_flags, value_place *args, int n, value_place *result, int is_proc)
{
    code_node *text;
    // Library functions take a count, an argument block and a result, so a missing block is
    // written as NULL. Procedures get only the parameters they have, and n is not passed to them.
    if (!is_proc) {
        text = c_text({ti(n), ts(", "), args != nullptr ? ts("&") : ts("NULL"),
                       args != nullptr ? tp(args) : ts(""), ts(", &"), tp(result)});
    } else if (args != nullptr && (ret_flags & 5)) {
        text = c_text({ts("&"), tp(args), ts(", &"), tp(result)});
    } else if (args != nullptr) {
        text = c_text({ts("&"), tp(args)});
    } else if (ret_flags & 5) {
        text = c_text({ts("&"), tp(result)});
    } else {
        text = nullptr;
    }
    code_node *on_continue = (ret_flags & 1) ? new_node(C_Break) : nullptr;
    if (ret_flags & 4) {
        cont_fn *c = new_cont_fn();
        add_call(name, ret_flags, c, 1, text, on_continue);
        // A value the callee returns goes on like one it suspends.
        if (ret_flags & 1)
            call_cont_node(c);
        // Later code goes into the continuation, where a failure means returning to the callee so
        // that it can produce another value.
        gc_.cur_fn = c;
        gc_.on_failure = &resume_marker;
    } else {
        // Without suspension the code after the call stays in the same function and on_failure is
        // left as it was.
        add_call(name, ret_flags, nullptr, is_proc ? 0 : 1, text, on_continue);
    }
}

value_place *gen_arg_block(tree_node *node, int first, int count)
{
    if (count == 0)
        return nullptr;
    std::vector<tmp_request> req(static_cast<size_t>(count));
    for (int k = 0; k < count; k++) {
        tree_node *a = kid(node, first + k);
        req[static_cast<size_t>(k)] = {a->lt_visit, a->lt_successor};
    }
    // A single request makes the slots consecutive, since the callee is given only the address of
    // the first. The arguments are then evaluated left to right into them.
    int b = alc_desc_tmp(count, req.data());
    for (int k = 0; k < count; k++)
        gen_node(node, kid(node, first + k), temp_place(V_Temp, b + k));
    return temp_place(V_Temp, b);
}

/*
 * An operation expanded in line: its arguments are bound to places the
 * body reads them through (the named variable itself where the body only
 * reads it, else a temporary, dereferenced once all are evaluated, as the
 * call would), then the body is expanded.  Null when the operation is to
 * be called instead.
 */
/* An integer literal that fits a C integer: the body reads it as a
   constant instead of from a descriptor built at run time. */
static bool small_int_literal(tree_node *a, std::int64_t *v)
{
    if (a->type != N_Int)
        return false;
    // The text is scanned again for overflow, because only a value that fits may become a
    // constant. v is written only on success.
    auto *l = static_cast<literal_sym *>(a->slots[0].p);
    bool overflow;
    int_literal_scan(l->text, &overflow);
    if (l->kind != F_IntLit || overflow)
        return false;
    *v = l->ivalue;
    return true;
}

value_place *gen_inline_op(tree_node *parent, tree_node *node, op_impl *op, value_place *wanted, tree_node *lifetime)
{
    // Expansion needs a body and empty tended and vars lists. Kind 'K' is expanded even when
    // enable_inline is off.
    if (!(enable_inline || op->kind == 'K') || op->body == nullptr || !op->tended.empty() || !op->vars.empty())
        return nullptr;
    int n = n_of(node), np = op->nparams;
    // A parameter with bit 0x40, or with both bits of 0x30, sends the operation to the library
    // call. Further down only bit 0x10 is looked at, and it keeps the argument undereferenced.
    for (int f : op->param_flags)
        if ((f & 0x40) || (f & 0x30) == 0x30)
            return nullptr;
    // Each return after this point must release the mark, and the type sets taken from scratch
    // must not be used once it is released.
    size_t mark = scratch_mark();
    std::vector<tv_slot *> types(static_cast<size_t>(np), nullptr);
    for (int k = 0; k < np; k++) {
        if (k < n) {
            types[static_cast<size_t>(k)] = arg_value_type(kid(node, 2 + k));
            // An operand that never holds a value is an operation never
            // reached (the alternative after an assignment that cannot
            // fail): every test of its body has no answer, so the analysis
            // counts no use of the operand while the code would still take
            // a branch.  The library's call needs no facts.
            if (types[static_cast<size_t>(k)] != nullptr && tv_is_empty(types[static_cast<size_t>(k)])) {
                scratch_release(mark);
                return nullptr;
            }
        } else if (TI.on) {
            // A missing argument is typed as null, matching the null descriptor it is given
            // further down.
            tv_slot *t = scratch();
            tv_set_range(t, TR_Null);
            types[static_cast<size_t>(k)] = t;
        }
    }
    std::vector<parm_rec> recs(static_cast<size_t>(np));
    for (parm_rec &r : recs) {
        r = {};
        r.mode = 1;
        r.itmp = r.dtmp = -1;
        r.deref_how = 8;
    }
    // may_inline is the last chance to refuse. Argument code is emitted below, and a null return
    // after that would make the caller evaluate the arguments a second time.
    int how = 0;
    if (!may_inline(op, parent, node, &how, &recs, types, 0)) {
        scratch_release(mark);
        return nullptr;
    }
    value_place *result = wanted != nullptr ? wanted : &trashcan_place;
    if (op->return_flags & 5)
        result = result_loc(wanted, lifetime);
    bool trash = result == &trashcan_place;
    std::vector<value_place *> got(static_cast<size_t>(np), nullptr);
    for (int k = 0; k < std::min(n, np); k++) {
        tree_node *a = kid(node, 2 + k);
        parm_rec &r = recs[static_cast<size_t>(k)];
        // Uses that only serve the result do not count when the result is thrown away, so such an
        // argument may need no place at all.
        int uses = r.uses - (trash ? r.result_uses : 0) + r.var_uses;
        local_sym *named;
        bool T = (result_types(a, &named) & 14) != 0;
        r.deref_how = deref_kind(a);
        bool deref = !(op->param_flags[static_cast<size_t>(k)] & 0x10);
        std::int64_t lit;
        if (uses == 0) {
            r.mode = 1;
            gen_node(node, a, &trashcan_place);
        } else if (r.var_uses == 0 && small_int_literal(a, &lit)) {
            r.place = temp_place(V_IntLit, lit);
            r.mode = 1;
        } else if (deref && named != nullptr) {
            // The variable is read only after the other arguments have run. With x at 1 and the
            // operands x and (x := 5), both the direct read and the mode 4 copy see 5.
            r.place = var_place(named);
            r.mode = r.in_place ? 1 : 4;
            gen_node(node, a, &trashcan_place);
        } else if (a->lt_later && (r.var_uses || (deref && T))) {
            // The value keeps its own temporary and the body reads a second one filled from it, so
            // dereferencing does not overwrite the original.
            value_place *t = desc_tmp_or_trash(a->lt_successor);
            got[static_cast<size_t>(k)] = gen_node(node, a, t);
            r.place = t;
            r.mode = deref && T ? 3 : 4;
        } else {
            value_place *t = desc_tmp_or_trash(longer_lived(a->lt_successor, node->lt_frame));
            got[static_cast<size_t>(k)] = gen_node(node, a, t);
            r.place = t;
            r.mode = deref && T ? 2 : 1;
        }
    }
    // Surplus arguments are still evaluated for their effects.
    for (int k = np; k < n; k++)
        gen_node(node, kid(node, 2 + k), &trashcan_place);
    for (int k = n; k < np; k++) {
        parm_rec &r = recs[static_cast<size_t>(k)];
        if (r.uses + r.var_uses == 0)
            continue;
        r.place = desc_tmp_or_trash(node->lt_frame);
        emit_text({tp(r.place), ts(" = nulldesc;")});
        r.mode = 1;
    }
    emit_location(node);
    for (int k = 0; k < std::min(n, np); k++) {
        parm_rec &r = recs[static_cast<size_t>(k)];
        value_place *g = got[static_cast<size_t>(k)];
        if (r.place == nullptr)
            continue;
        // A value the argument left elsewhere is taken from there now.
        if (g != nullptr && g != r.place && !(g->kind == r.place->kind && g->index == r.place->index) && r.mode != 4)
            r.mode = r.mode == 1 ? 5 : 3;
        // Mode 1 reads the place as it is, 2 dereferences it where it stands, 3 dereferences into
        // a fresh temporary, and 4 and 5 copy into one. A value left outside its place has just
        // gone from mode 1 to 5 or from 2 to 3.
        switch (r.mode) {
        case 2: emit_deref(r.place, r.place, r.deref_how); break;
        case 3:
        case 4:
        case 5: {
            value_place *from = g != nullptr ? g : r.place;
            value_place *t = desc_tmp_or_trash(node->lt_frame);
            if (r.mode == 3)
                emit_deref(from, t, r.deref_how);
            else
                emit_text({tp(t), ts(" = "), tp(from), ts(";")});
            r.place = t;
            break;
        }
        default: break;
        }
    }
    // Done last, because the fix-ups above may have moved an argument to a new temporary.
    for (parm_rec &r : recs)
        r.desc = r.place;
    // With how at 2 the expansion can be resumed, so in_line hands back both the point where
    // success continues and the one later failures go to. Otherwise a success label is enough.
    if (how == 2) {
        code_node *at = nullptr, *resume = nullptr;
        cont_fn *f = gc_.cur_fn;
        in_line(op->body, result, &at, &resume, nullptr, op, &recs, types, node, 0);
        set_cursor(f, at);
        gc_.on_failure = resume;
    } else {
        code_node *success = label_node(keep(std::string("end ") + op->name), 0);
        place_ahead(success);
        in_line(op->body, result, &success, nullptr, nullptr, op, &recs, types, node, 0);
        set_cursor(gc_.cur_fn, success);
    }
    scratch_release(mark);
    return result;
}

value_place *gen_invop(tree_node *parent, tree_node *node, value_place *wanted)
{
    auto *op = static_cast<op_impl *>(node->slots[1].p);
    if (op == nullptr)
        return &trashcan_place;
    int n = n_of(node);
    tree_node *lifetime = node->lt_successor;
    // An operation marked result_used needs a real result place even when the caller throws the
    // value away, so the trashcan is replaced by a request for a temporary.
    if (op->result_used) {
        lifetime = longer_lived(node->lt_frame, node->lt_successor);
        if (wanted == &trashcan_place)
            wanted = nullptr;
    }
    if (value_place *r = gen_inline_op(parent, node, op, wanted, lifetime))
        return r;
    builtin_proto(op);
    value_place *args = gen_arg_block(node, 2, n);
    emit_location(node);
    value_place *result = wanted != nullptr ? wanted : &trashcan_place;
    if (op->return_flags & 5)
        result = result_loc(wanted, lifetime);
    gen_call(op_c_name(op), op->return_flags, args, n, result, 0);
    return result;
}

value_place *gen_invproc(tree_node *node, value_place *wanted)
{
    // A negative nargs marks a last parameter that collects the remaining arguments. With nargs at
    // -3, a is 3 and fixed is 2, so five arguments put two in slots of their own and hand three to
    // varargs.
    auto *p = static_cast<proc_sym *>(node->slots[1].p);
    int a = std::abs(p->nargs), n = n_of(node);
    int fixed = p->nargs < 0 ? a - 1 : a;
    int b = 0;
    if (a > 0) {
        std::vector<tmp_request> req(static_cast<size_t>(a));
        for (int k = 0; k < a; k++) {
            // A slot filled only once the arguments are done is requested from node's own visit;
            // one that its argument writes directly is needed from that argument's visit.
            int status = node->lt_visit;
            if (k < std::min(n, a)) {
                tree_node *arg = kid(node, 2 + k);
                local_sym *single;
                result_types(arg, &single);
                if (single == nullptr && !arg->lt_later)
                    status = arg->lt_visit;
            }
            req[static_cast<size_t>(k)] = {status, node->lt_frame};
        }
        b = alc_desc_tmp(a, req.data());
    }
    std::vector<value_place *> vals(static_cast<size_t>(std::max(n, 0)), nullptr);
    std::vector<local_sym *> named(vals.size(), nullptr);
    int given = std::min(n, fixed);
    // Only values that can be built early go straight to their final slot. Named variables and
    // arguments with lt_later set are stored by the second loop below.
    for (int k = 0; k < given; k++) {
        tree_node *arg = kid(node, 2 + k);
        local_sym *single;
        result_types(arg, &single);
        named[static_cast<size_t>(k)] = single;
        if (single != nullptr)
            gen_node(node, arg, &trashcan_place);
        else if (!arg->lt_later)
            vals[static_cast<size_t>(k)] = gen_node(node, arg, temp_place(V_Temp, b + k));
        else
            vals[static_cast<size_t>(k)] = gen_node(node, arg, nullptr);
    }
    // Fixed parameters without an argument are passed as null, so the callee finds a full block.
    for (int k = given; k < fixed; k++) {
        emit_text({tp(temp_place(V_Temp, b + k)), ts(" = nulldesc;")});
        gc_.tmps.status[TmpDesc][static_cast<size_t>(b + k)] = 1;
    }
    int nlist = 0, lb = 0;
    if (p->nargs < 0) {
        // Negative when even the fixed parameters are not covered: with fixed at 2 and one
        // argument it is -1, and varargs is called with NULL and 0.
        nlist = n - fixed;
        if (nlist > 0) {
            std::vector<tmp_request> req(static_cast<size_t>(nlist));
            for (int j = 0; j < nlist; j++) {
                tree_node *arg = kid(node, 2 + fixed + j);
                req[static_cast<size_t>(j)] = {arg->lt_visit, arg->lt_successor};
            }
            lb = alc_desc_tmp(nlist, req.data());
            for (int j = 0; j < nlist; j++)
                gen_node(node, kid(node, 2 + fixed + j), temp_place(V_Temp, lb + j));
        }
    } else {
        for (int k = a; k < n; k++)
            gen_node(node, kid(node, 2 + k), &trashcan_place);
    }
    emit_location(node);
    // Copies and dereferences wait until the last argument has run, so an assignment in a later
    // argument is seen by an earlier variable argument.
    for (int k = 0; k < given; k++) {
        tree_node *arg = kid(node, 2 + k);
        value_place *t = temp_place(V_Temp, b + k);
        value_place *v = vals[static_cast<size_t>(k)];
        if (named[static_cast<size_t>(k)] != nullptr)
            emit_text({tp(t), ts(" = "), tp(var_place(named[static_cast<size_t>(k)])), ts(";")});
        else if ((result_types(arg, nullptr) & RK_Vars) == 0) {
            // A value already built in its slot needs no copy.
            if (!(v->kind == V_Temp && v->index == b + k))
                emit_text({tp(t), ts(" = "), tp(v), ts(";")});
        } else {
            emit_deref(v, t, deref_kind(arg));
        }
        gc_.tmps.status[TmpDesc][static_cast<size_t>(b + k)] = 1;
    }
    if (p->nargs < 0) {
        // The collected arguments take the last slot of the block, right after the fixed ones.
        value_place *lt = temp_place(V_Temp, b + a - 1);
        gc_.tmps.status[TmpDesc][static_cast<size_t>(b + a - 1)] = 1;
        if (nlist > 0)
            emit_text({ts("varargs(&"), tp(temp_place(V_Temp, lb)), ts(", "), ti(nlist), ts(", &"), tp(lt), ts(");")});
        else
            emit_text({ts("varargs(NULL, 0, &"), tp(lt), ts(");")});
    }
    value_place *result = &trashcan_place;
    if (p->result_flags & 5)
        result = result_loc(wanted, node->lt_successor);
    std::string name = std::string("P") + p->prefix + "_" + c_ident(p->name);
    // The block is passed whenever the procedure has parameters, even if the call gives no
    // arguments, because its slots were filled above.
    gen_call(keep(name), p->result_flags, a > 0 ? temp_place(V_Temp, b) : nullptr, n, result, 1);
    return result;
}

value_place *gen_invrec(tree_node *node, value_place *wanted)
{
    auto *r = static_cast<record_sym *>(node->slots[1].p);
    int n = n_of(node);
    value_place *args = gen_arg_block(node, 2, n);
    emit_location(node);
    value_place *result = result_loc(wanted, node->lt_successor);
    // With error conversion on, the constructor's signal is kept in r_signal, and A_Resume then
    // sends control to the current failure target.
    std::string name = std::string(flag_error_conversion ? "r_signal = R" : "R") + r->prefix + "_" + c_ident(r->name) + "(";
    emit_text({ts(keep(name)), ti(n), ts(", "), args != nullptr ? ts("&") : ts("NULL"),
               args != nullptr ? tp(args) : ts(""), ts(", &"), tp(result), ts(");")});
    if (flag_error_conversion)
        emit_cond(c_text({ts("r_signal == A_Resume")}), cont_ref(gc_.on_failure, gc_.cur_fn));
    return result;
}

value_place *gen_invok(tree_node *node, value_place *wanted)
{
    int n = n_of(node);
    tree_node *callee = kid(node, 1);
    // Without a callee the expressions are evaluated in order and the last one gives the result.
    // With n at 3, kids 2 and 3 run for their effects and kid 4 is the value.
    if (callee->type == N_Empty) {
        for (int k = 0; k < n - 1; k++)
            gen_node(node, kid(node, 2 + k), &trashcan_place);
        tree_node *last = kid(node, 1 + n);
        return gen_node(node, last, result_loc(wanted, node->lt_successor));
    }
    // The method path takes over the whole node, so this is decided before code for the callee or
    // the arguments is emitted.
    if (field_may_be_method(callee))
        return gen_method_invok(node, wanted);
    // The callee goes into the first slot and its n arguments follow, hence the count of n + 1.
    value_place *b = gen_arg_block(node, 1, n + 1);
    emit_location(node);
    // invoke is given a real result place even when the value is unused. The callee is known only
    // at run time, so flags 7 below prepare for both returned and suspended values.
    if (wanted == &trashcan_place)
        wanted = nullptr;
    value_place *result = result_loc(wanted, longer_lived(node->lt_successor, node->lt_frame));
    gen_call("invoke", 7, b, n + 1, result, 0);
    return result;
}

value_place *gen_apply(tree_node *node, value_place *wanted)
{
    if (field_may_be_method(kid(node, 0)))
        return gen_method_apply(node, wanted);
    // The two operands are passed by separate pointers instead of as one block, so gen_call does
    // not fit and its steps for a callee that both returns and suspends are repeated here.
    value_place *e1 = new_desc_tmp(1, node);
    gen_node(node, kid(node, 0), e1);
    value_place *e2 = gen_node(node, kid(node, 1), nullptr);
    value_place *result = result_loc(wanted, node->lt_successor);
    emit_location(node);
    code_node *text = c_text({ts("&"), tp(e1), ts(", &"), tp(e2), ts(", &"), tp(result)});
    cont_fn *c = new_cont_fn();
    add_call("apply", 7, c, 1, text, new_node(C_Break));
    call_cont_node(c);
    gc_.cur_fn = c;
    gc_.on_failure = &resume_marker;
    return result;
}

}  // namespace qc
