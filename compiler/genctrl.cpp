/*
 * The code of control structures: bounded expressions, alternation, not,
 * if, case, the loops, break and next, return, fail and suspend, and
 * sequences.  All of them steer goal-directed evaluation with the same few
 * means: labels placed ahead of code, the failure target, transfers (a goto
 * within a C function, a signal return across functions) and continuation
 * functions that carry the code after a generator.
 */
#include <vector>

#include "compiler/codegen.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"

namespace qc {

/* ---- Scanning keywords at transfers ------------------------------------------ */

void scan_save_pair(value_place *s, value_place *p)
{
    emit_text({tp(s), ts(" = k_subject;")});
    emit_text({tp(p), ts(" = k_pos;")});
}

void scan_restore_pair(value_place *s, value_place *p)
{
    emit_text({ts("k_subject = "), tp(s), ts(";")});
    emit_text({ts("k_pos = "), tp(p), ts(";")});
}

void scan_save(scan_rec *r) { scan_save_pair(r->subj, r->pos); }
void scan_restore(scan_rec *r) { scan_restore_pair(r->subj, r->pos); }

// This is decided while generating, not at run time: it is true when the code being produced lies
// within a scan opened in this procedure, so a plain procedure gets no keyword swaps at its exits.
static bool inside_scan() { return gc_.scan != &gc_.base_scan; }

/* ---- Bounded expressions and sequences ------------------------------------------ */

void gen_bounded(tree_node *expr, value_place *wanted, int set_fail)
{
    // The label is placed ahead of the cursor, so the code of expr lands in front of it. With
    // set_fail, failure of expr arrives there just as success does. Without it, failure goes to
    // the target the caller has set, which is how conditions branch.
    cont_fn *f = gc_.cur_fn;
    code_node *saved_fail = gc_.on_failure;
    code_node *b = label_node("bound", 2);
    place_ahead(b);
    if (set_fail)
        gc_.on_failure = b;
    gen_node(nullptr, expr, wanted);
    // From a continuation made inside expr this is a signal return, which
    // unwinds every generator of expr back to f.
    add_code(cont_ref(b, gc_.cur_fn));
    // Generation goes on in f even if expr moved into a continuation. With the old failure target
    // back in force, nothing after this point can resume expr.
    set_cursor(f, b);
    gc_.on_failure = saved_fail;
}

value_place *gen_slist(tree_node *node, value_place *wanted)
{
    // Sequences are right-leaning chains as long as a procedure body.
    std::vector<tree_node *> chain;
    // Each element but the last is bounded and its value dropped, so its failure merely moves on
    // to the next. The last one is generated unbounded into wanted, so it can still fail or be
    // resumed as the value of the sequence. The loop keeps long bodies from nesting calls.
    tree_node *s = node;
    while (s->type == N_Slist) {
        chain.push_back(s);
        gen_bounded(kid(s, 0), &trashcan_place, 1);
        s = kid(s, 1);
    }
    value_place *r = gen_node(node, s, wanted);
    // Inner nodes are released from the innermost outwards. The count stops before index 0, which
    // is node itself: for a chain of three, indices 2 and 1 are released.
    for (size_t i = chain.size(); i-- > 1;)
        release_after(chain[i]);
    return r;
}

/* ---- Alternation and negation ---------------------------------------------------- */

value_place *gen_alt(tree_node *node, value_place *wanted)
{
    // Both alternatives must write the same place, because the code after the alternation exists
    // once, in continuation c, and reads its value from there.
    value_place *result = result_loc(wanted, node->lt_successor);
    cont_fn *f = gc_.cur_fn;
    code_node *saved_fail = gc_.on_failure;
    code_node *a = label_node("alt", 0);
    place_ahead(a);
    gc_.on_failure = a;
    gen_node(node, kid(node, 0), result);
    cont_fn *c = new_cont_fn();
    call_cont_node(c);
    // When the first alternative is exhausted, or c fails back through it, control reaches this
    // label. The second alternative then runs with the outer failure target, so its failure ends
    // the whole alternation.
    set_cursor(f, a);
    gc_.on_failure = saved_fail;
    gen_node(node, kid(node, 1), result);
    call_cont_node(c);
    gc_.cur_fn = c;
    // From here on code is generated inside c, where failing means returning to whichever
    // alternative called it.
    gc_.on_failure = &resume_marker;
    return result;
}

value_place *gen_bar(tree_node *node, value_place *wanted)
{
    // The flag is 1 while e has been started but has produced nothing. If e yields two values,
    // each resets it to 0, so exhaustion returns to the label with 0 and e starts over. If e then
    // fails at once, the flag is still 1 and the test leaves the repetition.
    value_place *i = temp_place(V_ITemp, alc_itmp(node->lt_frame));
    emit_text({tp(i), ts(" = 0;")});
    code_node *r = label_node("rep alt", 0);
    add_code(r);
    // Failing back here before e produced anything ends the repetition.
    emit_cond(c_text({tp(i)}), cont_ref(gc_.on_failure, gc_.cur_fn));
    emit_text({tp(i), ts(" = 1;")});
    gc_.on_failure = r;
    value_place *v = gen_node(node, kid(node, 0), wanted);
    emit_text({tp(i), ts(" = 0;")});
    return v;
}

value_place *gen_not(tree_node *node, value_place *wanted)
{
    code_node *t = gc_.on_failure;
    code_node *n = label_node("not", 0);
    place_ahead(n);
    // The two outcomes are swapped: failure of e lands on n, where the null value is produced,
    // while success runs on to the transfer to the outer target t. The 0 passed to gen_bounded
    // keeps n in force as the failure target.
    gc_.on_failure = n;
    gen_bounded(kid(node, 0), &trashcan_place, 0);
    gc_.on_failure = t;
    add_code(cont_ref(t, gc_.cur_fn));
    set_cursor(n->fn, n);
    if (wanted == &trashcan_place)
        return wanted;
    value_place *r = result_loc(wanted, node->lt_successor);
    emit_text({tp(r), ts(" = nulldesc;")});
    return r;
}

/* ---- if and case --------------------------------------------------------------------- */

value_place *gen_if(tree_node *node, value_place *wanted)
{
    tree_node *e3 = kid(node, 2);
    if (e3->type == N_Empty) {
        // Without an else, the condition's failure target is left as it is, so a failing condition
        // makes the whole if fail.
        gen_bounded(kid(node, 0), &trashcan_place, 0);
        return gen_node(node, kid(node, 1), wanted);
    }
    cont_fn *f = gc_.cur_fn;
    code_node *t = gc_.on_failure;
    code_node *e = label_node("else", 0);
    gc_.on_failure = e;
    gen_bounded(kid(node, 0), &trashcan_place, 0);
    place_ahead(e);
    gc_.on_failure = t;
    value_place *result = result_loc(wanted, node->lt_successor);
    gen_node(node, kid(node, 1), result);
    // If the cursor no longer stands right before the else label, the then branch has moved to
    // another function or left resumption code behind its cursor. A jump past the else would not
    // do then, so both branches call a shared continuation.
    if (gc_.cur_fn->cursor->next != e) {
        cont_fn *c = new_cont_fn();
        call_cont_node(c);
        set_cursor(f, e);
        gc_.on_failure = t;
        gen_node(node, e3, result);
        call_cont_node(c);
        gc_.cur_fn = c;
        gc_.on_failure = &resume_marker;
        return result;
    }
    // The then branch is plain code here. The end label is put directly behind the else label by
    // moving the cursor for a moment, and the branch then jumps over the else code, which will be
    // generated between the two labels.
    code_node *x = label_node("end if", 0);
    code_node *at = f->cursor;
    f->cursor = e;
    add_code(x);
    f->cursor = at;
    add_code(label_ref(x));
    set_cursor(f, e);
    gc_.on_failure = t;
    gen_node(node, e3, result);
    // Only the else branch generates. It calls c itself, and the then branch, which jumps to x,
    // gets a second call of c there with the outer failure target, since it has nothing to resume.
    if (gc_.cur_fn->cursor->next != x) {
        cont_fn *c = new_cont_fn();
        call_cont_node(c);
        gc_.on_failure = t;
        set_cursor(f, x);
        call_cont_node(c);
        gc_.cur_fn = c;
        gc_.on_failure = &resume_marker;
    } else {
        set_cursor(f, x);
    }
    return result;
}

/* The clauses of a case in source order. */
static std::vector<tree_node *> case_clauses(tree_node *list)
{
    std::vector<tree_node *> v;
    // The list leans left, with the last clause in kid 1 and the earlier ones in kid 0. For ((a,
    // b), c) the walk collects c, b, a, and the reversed copy gives a, b, c. An empty list gives
    // an empty vector.
    while (list->type == N_Clist) {
        v.push_back(kid(list, 1));
        list = kid(list, 0);
    }
    if (list->type != N_Empty)
        v.push_back(list);
    return std::vector<tree_node *>(v.rbegin(), v.rend());
}

value_place *gen_case(tree_node *node, value_place *wanted)
{
    // The selector is evaluated once, and its failure fails the case. Its descriptor s has to stay
    // intact over all clauses, which is why the dereferenced copy goes into w.
    value_place *s = new_desc_tmp(1, node);
    gen_bounded(kid(node, 0), s, 0);
    cont_fn *f = gc_.cur_fn;
    code_node *t = gc_.on_failure;
    code_node *end = label_node("end case", 0);
    place_ahead(end);
    value_place *result = result_loc(wanted, node->lt_successor);
    value_place *v = new_desc_tmp(1, node), *w = new_desc_tmp(1, node);
    cont_fn *c = nullptr;
    for (tree_node *cl : case_clauses(kid(node, 1))) {
        code_node *skip = label_node("skip clause", 0);
        place_ahead(skip);
        // Labels are placed ahead in turn, giving the order selected code, skip, end. The clause
        // value is not bounded: a mismatch fails into its latest generator, so a clause value 1 |
        // 2 tries both numbers before control reaches skip.
        gc_.on_failure = skip;
        code_node *sel = label_node("selected code", 2);
        place_ahead(sel);
        gen_node(cl, kid(cl, 0), v);
        emit_location(cl);
        // The selector is dereferenced afresh for every clause: a clause's
        // value expression may assign to it.
        emit_deref(s, w, 8);
        emit_deref(v, v, 8);
        emit_cond(c_text({ts("!equiv(&"), tp(w), ts(", &"), tp(v), ts(")")}), cont_ref(gc_.on_failure, gc_.cur_fn));
        // A match transfers to the selected code in f, which drops generators still active in the
        // clause value. The clause body then fails to the target of the whole case, not to the
        // next clause.
        add_code(cont_ref(sel, gc_.cur_fn));
        set_cursor(f, sel);
        gc_.on_failure = t;
        gen_node(cl, kid(cl, 1), result);
        // A body that stayed in f and left nothing behind its cursor can jump to the end. Any
        // other body calls the continuation, which is created on first need and shared by all
        // clauses.
        if (gc_.cur_fn == f && f->cursor->next == skip) {
            add_code(label_ref(end));
        } else {
            if (c == nullptr)
                c = new_cont_fn();
            call_cont_node(c);
        }
        set_cursor(f, skip);
    }
    if (tree_node *d = kid(node, 2)) {
        gc_.on_failure = t;
        gen_node(node, d, result);
        // Code the default leaves behind its cursor (a scan's resumption)
        // must not run on into the end: the rest is a continuation then.
        if (gc_.cur_fn != f || f->cursor->next != end) {
            if (c == nullptr)
                c = new_cont_fn();
            call_cont_node(c);
        }
    } else {
        // With no default, a selector that matches no clause makes the case fail.
        add_code(cont_ref(t, gc_.cur_fn));
    }
    set_cursor(f, end);
    gc_.on_failure = t;
    if (c == nullptr)
        return result;
    // Clauses that jumped to the end label join the others here by calling the same continuation.
    call_cont_node(c);
    gc_.cur_fn = c;
    gc_.on_failure = &resume_marker;
    return result;
}

/* ---- Loops, break and next ----------------------------------------------------------- */

/* Suspension hands the value to the caller with the caller's keywords in
   force; resumption brings the scanning environment back. */
static void gen_suspend(tree_node *node, tree_node *e1)
{
    gen_ret_value(node, e1, &proc_rslt_place);
    scan_rec *base = &gc_.base_scan;
    // The swap precedes the test for a continuation, so the caller's keywords are in force on both
    // ways out: the plain return taken when there is no continuation, and the suspension.
    if (inside_scan()) {
        scan_save_pair(base->inner_subj, base->inner_pos);
        scan_restore_pair(base->subj, base->pos);
    }
    emit_cond(c_text({tcont(), ts(" == NULL")}), cont_ref(gc_.p_ret, gc_.cur_fn));
    add_code(new_node(C_PSusp));
    gc_.cur_fn->flags |= 2;
    gc_.last_file = nullptr;
    gc_.last_line = 0;
    if (inside_scan()) {
        // The caller may have changed its keywords in the meantime, so they are saved again before
        // the inner scan's values return. The next suspension or return then hands back the
        // current ones.
        scan_save_pair(base->subj, base->pos);
        scan_restore_pair(base->inner_subj, base->inner_pos);
    }
}

value_place *gen_loop(tree_node *node, value_place *wanted)
{
    int kw = static_cast<int>(kid(node, 0)->slots[0].i);
    tree_node *e1 = kid(node, 1), *e2 = kid(node, 2);
    if (kw == 287 && gc_.create_depth > 0) {
        node_error(node, "invalid context for suspend", nullptr);
        return &trashcan_place;
    }
    code_node *end = label_node("end loop", 0);
    place_ahead(end);
    // The record lives on this C++ stack frame and is linked into gc_.loops only until the end of
    // this function. It keeps the loop's outer failure target, scan and result place for break and
    // next.
    loop_rec r = {nullptr, end, gc_.on_failure, gc_.scan, wanted, nullptr, gc_.loops};
    gc_.loops = &r;
    switch (kw) {
    case 271:   // every
    case 287: { // suspend
        // While the control expression is generated there is no body yet, so the placeholder tells
        // gen_next to fail into the generators of that expression instead of jumping to a label.
        r.next_lbl = &loop_placeholder;
        if (kw == 271)
            gen_node(node, e1, &trashcan_place);
        else
            gen_suspend(node, e1);
        code_node *next = label_node("next", 0);
        r.next_lbl = next;
        // The body is bounded and its failure ignored. The transfer after the next label resumes
        // the control expression for another value, and once that is exhausted the loop itself
        // fails.
        gen_bounded(e2, &trashcan_place, 1);
        add_code(next);
        emit_fail_transfer();
        break;
    }
    case 284: { // repeat
        code_node *l = label_node("repeat", 0);
        r.next_lbl = l;
        add_code(l);
        // Success and failure of the body both lead back to the label, so the loop is left only by
        // a transfer out of it, such as a break or a return.
        gen_bounded(e1, &trashcan_place, 1);
        add_code(label_ref(l));
        break;
    }
    case 291: { // while
        code_node *l = label_node("while", 0);
        r.next_lbl = l;
        add_code(l);
        // A failing condition goes to the loop's own failure target, so the loop fails then. A
        // failing body just starts the next round.
        gen_bounded(e1, &trashcan_place, 0);
        gen_bounded(e2, &trashcan_place, 1);
        add_code(label_ref(l));
        break;
    }
    case 290: { // until
        code_node *l = label_node("until", 0);
        r.next_lbl = l;
        add_code(l);
        // Failure of the condition means another round: it goes to the body label, or straight
        // back to the loop label if there is no body. Success of the condition makes the loop
        // fail.
        code_node *d = l;
        if (e2->type != N_Empty) {
            d = label_node("do", 0);
            place_ahead(d);
        }
        gc_.on_failure = d;
        gen_bounded(e1, &trashcan_place, 0);
        add_code(cont_ref(r.fail_target, gc_.cur_fn));
        if (e2->type != N_Empty) {
            set_cursor(d->fn, d);
            gen_bounded(e2, &trashcan_place, 1);
            add_code(label_ref(l));
        }
        break;
    }
    default: break;
    }
    // Code at the end label is reached by breaks. If one of them needed a continuation, the end
    // label calls it as well, so that breaks which jumped here also go on in it.
    set_cursor(end->fn, end);
    gc_.on_failure = r.fail_target;
    if (r.brk_cont != nullptr) {
        call_cont_node(r.brk_cont);
        gc_.cur_fn = r.brk_cont;
        gc_.on_failure = &resume_marker;
    }
    gc_.loops = r.prev;
    // The place is still null if the caller asked for none and no break supplied one; the loop
    // then has no value to deliver.
    return r.rslt != nullptr ? r.rslt : &trashcan_place;
}

value_place *gen_break(tree_node *node)
{
    loop_rec *r = gc_.loops;
    if (r == nullptr) {
        node_error(node, "invalid context for a break expression", nullptr);
        return &trashcan_place;
    }
    // Leaving scans opened inside the loop brings back the keywords of the scan around the loop,
    // before the break expression is evaluated.
    if (r->scan != gc_.scan)
        scan_restore(r->scan);
    tree_node *e = kid(node, 0);
    if (e->type == N_Empty && r->rslt == &trashcan_place) {
        add_code(cont_ref(r->end_lbl, gc_.cur_fn));
        return &trashcan_place;
    }
    cont_fn *f = gc_.cur_fn;
    code_node *at = f->cursor;
    code_node *saved_fail = gc_.on_failure;
    scan_rec *saved_scan = gc_.scan;
    // The break expression is generated just before the end label, outside the loop body, with the
    // loop's outer failure target and scan. Unlinking the loop meanwhile makes a break or next
    // inside the expression refer to the enclosing loop, so break break leaves two.
    set_cursor(r->end_lbl->fn, r->end_lbl->prev);
    gc_.on_failure = r->fail_target;
    gc_.scan = r->scan;
    code_node *bl = label_node("break", 0);
    add_code(bl);
    r->rslt = result_loc(r->rslt, e->lt_successor);
    gc_.loops = r->prev;
    gen_node(node, e, r->rslt);
    gc_.loops = r;
    // Once a continuation exists, later breaks call it even if their expression is plain code.
    if (gc_.cur_fn->cursor->next == r->end_lbl && r->brk_cont == nullptr) {
        add_code(label_ref(r->end_lbl));
    } else {
        if (r->brk_cont == nullptr)
            r->brk_cont = new_cont_fn();
        call_cont_node(r->brk_cont);
    }
    set_cursor(f, at);
    gc_.on_failure = saved_fail;
    gc_.scan = saved_scan;
    // Back at the place of the break, this transfer reaches the expression's label and drops the
    // generators active in the body.
    add_code(cont_ref(bl, f));
    return &trashcan_place;
}

value_place *gen_next(tree_node *node)
{
    loop_rec *r = gc_.loops;
    if (r == nullptr) {
        node_error(node, "invalid context for a next expression", nullptr);
        return &trashcan_place;
    }
    // A next in the control expression of every or suspend acts as a failure, so the keywords are
    // left to the failure path. In a body they are set back to those of the loop before the jump.
    if (r->next_lbl != &loop_placeholder && r->scan != gc_.scan)
        scan_restore(r->scan);
    code_node *target = r->next_lbl == &loop_placeholder ? gc_.on_failure : r->next_lbl;
    add_code(cont_ref(target, gc_.cur_fn));
    return &trashcan_place;
}

/* ---- Leaving the procedure ----------------------------------------------------------- */

value_place *gen_ret(tree_node *node)
{
    if (gc_.create_depth > 0) {
        node_error(node, "invalid context for return or fail", nullptr);
        return &trashcan_place;
    }
    scan_rec *base = &gc_.base_scan;
    if (kid(node, 0)->slots[0].i == 285) {
        gc_.on_failure = gc_.p_fail;
        if (inside_scan()) {
            // A return whose value fails leaves with the caller's keywords too.
            code_node *rf = label_node("return fail", 0);
            place_ahead(rf);
            code_node *at = gc_.cur_fn->cursor;
            gc_.cur_fn->cursor = rf;
            scan_restore(base);
            add_code(cont_ref(gc_.p_fail, gc_.cur_fn));
            gc_.cur_fn->cursor = at;
            gc_.on_failure = rf;
        }
        // The value is computed before the keywords are restored, because the expression may still
        // refer to the inner subject and position.
        gen_ret_value(node, kid(node, 1), &proc_rslt_place);
        emit_location(node);
        if (inside_scan())
            scan_restore(base);
        add_code(cont_ref(gc_.p_ret, gc_.cur_fn));
    } else {
        // The failure is traced at the fail, not where the procedure began.
        emit_location(node);
        if (inside_scan())
            scan_restore(base);
        add_code(cont_ref(gc_.p_fail, gc_.cur_fn));
    }
    return &trashcan_place;
}

value_place *gen_ret_value(tree_node *node, tree_node *expr, value_place *result)
{
    local_sym *single;
    int k = result_types(expr, &single);
    // The expression can only yield one known local or parameter, so it is run for its effects and
    // the variable's value is copied directly, without a dereference at run time. With no result
    // place, the variable's own place is returned.
    if (single != nullptr && (k & (RK_Local | RK_Param))) {
        gen_node(node, expr, &trashcan_place);
        value_place *v = var_place(single);
        if (result == nullptr)
            return v;
        emit_text({tp(result), ts(" = "), tp(v), ts(";")});
        return result;
    }
    value_place *v = gen_node(node, expr, result);
    emit_location(node);
    emit_ret_deref(v, v, k);
    return v;
}

/* A variable of the frame that is left must not escape: a local or an
   argument is replaced by its value, other variables stay variables. */
void emit_ret_deref(value_place *p, value_place *r, int k)
{
    if (p == nullptr)
        return;
    // Only variables of this frame are possible, so one unconditional dereference suffices. If k
    // holds no kind at all, nothing is emitted.
    if (!(k & (RK_Value | RK_OtherVar))) {
        if (k & (RK_Local | RK_Param))
            emit_text({ts("DerefAny(&"), tp(p), ts(", &"), tp(r), ts(");")});
        return;
    }
    if (p != r)
        emit_text({tp(r), ts(" = "), tp(p), ts(";")});
    if (!(k & (RK_Local | RK_Param)))
        return;
    // The label is created by the first check that needs it, and later checks share it. A plain
    // value skips all the dereferencing code.
    code_node *nv = nullptr;
    auto check_var = [&]() {
        if (nv == nullptr) {
            nv = label_node("not variable", 0);
            place_ahead(nv);
        }
        emit_cond(c_text({ts("!Var("), tp(r), ts(")")}), label_ref(nv));
    };
    if (k & RK_Value)
        check_var();
    // Whatever passed the check can only be a local or a parameter, so no address range has to be
    // compared.
    if (!(k & RK_OtherVar)) {
        emit_text({ts("DerefAny(&"), tp(r), ts(", &"), tp(r), ts(");")});
        if (nv != nullptr)
            set_cursor(nv->fn, nv);
        return;
    }
    if (k & RK_Local) {
        emit_text({ts("retderef(&"), tp(r), ts(", (word *)pfp->t.d, (word *)(pfp->t.d + pfp->t.num));")});
        // The local may just have been replaced by its value, so the descriptor is tested again
        // before the parameter code treats it as a variable.
        check_var();
    }
    if (k & RK_Param) {
        // The parameter count can be negative, and its magnitude sets the upper bound: both 3 and
        // -3 give glbl_argp + 3.
        int a = gc_.proc->nargs < 0 ? -gc_.proc->nargs : gc_.proc->nargs;
        emit_text({ts("retderef(&"), tp(r), ts(", (word *)glbl_argp, (word *)(glbl_argp + "), ti(a), ts("));")});
    }
    if (nv != nullptr)
        set_cursor(nv->fn, nv);
}

}  // namespace qc
