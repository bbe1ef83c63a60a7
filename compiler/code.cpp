/*
 * Code lists and temporaries: the constructors of code nodes, labels,
 * transfers and calls, the allocation of a frame's temporaries by the
 * lifetimes the lifetime analysis marked, the dispatch over node types and
 * the driver that turns one procedure into its C functions.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/alloc.h"
#include "compiler/codegen.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"

namespace qc {

// Builds the C code of one procedure at a time as linked lists of code nodes, one list per C
// function, inside a context that the generators share. gen_proc_code resets that context, marks
// lifetimes, has the tree walked through gen_node, lets the control-flow pass rework the lists and
// only then has them printed. gen_node picks the generator for a node type and afterwards gives
// back the temporaries whose lifetime ended there. New code lands at the cursor of the current
// function, so whoever moves the cursor or switches the function decides where later code goes.
// Temporaries are slots in status arrays, one array per kind, with high-water marks that record
// the most slots needed.
gen_context gc_;
code_node resume_marker, continue_marker, fallthru_marker;
value_place trashcan_place, proc_rslt_place;
code_node loop_placeholder;

/* ---- Nodes and functions ---------------------------------------------------- */

/* Code nodes, places and functions live until the compiler ends: the C
   file is written procedure by procedure and nothing is freed between. */
code_node *new_node(int kind)
{
    // kept_new value-initialises the node, so links, counts and places start null or 0 and callers
    // set only the fields their kind uses.
    auto *n = kept_new<code_node>();
    n->kind = kind;
    return n;
}

cont_fn *new_cont_fn()
{
    auto *f = kept_new<cont_fn>();
    std::memcpy(f->frame_prefix, gc_.frame_prefix, 4);
    // The cursor starts on the embedded head node, so add_code has a node to link behind even in
    // an empty function, and the first real node becomes head.next.
    f->cursor = &f->head;
    cont_fn **at = &gc_.fn_list;
    // Appending at the tail keeps creation order. The function made by reset_context stays first,
    // and gen_proc_code relies on that when it starts at main_fn->next to find the continuations.
    while (*at != nullptr)
        at = &(*at)->next;
    *at = f;
    return f;
}

// Links the node in right after the cursor and moves the cursor onto it, so calls in sequence give
// code in sequence. Whatever already followed the cursor stays behind the new node. The return
// value is the node before the new one, not the new one.
code_node *add_code(code_node *n)
{
    cont_fn *f = gc_.cur_fn;
    code_node *cur = f->cursor;
    n->prev = cur;
    n->next = cur->next;
    if (cur->next != nullptr)
        cur->next->prev = n;
    cur->next = n;
    f->cursor = n;
    return cur;
}

code_node *label_node(const char *comment, int flags)
{
    code_node *l = new_node(C_Label);
    // A label belongs to the function that is current when it is made, not where it is placed
    // later. cont_ref compares this owner to choose between a goto and a signal, so cur_fn has to
    // be right before the call.
    l->fn = gc_.cur_fn;
    l->comment = comment;
    l->lab_flags = flags;
    return l;
}

void place_ahead(code_node *label)
{
    add_code(label);
    // add_code left the cursor on the label; stepping back makes later code go in front of it.
    // With A at the cursor, placing L and then adding B gives A, B, L.
    gc_.cur_fn->cursor = label->prev;
}

void set_cursor(cont_fn *f, code_node *n)
{
    gc_.cur_fn = f;
    f->cursor = n;
}

code_node *label_ref(code_node *label)
{
    code_node *g = new_node(C_Goto);
    g->label = label;
    // The printer writes a label only when this count is above 0, so a goto built without it could
    // name a label that is not in the C text.
    label->refs++;
    return g;
}

// Transfers control from function f to the target. A label of f itself becomes a goto; a marker or
// a label of another function becomes a returned signal, since C cannot jump between functions.
// Returns are counted per target: two returns to the same outer label share one lbl_ref with count
// 2. The node comes back unlinked, for the caller to add or to hang on a case.
code_node *cont_ref(code_node *target, cont_fn *f)
{
    if (target->kind == C_Label && target->fn == f)
        return label_ref(target);
    lbl_ref *r = f->lbl_refs;
    while (r != nullptr && r->target != target)
        r = r->next;
    if (r == nullptr) {
        r = kept_new<lbl_ref>();
        r->target = target;
        r->next = f->lbl_refs;
        f->lbl_refs = r;
    }
    r->count++;
    code_node *n = new_node(C_RetSig);
    n->ref = r;
    return n;
}

// Calls a continuation function directly: fname stays null, which the printer takes as a call
// without arguments. No signal cases are attached here. The raised ref_cnt is what makes
// gen_proc_code write f out.
void call_cont_node(cont_fn *f)
{
    code_node *c = new_node(C_Call);
    c->cont = f;
    c->fail_target = gc_.on_failure;
    c->next_call = gc_.cur_fn->calls;
    gc_.cur_fn->calls = c;
    f->ref_cnt++;
    add_code(c);
}

static void push_case(code_node *call, code_node *sig, code_node *action)
{
    auto *sc = kept_new<sig_case>();
    sc->sig = sig;
    sc->action = action;
    // Cases go in front, so the list runs opposite to the tests in add_call: ret_flags 3 pushes
    // resume and then continue, and the list reads continue, resume.
    sc->next = call->cases;
    call->cases = sc;
}

code_node *add_call(const char *name, int ret_flags, cont_fn *succ, int pass_null, code_node *args,
                    code_node *on_continue)
{
    code_node *c = new_node(C_Call);
    c->fname = name;
    c->cont = succ;
    c->flags = pass_null ? 1 : 0;
    c->args = args;
    c->fail_target = gc_.on_failure;
    // Bit 2 makes a resume signal from the callee count as failure here; bit 8 does so only with
    // error conversion on. The action is a goto or a returned signal, depending on which function
    // holds the failure label.
    if ((ret_flags & 2) || ((ret_flags & 8) && flag_error_conversion))
        push_case(c, &resume_marker, cont_ref(gc_.on_failure, gc_.cur_fn));
    if (ret_flags & 1)
        push_case(c, &continue_marker, on_continue);
    // Falling through means going on with the code after the call, so leaving the signal switch is
    // all the action has to do.
    if (ret_flags & 16)
        push_case(c, &fallthru_marker, new_node(C_Break));
    c->next_call = gc_.cur_fn->calls;
    gc_.cur_fn->calls = c;
    if (succ != nullptr)
        succ->ref_cnt++;
    add_code(c);
    return c;
}

/* ---- C text ----------------------------------------------------------------- */

text_op ts(const char *s) { return {A_Str, s, nullptr, 0, nullptr}; }
text_op tp(value_place *p) { return {A_ValLoc, nullptr, p, 0, nullptr}; }
text_op ti(std::int64_t n) { return {A_Intgr, nullptr, nullptr, n, nullptr}; }
text_op tn(code_node *ary) { return {A_Ary, nullptr, nullptr, 0, ary}; }
text_op tcont() { return {A_ProcCont, nullptr, nullptr, 0, nullptr}; }

// Copies the operands but not the strings, places and nodes they point to, so those have to stay
// valid until the procedure is printed. The A_End added last is where the printer stops.
code_node *c_text(std::initializer_list<text_op> ops)
{
    code_node *n = new_node(C_CdAry);
    for (const text_op &o : ops)
        n->ops.push_back({o.kind, o.str, o.place, o.n, o.ary});
    n->ops.push_back({A_End, nullptr, nullptr, 0, nullptr});
    return n;
}

void emit_text(std::initializer_list<text_op> ops) { add_code(c_text(ops)); }

void emit_cond(code_node *cond, code_node *action)
{
    code_node *n = new_node(C_If);
    // Condition and action hang off the C_If node and are printed with it, so neither may be put
    // into the list with add_code as well.
    n->args = cond;
    n->action = action;
    add_code(n);
}

void emit_fail_transfer() { add_code(cont_ref(gc_.on_failure, gc_.cur_fn)); }

/* ---- Places and temporaries ------------------------------------------------- */

value_place *temp_place(int kind, std::int64_t n)
{
    auto *p = kept_new<value_place>();
    p->kind = kind;
    // For temporaries this is a slot number, for V_Const the value itself. Descriptor slots count
    // from 0 here; the printer adds the procedure's tnd_loc.
    p->index = n;
    return p;
}

value_place *var_place(local_sym *l)
{
    auto *p = kept_new<value_place>();
    p->kind = V_NamedVar;
    p->var = l;
    return p;
}

value_place *const_place(std::int64_t v) { return temp_place(V_Const, v); }

namespace {

// One slot to give back when a lifetime node is done, with the status it had before. Records hang
// off the node's release field, and used ones go to free_releases for the next allocation.
struct release_rec {
    int kind;
    int num;
    int old_status;
    release_rec *next;
};
release_rec *free_releases;

void note_release(tree_node *lifetime, int kind, int num, int old_status)
{
    if (lifetime == nullptr)
        return;   // lives as long as the frame
    release_rec *r = free_releases;
    if (r != nullptr)
        free_releases = r->next;
    else
        r = kept_new<release_rec>();
    r->kind = kind;
    r->num = num;
    r->old_status = old_status;
    // The newest record goes in front, so a slot taken twice under one lifetime is undone in
    // reverse order and ends at its oldest status.
    r->next = static_cast<release_rec *>(lifetime->release);
    lifetime->release = r;
}

}  // namespace

void release_after(tree_node *node)
{
    auto *r = static_cast<release_rec *>(node->release);
    // The list is taken off the node first, so a second call for the same node finds nothing to
    // release.
    node->release = nullptr;
    while (r != nullptr) {
        release_rec *next = r->next;
        std::vector<int> &st = gc_.tmps.status[r->kind];
        if (r->num < static_cast<int>(st.size()))
            st[static_cast<size_t>(r->num)] = r->old_status;
        r->next = free_releases;
        free_releases = r;
        r = next;
    }
}

namespace {

void grow_to(std::vector<int> &st, size_t size) { st.resize(size, 0); }

/* First fit for n consecutive free entries of a kind whose entries are
   either free or taken (C integers and doubles take one at a time and so
   grow by doubling; buffers come in runs). */
int alc_run(int kind, int n, tree_node *lifetime)
{
    std::vector<int> &st = gc_.tmps.status[kind];
    for (int i = 0;; i++) {
        // Growing by the larger of the present size and n makes room in one step: with 20 entries,
        // n = 30 and i = 0 the array grows by 30 to 50. The new entries are 0 and therefore free.
        if (static_cast<size_t>(i + n) > st.size())
            grow_to(st, st.size() + std::max(st.size(), static_cast<size_t>(n)));
        bool ok = true;
        for (int k = 0; k < n && ok; k++)
            ok = st[static_cast<size_t>(i + k)] == 0;
        if (!ok)
            continue;
        for (int k = n - 1; k >= 0; k--) {
            note_release(lifetime, kind, i + k, 0);
            st[static_cast<size_t>(i + k)] = 1;
        }
        // The mark is a count, one past the last slot used: a run of 3 at index 4 raises it to 7.
        // Releases do not lower it.
        gc_.tmps.high[kind] = std::max(gc_.tmps.high[kind], i + n);
        return i;
    }
}

int alc_one(int kind, tree_node *lifetime)
{
    std::vector<int> &st = gc_.tmps.status[kind];
    size_t i = 0;
    while (i < st.size() && st[i] != 0)
        i++;
    // Doubling needs a non-empty array, which the 20 entries set by reset_context provide. After
    // the resize, i is the first new, free slot.
    if (i == st.size())
        grow_to(st, st.size() * 2);
    st[i] = 1;
    note_release(lifetime, kind, static_cast<int>(i), 0);
    gc_.tmps.high[kind] = std::max(gc_.tmps.high[kind], static_cast<int>(i) + 1);
    return static_cast<int>(i);
}

}  // namespace

// Finds the first n adjacent descriptor slots that can take the requests and returns the index of
// the first; req[k] gets slot i + k. Each request has its own status and lifetime, so slots of one
// run can be released at different nodes. For n = 0 the returned 0 reserves nothing.
int alc_desc_tmp(int n, const tmp_request *req)
{
    if (n == 0)
        return 0;
    std::vector<int> &st = gc_.tmps.status[TmpDesc];
    for (int i = 0;; i++) {
        if (static_cast<size_t>(i + n) > st.size())
            grow_to(st, st.size() + std::max(st.size(), static_cast<size_t>(n)));
        bool ok = true;
        for (int k = 0; k < n && ok; k++) {
            // A status of 7 admits a request whose lifetime node has visit 5, but not one with 7
            // or 9. Status 0 is free and 1 is taken outright, whatever the visit numbers say.
            int s = st[static_cast<size_t>(i + k)];
            // A temporary marked with a visit number still holds a value
            // that a node entered earlier reads; a node entered later (a
            // smaller number) ends before that one and may share it.
            ok = s == 0 || (s != 1 && visit_of(req[k].lifetime) < s);
        }
        if (!ok)
            continue;
        for (int k = n - 1; k >= 0; k--) {
            int &s = st[static_cast<size_t>(i + k)];
            // The old status may be a visit number. Saving it before it is overwritten lets the
            // release bring back that earlier claim instead of marking the slot free.
            note_release(req[k].lifetime, TmpDesc, i + k, s);
            s = req[k].status;
        }
        gc_.tmps.high[TmpDesc] = std::max(gc_.tmps.high[TmpDesc], i + n);
        return i;
    }
}

int alc_itmp(tree_node *lifetime) { return alc_one(TmpInt, lifetime); }
int alc_dtmp(tree_node *lifetime) { return alc_one(TmpDbl, lifetime); }
int alc_sbuf(int n, tree_node *lifetime) { return alc_run(TmpSbuf, n, lifetime); }
int alc_cbuf(int n, tree_node *lifetime) { return alc_run(TmpCbuf, n, lifetime); }

value_place *new_desc_tmp(int status, tree_node *lifetime)
{
    tmp_request r = {status, lifetime};
    return temp_place(V_Temp, alc_desc_tmp(1, &r));
}

value_place *desc_tmp_or_trash(tree_node *lifetime)
{
    // A null lifetime means here that nobody uses the value. In note_release it means a slot held
    // as long as the frame, so calling new_desc_tmp directly with null has a different effect.
    return lifetime == nullptr ? &trashcan_place : new_desc_tmp(1, lifetime);
}

value_place *result_loc(value_place *wanted, tree_node *lifetime)
{
    if (wanted != nullptr) {
        // A temporary handed in by the caller is about to receive a value, so it is marked taken
        // whatever its status was. No release is noted, since that is up to whoever allocated it.
        if (wanted->kind == V_Temp)
            gc_.tmps.status[TmpDesc][static_cast<size_t>(wanted->index)] = 1;
        return wanted;
    }
    if (lifetime == nullptr)
        return &trashcan_place;
    return new_desc_tmp(1, lifetime);
}

tree_node *longer_lived(tree_node *a, tree_node *b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // Visit numbers fall as the walk goes on: the node entered first (the
    // higher number) encloses the other and so ends later.
    return b->lt_visit > a->lt_visit ? b : a;
}

/* ---- Dispatch ---------------------------------------------------------------- */

void unknown_node(int type)
{
    std::fprintf(stderr, "compiler error: node type %d unknown\n", type);
    // gen_node has no result to return on this path, so control must not come back.
    std::exit(1);
}

void emit_location(tree_node *node)
{
    if (node == nullptr || node->file == nullptr || node->line == 0)
        return;
    bool same_file = gc_.last_file != nullptr && std::strcmp(node->file, gc_.last_file) == 0;
    if (same_file && node->line == gc_.last_line)
        return;
    emit_text({ts("Poll();")});
    // With line numbers off, last_file stays null, the repeat test above does not match, and each
    // call with a known location emits its own Poll().
    if (!flag_line_numbers)
        return;
    code_node *n = new_node(C_SrcLoc);
    n->file = same_file ? nullptr : node->file;
    n->line = node->line == gc_.last_line ? 0 : node->line;
    add_code(n);
    gc_.last_file = node->file;
    gc_.last_line = node->line;
}

static value_place *gen_leaf(tree_node *node, value_place *wanted)
{
    value_place *r = result_loc(wanted, node->lt_successor);
    code_node *n = new_node(C_Lit);
    n->rslt = r;
    n->lit = static_cast<literal_sym *>(node->slots[0].p);
    add_code(n);
    return r;
}

static value_place *gen_var(tree_node *node, value_place *wanted)
{
    // Referring to a variable has no effect of its own, so an unwanted reference gives no code at
    // all.
    if (wanted == &trashcan_place)
        return wanted;
    value_place *r = result_loc(wanted, node->lt_successor);
    code_node *n = new_node(C_NamedVar);
    n->rslt = r;
    n->var = var_place(static_cast<local_sym *>(node->slots[0].p));
    add_code(n);
    return r;
}

value_place *gen_unsupported(tree_node *node, const char *what)
{
    node_error(node, what, nullptr);
    return &trashcan_place;
}

value_place *gen_node(tree_node *parent, tree_node *node, value_place *wanted)
{
    value_place *r;
    switch (node->type) {
    case N_Int:
    case N_Real:
    case N_Str:
    case N_Cset: r = gen_leaf(node, wanted); break;
    case N_Id: r = gen_var(node, wanted); break;
    case N_Empty:
        if (wanted == &trashcan_place) {
            r = wanted;
        } else {
            r = result_loc(wanted, node->lt_successor);
            emit_text({tp(r), ts(" = nulldesc;")});
        }
        break;
    case N_InvOp: r = gen_invop(parent, node, wanted); break;
    case N_InvProc: r = gen_invproc(node, wanted); break;
    case N_InvRec: r = gen_invrec(node, wanted); break;
    case N_Invok: r = gen_invok(node, wanted); break;
    case N_Apply: r = gen_apply(node, wanted); break;
    case N_Alt: r = gen_alt(node, wanted); break;
    case N_Bar: r = gen_bar(node, wanted); break;
    case N_Not: r = gen_not(node, wanted); break;
    case N_If: r = gen_if(node, wanted); break;
    case N_Case: r = gen_case(node, wanted); break;
    case N_Loop: r = gen_loop(node, wanted); break;
    case N_Break: r = gen_break(node); break;
    case N_Next: r = gen_next(node); break;
    case N_Ret: r = gen_ret(node); break;
    case N_Slist: r = gen_slist(node, wanted); break;
    case N_SmplAsgn: r = gen_smpl_asgn(node, wanted); break;
    case N_SmplAug: r = gen_smpl_aug(node, wanted); break;
    case N_Augop: r = gen_augop(node, wanted); break;
    case N_Sect: r = gen_sect(node, wanted); break;
    case N_Scan: r = gen_scan(node, wanted); break;
    case N_Limit: r = gen_limit(node, wanted); break;
    case N_Activat: r = gen_activat(node, wanted); break;
    case N_Create: r = gen_create(node, wanted); break;
    case N_Field: r = gen_field(parent, node, wanted); break;
    default: unknown_node(node->type);
    }
    // Slots whose lifetime is this node stay reserved while its children and its own code are
    // generated, and become free only now for the nodes that follow.
    release_after(node);
    return r;
}

/* ---- One procedure ------------------------------------------------------------- */

static void reset_context(proc_sym *p)
{
    for (int k = 1; k <= 5; k++) {
        gc_.tmps.status[k].assign(20, 0);
        gc_.tmps.high[k] = 0;
    }
    // Has to come before new_cont_fn below, which copies this prefix. Likewise fn_list is cleared
    // first, so that the main function becomes the head of the list.
    std::memcpy(gc_.frame_prefix, p->prefix, 4);
    trashcan_place = value_place();
    trashcan_place.kind = V_Ignore;
    proc_rslt_place = value_place();
    proc_rslt_place.kind = V_PRslt;
    resume_marker.kind = C_Resume;
    continue_marker.kind = C_Continue;
    fallthru_marker.kind = C_FallThru;
    // Forgetting the last position makes the first located node of the procedure write both file
    // and line.
    gc_.last_file = nullptr;
    gc_.last_line = 0;
    gc_.fn_list = nullptr;
    gc_.proc = p;
    gc_.loops = nullptr;
    gc_.base_scan = scan_rec();
    gc_.scan = &gc_.base_scan;
    gc_.create_depth = 0;
    gc_.rec_inst = 0;
    gc_.cur_fn = new_cont_fn();
}

void gen_proc_code(proc_sym *p)
{
    reset_context(p);
    cont_fn *main_fn = gc_.cur_fn;
    if (!proc_reached(p)) {
        if (!proc_is_smplinv(p))
            out_proc(main_fn, 0);
        return;
    }
    // Made once cur_fn is set, so the three labels belong to the main function and a continuation
    // reaches them by returning a signal. bound is not placed in the list here; the printer uses
    // it as the one signal for bound labels.
    gc_.p_fail = label_node("proc fail", 0);
    gc_.p_ret = label_node("proc return", 0);
    gc_.bound = label_node("bound", 0);
    gc_.on_failure = gc_.p_fail;
    tree_node *tree = p->tree;
    emit_location(tree);

    tree_node *init = kid(tree, 1);
    if (init->type != N_Empty) {
        tree_node *resumer;
        int gen;
        // No node uses the clause's value. Lifetimes have to be marked before generation, because
        // the allocators read the successor and visit number of each node.
        init->lt_successor = nullptr;
        mark_lifetimes(init, nullptr, &resumer, &gen);
        if (error_count() > 0)
            return;
        code_node *end_init = label_node("end initial", 0);
        // With the end label placed first, the test, the clause and InitEnd all go in front of it,
        // and the goto skips them when InitBegin yields 0. set_cursor below then moves past the
        // label for the body.
        place_ahead(end_init);
        emit_cond(c_text({ts("!InitBegin(IC"), ts(p->prefix), ts(")")}), label_ref(end_init));
        gen_bounded(init, &trashcan_place, 1);
        emit_text({ts("InitEnd(IC"), ts(p->prefix), ts(");")});
        set_cursor(main_fn, end_init);
    }

    tree_node *body = kid(tree, 2);
    {
        tree_node *resumer;
        int gen;
        body->lt_successor = nullptr;
        mark_lifetimes(body, nullptr, &resumer, &gen);
        if (error_count() > 0)
            return;
    }
    gen_bounded(body, &trashcan_place, 1);
    emit_location(kid(tree, 3));
    // The end of the body runs straight into the failure exit, so a procedure that finishes
    // without returning fails. p_ret is a separate way in behind it.
    add_code(gc_.p_fail);
    add_code(new_node(C_PFail));
    add_code(gc_.p_ret);
    add_code(new_node(C_PRet));

    // Works on finished lists, so it follows all generation and precedes printing; the reference
    // counts tested below are read after it has run.
    opt_control_flow(main_fn);
    out_proc(main_fn, 1);
    for (cont_fn *f = main_fn->next; f != nullptr; f = f->next)
        if (f->ref_cnt > 0)
            out_sig_funcs(f);
}

}  // namespace qc
