/*
 * The code of co-expressions: create e, and the activations x @ C and
 * x @:= C.
 *
 * A create body is compiled into a continuation function of its own, run on
 * the co-expression's native stack in a frame of its own: the temporaries
 * it uses are counted apart from the enclosing procedure's, and its frame
 * structure is written as soon as its code has been generated.  Each value
 * of the body goes back to the activator (co_chng with A_Coret); activating
 * it again resumes the body, and once the body fails every activation
 * fails.
 */
#include <cstring>
#include <string>

#include "compiler/codegen.h"
#include "compiler/database.h"
#include "compiler/literals.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "translator/lexer.h"

namespace qc {

value_place *gen_create(tree_node *node, value_place *wanted)
{
    value_place *result = result_loc(wanted, node->lt_successor);

    cont_fn *saved_fn = gc_.cur_fn;
    code_node *saved_failure = gc_.on_failure;
    char saved_prefix[4];
    std::memcpy(saved_prefix, gc_.frame_prefix, 4);
    tmp_state saved_tmps = gc_.tmps;
    loop_rec *saved_loops = gc_.loops;
    for (int k = 1; k <= 5; k++) {
        gc_.tmps.status[k].assign(saved_tmps.status[k].size(), 0);
        gc_.tmps.high[k] = 0;
    }
    gc_.loops = nullptr;

    cont_fn *body = new_cont_fn();
    body->flags = 8;
    body->ref_cnt = 1;
    unique_prefix(body->prefix, &prefix_counter);
    std::memcpy(body->frame_prefix, body->prefix, 4);
    std::memcpy(gc_.frame_prefix, body->prefix, 4);
    gc_.cur_fn = body;

    code_node *co_fail = label_node("co_fail", 0);
    add_code(co_fail);
    gc_.last_line = 0;
    emit_location(node);
    emit_text({ts("co_chng(popact((struct b_coexpr *)BlkLoc(k_current)),"), ts("NULL, NULL, A_Cofail, 1);")});
    add_code(label_ref(co_fail));
    body->cursor = co_fail->prev;
    gc_.on_failure = co_fail;

    gc_.last_file = "";
    gc_.last_line = 0;
    emit_location(node);
    gc_.create_depth++;
    value_place *v = gen_ret_value(node, kid(node, 0), nullptr);
    gc_.create_depth--;
    if (v != nullptr && v != &trashcan_place) {
        emit_text({ts("++BlkLoc(k_current)->Coexpr.size;")});
        emit_text({ts("co_chng(popact((struct b_coexpr *)BlkLoc(k_current)), &"), tp(v),
                   ts(", NULL, A_Coret, 1);")});
        emit_fail_transfer();
    }

    proc_sym *p = gc_.proc;
    int nargs = p->nargs < 0 ? -p->nargs : p->nargs;
    int ntend = gc_.tmps.high[TmpDesc] + p->tnd_loc + nargs;
    std::string name = c_ident(p->name);
    out_frame(body->prefix, name.c_str(), ntend, gc_.tmps.high[TmpInt], gc_.tmps.high[TmpDbl],
              gc_.tmps.high[TmpSbuf], gc_.tmps.high[TmpCbuf]);
    // Temporaries whose lifetime ends with the create node are the body's:
    // they are given back to the body's arrays, which go now.
    release_after(node);

    gc_.cur_fn = saved_fn;
    std::memcpy(gc_.frame_prefix, saved_prefix, 4);
    gc_.on_failure = saved_failure;
    gc_.tmps = saved_tmps;
    gc_.loops = saved_loops;
    gc_.last_file = "";
    gc_.last_line = 0;
    emit_location(node);

    code_node *c = new_node(C_Create);
    c->rslt = result;
    c->cont = body;
    c->ntemps = ntend;
    c->nitemps = gc_.tmps.high[TmpInt];
    c->next_call = gc_.cur_fn->creates;
    gc_.cur_fn->creates = c;
    add_code(c);
    return result;
}

value_place *gen_activat(tree_node *node, value_place *wanted)
{
    tree_node *oper = kid(node, 0), *e1 = kid(node, 1), *e2 = kid(node, 2);
    bool aug = std::strcmp(optab[oper->slots[0].i].t_word, "@:=") == 0;
    tree_node *frame = node->lt_frame;

    // The transmitted value: e1 dereferenced, so that neither a variable of
    // this frame nor any other variable reaches the co-expression.
    int t = 0;
    value_place *x;
    if (aug) {
        tmp_request req[2] = {{e1->lt_visit, e1->lt_successor}, {e2->lt_visit, e2->lt_successor}};
        t = alc_desc_tmp(2, req);
        gen_node(node, e1, temp_place(V_Temp, t));
        x = new_desc_tmp(1, frame != nullptr ? frame : node);
        emit_location(oper);
        emit_deref(temp_place(V_Temp, t), x, 8);
    } else {
        x = new_desc_tmp(1, frame != nullptr ? frame : node);
        value_place *v = gen_node(node, e1, x);
        emit_location(oper);
        emit_deref(v, x, 8);
    }

    local_sym *w;
    int k = result_types(e2, &w);
    value_place *ce;
    if (w != nullptr) {
        gen_node(node, e2, &trashcan_place);
        ce = var_place(w);
    } else {
        ce = gen_node(node, e2, nullptr);
        if (k & RK_Vars)
            emit_text({ts("DerefAny(&"), tp(ce), ts(", &"), tp(ce), ts(");")});
    }
    if (type_is(TF_Coexpr, e2) != 1) {
        code_node *ok = label_node("is co-expression", 0);
        place_ahead(ok);
        // x @ &null is a message to the parent thread, as in the
        // virtual machine: &null's block pointer is null.
        emit_cond(c_text({ts("("), tp(ce), ts(").dword == D_Coexpr || ("), tp(ce), ts(").dword == D_Null")}),
                  label_ref(ok));
        emit_text({ts("err_msg(118, &("), tp(ce), ts("));")});
        if (flag_error_conversion)
            emit_fail_transfer();
        set_cursor(ok->fn, ok);
    }

    value_place *result = result_loc(wanted, node->lt_successor);
    value_place *r = aug ? temp_place(V_Temp, t + 1) : result;
    emit_location(node);
    emit_cond(c_text({ts("activate(&"), tp(x), ts(", (struct b_coexpr *)BlkLoc("), tp(ce), ts("), &"), tp(r),
                      ts(") == A_Resume")}),
              cont_ref(gc_.on_failure, gc_.cur_fn));
    if (aug) {
        op_impl *as = optab_binary[asgn_loc];
        if (as == nullptr) {
            node_error(node, "assignment not implemented", nullptr);
            return &trashcan_place;
        }
        builtin_proto(as);
        gen_call(op_c_name(as), as->return_flags, temp_place(V_Temp, t), 2, result, 0);
    }
    return result;
}

}  // namespace qc
