/*
 * The code of assignment (simple and augmented), sectioning with a length,
 * string scanning and limitation.  Scanning keeps the outer &subject and
 * &pos in frame temporaries so that code after a scanning expression runs
 * with the outer keywords and resuming it brings the inner ones back.
 */
#include <cstring>

#include "compiler/codegen.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "translator/lexer.h"

namespace qc {

namespace {

// Turns assignments, length sections, scanning and limitation into C text and control nodes. Each
// generator evaluates its operands with gen_node, emits the operation and returns the place of the
// result, which may be the trashcan place. They share the state in gc_: the cursor in cur_fn says
// where code is added, and on_failure is the target a failure goes to. Order matters throughout,
// because operand code moves these and the code after it starts from what was left behind.
local_sym *id_sym(tree_node *id) { return static_cast<local_sym *>(id->slots[0].p); }

/* The result of an assignment to a named variable: the variable itself. */
value_place *var_result(tree_node *node, tree_node *id, value_place *wanted)
{
    // An unused result needs no reference to the variable, so no code is generated for it.
    if (wanted == &trashcan_place)
        return wanted;
    return gen_node(node, id, wanted);
}

op_impl *asgn_op() { return optab_binary[asgn_loc]; }

// Temporaries requested together are numbered consecutively, so with t as the first, tmp_at(t + 1)
// is the second argument of a call.
value_place *tmp_at(int n) { return temp_place(V_Temp, n); }

}  // namespace

value_place *gen_smpl_asgn(tree_node *node, value_place *wanted)
{
    tree_node *id = kid(node, 2), *e = kid(node, 3);
    value_place *v = var_place(id_sym(id));
    local_sym *w;
    int k = result_types(e, &w);
    int mode = static_cast<int>(node->slots[0].i);
    // A possible variable reference overrides the mode in the node, since a plain copy would store
    // the reference instead of the value behind it.
    if (k & RK_Vars)
        mode = 2;
    if (w != nullptr) {
        // e still runs for its effects, and w is read only after that, so an assignment made
        // inside e is seen.
        gen_node(node, e, &trashcan_place);
        emit_text({tp(v), ts(" = "), tp(var_place(w)), ts(";")});
    } else if (mode == 0) {
        gen_node(node, e, v);
    } else {
        // Here the target stays unwritten until e has produced its value, unlike mode 0, which
        // builds the value in the variable itself.
        value_place *val = gen_node(node, e, nullptr);
        if (mode == 1)
            emit_text({tp(v), ts(" = "), tp(val), ts(";")});
        else
            emit_deref(val, v, deref_kind(e));
    }
    return var_result(node, id, wanted);
}

// Calls the operation on two consecutive slots and stores its result without calling an assignment
// operation. For addition with x at 3 and e giving 4, the slots hold x and 4, and 7 is stored in
// x.
value_place *gen_smpl_aug(tree_node *node, value_place *wanted)
{
    auto *op = static_cast<op_impl *>(node->slots[1].p);
    if (op == nullptr)
        return &trashcan_place;
    tree_node *id = kid(node, 2), *e = kid(node, 3);
    builtin_proto(op);
    tmp_request req[2] = {{id->lt_visit, id->lt_successor}, {e->lt_visit, e->lt_successor}};
    int t = alc_desc_tmp(2, req);
    gen_node(node, id, tmp_at(t));
    gen_node(node, e, tmp_at(t + 1));
    emit_location(node);
    value_place *v = var_place(id_sym(id));
    local_sym *w;
    // These are the result types of the operation, not of e, because it is the operation's result
    // that gets stored.
    int k = result_types(node, &w);
    int mode = static_cast<int>(node->slots[0].i);
    if (k & RK_Vars)
        mode = 2;
    const char *name = op_c_name(op);
    if (w != nullptr) {
        gen_call(name, op->return_flags, tmp_at(t), 2, &trashcan_place, 0);
        emit_text({tp(v), ts(" = "), tp(var_place(w)), ts(";")});
    } else if (mode == 0) {
        gen_call(name, op->return_flags, tmp_at(t), 2, v, 0);
    } else {
        value_place *r = new_desc_tmp(1, node);
        gen_call(name, op->return_flags, tmp_at(t), 2, r, 0);
        if (mode == 1)
            emit_text({tp(v), ts(" = "), tp(r), ts(";")});
        else
            emit_deref(r, v, deref_kind(node));
    }
    return var_result(node, id, wanted);
}

// Works in two calls: op takes slots t and t + 1 and leaves its value in c + 1, then asgn takes
// the reference in c and that value. The first result thus lands directly in the argument block of
// the second call.
value_place *gen_augop(tree_node *node, value_place *wanted)
{
    auto *asgn = static_cast<op_impl *>(node->slots[0].p);
    auto *op = static_cast<op_impl *>(node->slots[1].p);
    if (asgn == nullptr || op == nullptr)
        return &trashcan_place;
    tree_node *e1 = kid(node, 2), *e2 = kid(node, 3);
    tmp_request req[2] = {{e1->lt_visit, e1->lt_successor}, {e2->lt_visit, e2->lt_successor}};
    int t = alc_desc_tmp(2, req);
    gen_node(node, e1, tmp_at(t));
    tmp_request creq[2] = {{1, e1->lt_successor}, {node->lt_visit, node->lt_frame}};
    int c = alc_desc_tmp(2, creq);
    // The variable reference is copied: the operation may overwrite its
    // argument slots, and the assignment needs the reference afterwards.
    emit_text({tp(tmp_at(c)), ts(" = "), tp(tmp_at(t)), ts(";")});
    gen_node(node, e2, tmp_at(t + 1));
    emit_location(node);
    builtin_proto(op);
    gen_call(op_c_name(op), op->return_flags, tmp_at(t), 2, tmp_at(c + 1), 0);
    builtin_proto(asgn);
    value_place *result = &trashcan_place;
    if (asgn->return_flags & 5)
        result = result_loc(wanted, node->lt_successor);
    gen_call(op_c_name(asgn), asgn->return_flags, tmp_at(c), 2, result, 0);
    return result;
}

// arith turns start and length into the other end of the section, and sect gets the value and both
// ends in slots t to t + 2. When arith adds, start 3 and length 2 sit in c and c + 1, and 5 goes
// to t + 2.
value_place *gen_sect(tree_node *node, value_place *wanted)
{
    auto *sect = static_cast<op_impl *>(node->slots[0].p);
    auto *arith = static_cast<op_impl *>(node->slots[1].p);
    if (sect == nullptr || arith == nullptr)
        return &trashcan_place;
    tree_node *e1 = kid(node, 2), *e2 = kid(node, 3), *e3 = kid(node, 4);
    builtin_proto(sect);
    tmp_request req[3] = {{e1->lt_visit, node->lt_frame}, {e2->lt_visit, node->lt_frame},
                          {node->lt_visit, node->lt_frame}};
    int t = alc_desc_tmp(3, req);
    gen_node(node, e1, tmp_at(t));
    gen_node(node, e2, tmp_at(t + 1));
    tmp_request creq[2] = {{1, e2->lt_successor}, {e3->lt_visit, e3->lt_successor}};
    int c = alc_desc_tmp(2, creq);
    // arith gets a copy of the start, because its call may overwrite its argument slots while sect
    // still needs the start in t + 1.
    emit_text({tp(tmp_at(c)), ts(" = "), tp(tmp_at(t + 1)), ts(";")});
    gen_node(node, e3, tmp_at(c + 1));
    emit_location(node);
    builtin_proto(arith);
    gen_call(op_c_name(arith), arith->return_flags, tmp_at(c), 2, tmp_at(t + 2), 0);
    value_place *result = result_loc(wanted, node->lt_successor);
    gen_call(op_c_name(sect), sect->return_flags, tmp_at(t), 3, result, 0);
    return result;
}

/* ---- Scanning ------------------------------------------------------------------- */

value_place *gen_scan(tree_node *node, value_place *wanted)
{
    // Scan records form a chain with one record per nesting level. A record is made when its depth
    // is first reached and then reused.
    scan_rec *o = gc_.scan;
    if (o->next == nullptr)
        o->next = kept_new<scan_rec>();
    scan_rec *inner = o->next;
    tree_node *frame = node->lt_frame;

    tree_node *oper = kid(node, 0), *s = kid(node, 1), *body = kid(node, 2);
    bool aug = std::strcmp(optab[oper->slots[0].i].t_word, "?:=") == 0;
    local_sym *w;
    int k = result_types(s, &w);
    value_place *a, *b;
    int u = 0;
    if (w != nullptr) {
        gen_node(node, s, &trashcan_place);
        a = var_place(w);
        local_sym *bw;
        result_types(body, &bw);
        b = aug ? (bw != nullptr ? &trashcan_place : new_desc_tmp(1, frame)) : wanted;
    } else if (aug) {
        // The undereferenced subject and the body's value are placed side by side, as they become
        // the two arguments of the assignment. The scan itself works on the dereferenced copy in
        // a.
        tmp_request req[2] = {{s->lt_visit, s->lt_successor}, {body->lt_visit, body->lt_successor}};
        u = alc_desc_tmp(2, req);
        gen_node(node, s, tmp_at(u));
        a = new_desc_tmp(1, frame);
        emit_text({ts("DerefAny(&"), tp(tmp_at(u)), ts(", &"), tp(a), ts(");")});
        b = tmp_at(u + 1);
    } else {
        a = gen_node(node, s, nullptr);
        if (k & RK_Vars)
            emit_text({ts("DerefAny(&"), tp(a), ts(", &"), tp(a), ts(");")});
        b = wanted;
    }
    // Taken once the subject is done: a scanning expression in the subject
    // is at this same level and fills the record for itself.  &pos is a
    // descriptor in this run time, so its saved copies are descriptor
    // temporaries too.
    o->subj = desc_tmp_or_trash(frame);
    o->pos = desc_tmp_or_trash(frame);
    o->inner_subj = desc_tmp_or_trash(frame);
    o->inner_pos = desc_tmp_or_trash(frame);
    emit_location(oper);
    scan_save(o);

    // A failing body comes here: the outer keywords return and the failure goes on to the target
    // that was current before. The transfer must be emitted before on_failure changes, or the
    // label would jump to itself. Moving the cursor back puts the following code ahead of the
    // label.
    code_node *sf = label_node("scan fail", 0);
    add_code(sf);
    scan_restore(o);
    emit_fail_transfer();
    gc_.cur_fn->cursor = sf->prev;
    gc_.on_failure = sf;

    // A subject not proved to be a string is converted straight into k_subject. When error
    // conversion turns error 103 into failure, it goes through "scan fail", so the outer keywords
    // are restored.
    if (type_is(TF_String, s) != 1) {
        code_node *ok = label_node("&subject is string", 0);
        place_ahead(ok);
        emit_cond(c_text({ts("cnv_str(&"), tp(a), ts(", &k_subject)")}), label_ref(ok));
        emit_text({ts("err_msg(103, &"), tp(a), ts(");")});
        if (flag_error_conversion)
            emit_fail_transfer();
        set_cursor(ok->fn, ok);
    } else {
        emit_text({ts("k_subject = "), tp(a), ts(";")});
    }
    emit_text({ts("MakeInt(1, &k_pos);")});
    // The body is generated one level down, so a scan nested in it uses its own record and leaves
    // the temporaries in o alone.
    gc_.scan = inner;
    value_place *r = gen_node(node, body, b);
    emit_location(oper);
    gc_.scan = o;

    // A trapped variable (&pos, &subject, a substring of &subject) is read
    // while the inner keywords are installed: after the restore it would
    // name the outer ones.
    if (!aug && r != &trashcan_place && (result_types(body, nullptr) & RK_OtherVar))
        emit_text({ts("if (Tvar("), tp(r), ts(")) deref(&"), tp(r), ts(", &"), tp(r), ts(");")});
    value_place *result = r;
    if (aug) {
        if (w != nullptr) {
            local_sym *bw;
            // A reference produced by the body is dereferenced before the restore below, while the
            // inner keywords are still installed.
            int bk = result_types(body, &bw);
            if (bw != nullptr)
                emit_text({tp(a), ts(" = "), tp(var_place(bw)), ts(";")});
            else if (bk & RK_Vars)
                emit_text({ts("DerefAny(&"), tp(r), ts(", &"), tp(a), ts(");")});
            else
                emit_text({tp(a), ts(" = "), tp(r), ts(";")});
            result = var_result(node, s, wanted);
        } else if (op_impl *as = asgn_op()) {
            builtin_proto(as);
            result = result_loc(wanted, node->lt_successor);
            gen_call(op_c_name(as), as->return_flags, tmp_at(u), 2, result, 0);
        } else {
            node_error(node, "assignment not implemented", nullptr);
            result = &trashcan_place;
        }
    }
    // The inner values are put aside before the outer ones return, so that a later resumption can
    // go on from where the body stopped.
    scan_save_pair(o->inner_subj, o->inner_pos);
    scan_restore(o);

    // Failure after the scan arrives here. The outer keywords are saved anew, as code after the
    // scan may have changed them, then the inner ones are installed and the failure passes to the
    // body's latest failure target.
    code_node *sr = label_node("scan resume", 0);
    add_code(sr);
    scan_save(o);
    scan_restore_pair(o->inner_subj, o->inner_pos);
    emit_fail_transfer();
    gc_.cur_fn->cursor = sr->prev;
    gc_.on_failure = sr;
    return result;
}

/* ---- Limitation ------------------------------------------------------------------ */

value_place *gen_limit(tree_node *node, value_place *wanted)
{
    // The limit is evaluated before the expression it limits, though it is the second operand.
    tree_node *e = kid(node, 0), *lim = kid(node, 1);
    local_sym *w;
    int k = result_types(lim, &w);
    value_place *v;
    if (w != nullptr) {
        gen_node(node, lim, &trashcan_place);
        v = var_place(w);
    } else {
        v = gen_node(node, lim, nullptr);
        if (k & RK_Vars)
            emit_text({ts("DerefAny(&"), tp(v), ts(", &"), tp(v), ts(");")});
    }
    emit_location(node);
    // Taken after the limit's code, so that ending the limitation can resume the limit expression.
    code_node *t = gc_.on_failure;
    value_place *c = temp_place(V_ITemp, alc_itmp(node->lt_frame));
    if (flag_large_integers || type_is(TF_Integer, lim) != 1) {
        code_node *ok = label_node("limit is int", 0);
        place_ahead(ok);
        emit_cond(c_text({ts("cnv_c_int(&"), tp(v), ts(", &"), tp(c), ts(")")}), label_ref(ok));
        emit_text({ts("err_msg(101, &"), tp(v), ts(");")});
        if (flag_error_conversion)
            emit_fail_transfer();
        set_cursor(ok->fn, ok);
    } else {
        emit_text({tp(c), ts(" = IntVal("), tp(v), ts(");")});
    }
    // Zero passes this test and is treated below; a negative limit is error 205.
    code_node *pos = label_node("limit positive", 0);
    place_ahead(pos);
    emit_cond(c_text({tp(c), ts(" >= 0")}), label_ref(pos));
    emit_text({ts("err_msg(205, &"), tp(v), ts(");")});
    if (flag_error_conversion)
        emit_fail_transfer();
    set_cursor(pos->fn, pos);
    // A limit of zero fails before e is started.
    emit_cond(c_text({tp(c), ts(" == 0")}), cont_ref(t, gc_.cur_fn));

    cont_fn *f = gc_.cur_fn;
    // With a limit of 2, the first value brings the count to 1 and reaches kf with e still
    // resumable. The second brings it to 0 and jumps to this label, where kf is called with t as
    // the failure target.
    code_node *lm = label_node("limit", 0);
    place_ahead(lm);
    value_place *result = gen_node(node, e, wanted);
    // The value that uses up the count goes on from F at "limit", where a
    // failure after it ends the limitation instead of resuming e.
    emit_cond(c_text({ts("--"), tp(c), ts(" == 0")}), cont_ref(lm, gc_.cur_fn));
    // The rest of the expression is reached by two paths, one that may resume e and one that may
    // not, so it goes into one continuation function that both call.
    cont_fn *kf = new_cont_fn();
    call_cont_node(kf);
    set_cursor(f, lm);
    gc_.on_failure = t;
    call_cont_node(kf);
    gc_.cur_fn = kf;
    gc_.on_failure = &resume_marker;
    return result;
}

}  // namespace qc
