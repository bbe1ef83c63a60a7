/*
 * In-line expansion: an operation's data base body turned into code nodes
 * at the invocation, in place of the call of the library routine.  Tests
 * and conversions whose outcome the type facts know are resolved here
 * (inlanal.cpp decides them), the rest become C tests; the body's C
 * fragments are copied with each parameter reference replaced by the place
 * that holds the argument now; a return becomes an assignment to the
 * result place and a jump to the code after the operation.
 */
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "compiler/inline.h"
#include "compiler/literals.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "compiler/typinfer.h"
#include "translator/lexer.h"

namespace qc {

namespace {

// Walks an operation's body tree and appends code nodes at the current cursor. in_line sets up X
// and IA, then inline_body recurses through the tree, asking cond_code, arith_decision and
// tcase_select what is left to test; these call back conv_call_code, type_test_code and their
// neighbours here for the C text. The thread through it all is each parameter's place: a
// conversion moves it, a branch saves and restores it, and a path that ends clears it. C fragments
// go through inline_c_code, which reads the places as they stand at that moment.
struct inl_ctx {
    op_impl *op;
    value_place *result;
    // Points at the caller's variable: a return jumps to the label it holds, while an expanded
    // suspension overwrites it with the insertion point where the expression goes on.
    code_node **success;
    code_node **end_susp;
    cont_fn *succ_cont;
    tree_node *node;
    tree_node *lifetime;
    // Indexed by the number of a CI_T item; it belongs to the block being copied and is swapped
    // out around each DB_Block.
    std::vector<value_place *> block_tended;
    // Indexed by the label number inside one block; an entry stays null until a jump or the label
    // itself first mentions it.
    std::vector<code_node *> frag_labels;
};
// One shared context, reset by in_line and not saved, so one expansion has to be finished before
// the next begins.
inl_ctx X;

const char *keep(const std::string &s) { return str_intern(s.c_str()); }

code_node *inline_label(const char *text)
{
    return label_node(keep(std::string(text) + ": " + X.op->name), 0);
}

void fail_transfer() { add_code(cont_ref(gc_.on_failure, gc_.cur_fn)); }

// A null place marks a path whose end is not reached. fill_lost later replaces the nulls with the
// places of the path that does go on, and ref_place stops the compiler if one is still read.
void clear_places()
{
    for (parm_rec &r : *IA.recs)
        r.place = nullptr;
}

// Copies only the places. The itmp and dtmp numbers stay in the records, so a temporary allocated
// in one branch is used again by the other.
std::vector<value_place *> save_param_locs()
{
    std::vector<value_place *> v;
    for (parm_rec &r : *IA.recs)
        v.push_back(r.place);
    return v;
}

void restore_places(const std::vector<value_place *> &v)
{
    for (size_t k = 0; k < v.size(); k++)
        (*IA.recs)[k].place = v[k];
}

// Run where paths join: only parameters without a place take one from v, so places the current
// path still knows win. If the current path ended in an error and the other left the argument in a
// C integer temporary, the code that follows reads that temporary.
void fill_lost(const std::vector<value_place *> &v)
{
    for (size_t k = 0; k < v.size(); k++)
        if ((*IA.recs)[k].place == nullptr)
            (*IA.recs)[k].place = v[k];
}

parm_rec *rec_at(long k)
{
    if (k < 0 || static_cast<size_t>(k) >= IA.recs->size())
        db_unknown();
    return &(*IA.recs)[static_cast<size_t>(k)];
}

/* The place a parameter reference stands for; "d" forms and expression
   slots of them give the whole descriptor the argument was bound to. */
value_place *ref_place(const db_node *i, bool whole)
{
    // A negative number is the result, not a parameter, and has no record.
    if (i->nums[0] < 0)
        return X.result;
    parm_rec *r = rec_at(i->nums[0]);
    // The descriptor is still the argument as it was bound, even after a conversion has moved the
    // place to a C temporary.
    if (whole && i->strs[0] != nullptr)
        return r->desc;
    if (r->place == nullptr)
        db_unknown();
    return r->place;
}

// Jump and label may come in either order: whichever is met first makes the node, and the other
// finds it here.
code_node *frag_label(long n)
{
    if (n < 0)
        db_unknown();
    if (static_cast<size_t>(n) >= X.frag_labels.size())
        X.frag_labels.resize(static_cast<size_t>(n) + 1, nullptr);
    // Take this reference only after the resize above, which can move the vector's storage.
    code_node *&l = X.frag_labels[static_cast<size_t>(n)];
    if (l == nullptr)
        l = label_node(keep(std::string("within ") + X.op->name), 0);
    return l;
}

void push_op(code_node *t, const text_op &o) { t->ops.push_back({o.kind, o.str, o.place, o.n, o.ary}); }

code_node *new_text() { return new_node(C_CdAry); }

// A text node's operands end with an A_End entry, so this has to be the last push.
void end_text(code_node *t) { t->ops.push_back({A_End, nullptr, nullptr, 0, nullptr}); }

/* A body dereferences an undereferenced parameter itself with "DerefAny(&"
   just before the reference; that takes the cheaper form the argument's
   kinds allow, the one emit_deref writes for the arguments the expansion
   dereferences. */
const char *body_text(const db_node *i)
{
    static const std::string any = "DerefAny(&";
    const std::string s = i->strs[0];
    const db_node *next = i->next;
    // The prefix is rewritten only when a reference to a real parameter follows directly; the
    // result, with its negative number, has no deref_how to choose a form by.
    if (s.size() < any.size() || s.compare(s.size() - any.size(), any.size(), any) != 0 || next == nullptr ||
        next->kind != CI_R || next->nums[0] < 0)
        return i->strs[0];
    const char *how = deref_form(rec_at(next->nums[0])->deref_how);
    if (any == how)
        return i->strs[0];
    // Cuts the general prefix off the end and puts the chosen form there; whatever text came
    // before it in the item is kept.
    return keep(s.substr(0, s.size() - any.size()) + how);
}

/* One operand of kinds 1 to 5 and text into a C-text node. */
void item_operand(code_node *t, const db_node *i, bool whole)
{
    switch (i->kind) {
    case CI_R:
    case CI_M: push_op(t, tp(ref_place(i, whole))); break;
    case CI_T: {
        size_t k = static_cast<size_t>(i->nums[0]);
        if (k >= X.block_tended.size())
            db_unknown();
        push_op(t, tp(X.block_tended[k]));
        break;
    }
    // Every buffer item makes its own request, so two references in one fragment do not share a
    // buffer through this path.
    case CI_SBuf: push_op(t, {A_SBuf, nullptr, nullptr, alc_sbuf(1, X.lifetime), nullptr}); break;
    case CI_CBuf: push_op(t, {A_CBuf, nullptr, nullptr, alc_cbuf(1, X.lifetime), nullptr}); break;
    case CI_Text: push_op(t, ts(body_text(i))); break;
    default: db_unknown();
    }
}

/* A code list in an expression slot. */
code_node *item_operands(const db_node *items)
{
    // Passes whole as true, so a "d" reference in a slot yields the bound descriptor;
    // inline_c_code passes false and gets the current place.
    code_node *t = new_text();
    for (const db_node *i = items; i != nullptr; i = i->next)
        item_operand(t, i, true);
    end_text(t);
    return t;
}

void inline_c_code(const db_node *items);

void inline_return(const db_node *item)
{
    value_place *R = X.result;
    // With an unwanted result nothing is assigned and the operands' text is not built. The jump to
    // the success label is added by inline_c_code all the same.
    if (R == &trashcan_place)
        return;
    // Each use builds the text of slot k anew; a slot the item lacks stops the compiler.
    auto E = [&](size_t k) {
        if (k >= item->kids.size())
            db_unknown();
        return item_operands(item->kids[k]);
    };
    long type = item->nums[0];
    switch (type) {
    case TC_RN: return;
    case TC_NV:
        emit_text({tp(R), ts(".vword.descptr = "), tn(E(0)), ts(";")});
        emit_text({tp(R), ts(".dword = D_"), ts("Var"), ts(";")});
        return;
    case TC_SV:
        // The block address has to be stored first, since the next statement measures the offset
        // from it. The offset counts words: a variable four words into its block gets a dword of
        // D_Var + 4.
        emit_text({tp(R), ts(".vword.descptr = (dptr)"), tn(E(1)), ts(";")});
        emit_text({tp(R), ts(".dword = D_Var + ((word *)"), tn(E(0)), ts(" - (word *)"), tp(R), ts(".vword.descptr);")});
        return;
    case TC_Desc: emit_text({tp(R), ts(" = "), tn(E(0)), ts(";")}); return;
    case TC_CStr: emit_text({ts("AsgnCStr("), tp(R), ts(", "), tn(E(0)), ts(");")}); return;
    case TC_CDbl:
        emit_text({tp(R), ts(".vword.realval = (double)("), tn(E(0)), ts(");")});
        emit_text({tp(R), ts(".dword = D_"), ts("Real"), ts(";")});
        return;
    case TC_CInt:
        emit_text({tp(R), ts(".vword.integr = "), tn(E(0)), ts(";")});
        emit_text({tp(R), ts(".dword = D_"), ts("Integer"), ts(";")});
        return;
    case 0:   // string
        // A string has no type code: dword holds its length, from slot 0, and vword its address,
        // from slot 1.
        emit_text({tp(R), ts(".vword.sptr = "), tn(E(1)), ts(";")});
        emit_text({tp(R), ts(".dword = "), tn(E(0)), ts(";")});
        return;
    default: break;
    }
    // Types whose descriptor is a pointer plus a D_ code. The keyword rows point at a descriptor,
    // the others at a block, hence the two casts; a type found neither here nor in the switch ends
    // the compilation.
    static const struct {
        long row;
        const char *name;
        const char *how;
    } kinds[] = {
        {2, "Record", ".vword.bptr = (union block *)"}, {3, "Proc", ".vword.bptr = (union block *)"},
        {4, "Coexpr", ".vword.bptr = (union block *)"}, {6, "Tvtbl", ".vword.bptr = (union block *)"},
        {7, "Tvmonitored", ".vword.bptr = (union block *)"}, {9, "Cset", ".vword.bptr = (union block *)"},
        {10, "Real", ".vword.bptr = (union block *)"}, {11, "List", ".vword.bptr = (union block *)"},
        {12, "Table", ".vword.bptr = (union block *)"}, {13, "File", ".vword.bptr = (union block *)"},
        {14, "Pattern", ".vword.bptr = (union block *)"}, {15, "Set", ".vword.bptr = (union block *)"},
        {16, "Kywdint", ".vword.descptr = (dptr)"}, {17, "Kywdsubj", ".vword.descptr = (dptr)"},
        {18, "Kywdpos", ".vword.descptr = (dptr)"}, {19, "Kywdevent", ".vword.descptr = (dptr)"},
        {20, "Kywdwin", ".vword.descptr = (dptr)"}, {21, "Kywdstr", ".vword.descptr = (dptr)"},
    };
    for (const auto &k : kinds) {
        if (k.row == type) {
            emit_text({tp(R), ts(k.how), tn(E(0)), ts(";")});
            emit_text({tp(R), ts(".dword = D_"), ts(k.name), ts(";")});
            return;
        }
    }
    std::fputs("compiler error: unknown RLT return in data base\n", stderr);
    std::exit(1);
}

void inline_c_code(const db_node *items)
{
    const db_node *i = items;
    while (i != nullptr) {
        if ((i->kind >= CI_R && i->kind <= CI_CBuf) || i->kind == CI_Text) {
            // Neighbouring text and operands are joined into one node, so that a statement such as
            // "x = ", a reference and ";" is written in one piece. The range test relies on the
            // kinds from CI_R to CI_CBuf being consecutive.
            code_node *t = new_text();
            bool blank = true;
            for (; i != nullptr && ((i->kind >= CI_R && i->kind <= CI_CBuf) || i->kind == CI_Text); i = i->next) {
                // A single operand or non-space character makes the run worth keeping.
                blank &= i->kind == CI_Text && std::string(i->strs[0]).find_first_not_of(' ') == std::string::npos;
                item_operand(t, i, false);
            }
            end_text(t);
            // The spaces around escapes are no statement of their own.
            if (!blank)
                add_code(t);
            // The inner loop has already moved i to the first item after the run; falling through
            // to the step at the bottom would skip that item.
            continue;
        }
        switch (i->kind) {
        case CI_Ret:
            inline_return(i);
            add_code(label_ref(*X.success));
            break;
        case CI_Fail: fail_transfer(); break;
        // Without error conversion nothing is emitted, and control runs on to the next item.
        case CI_EFail:
            if (flag_error_conversion)
                fail_transfer();
            break;
        case CI_Goto: add_code(label_ref(frag_label(i->nums[0]))); break;
        case CI_Lbl: add_code(frag_label(i->nums[0])); break;
        case CI_CGoto: emit_cond(item_operands(i->kids[0]), label_ref(frag_label(i->nums[0]))); break;
        case CI_BOpen: add_code(new_node(C_LBrack)); break;
        case CI_BClose: add_code(new_node(C_RBrack)); break;
        case CI_Susp: {
            // The expression goes on at the insertion point after the
            // value's assignment; resuming it comes back to the label.
            if (X.succ_cont != nullptr || X.end_susp == nullptr)
                db_unknown();
            // A body may hold only one such item: a second would overwrite both *X.success and
            // *X.end_susp. may_inline refuses bodies with more than one suspension, or with a
            // suspension and a return.
            inline_return(i);
            code_node *l = inline_label("end suspend");
            *X.success = gc_.cur_fn->cursor;
            add_code(l);
            *X.end_susp = l;
            break;
        }
        default: db_unknown();
        }
        i = i->next;
    }
}

/* The text of a declaration code list. */
std::string decl_text(const db_node *items)
{
    std::string s;
    for (const db_node *i = items; i != nullptr; i = i->next) {
        if (i->kind != CI_Text)
            db_unknown();
        s += i->strs[0];
    }
    // A list of nothing but spaces has no first character to start from and gives an empty string.
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Names whose prototypes are already in h_file; inline_call and record_op share it, so a routine
// used by many expansions is declared once.
std::set<std::string> protos_written;

// Emits a call of a separate routine of the operation and, the first time, its prototype. Returns
// 1 if control can reach the code after the call. Prototype and argument list are built in two
// places and must keep the same order: the body's own parameters, string buffers, cset buffers,
// result.
int inline_call(const db_node *b)
{
    // With kind O, prefix characters 1 and 2, nums[0] of 65 and the name size, the routine is
    // O12A_size.
    std::string name;
    name += X.op->kind;
    name += X.op->prefix[0];
    name += X.op->prefix[1];
    name += static_cast<char>(b->nums[0]);
    name += '_';
    name += X.op->name;
    // The bits of rflags as used here: 1 the routine can return a result, 2 it can fail, 4 it
    // takes a continuation, 8 it fails when errors are converted, 16 control can go on past the
    // call.
    long rkind = b->nums[1], rflags = b->nums[2];
    bool rslt = b->nums[3] != 0;
    long nsb = b->nums[4], ncb = b->nums[5], m = b->nums[6];
    if (protos_written.insert(name).second) {
        // Return kinds 1 and 2 give the C value itself and 8 gives nothing; any other kind returns
        // an int that add_call deals with.
        const char *head = rkind == 1 ? "C_integer %s (" : rkind == 2 ? "double %s (" : rkind == 8 ? "void %s (" : "int %s (";
        std::fprintf(h_file, head, name.c_str());
        std::string parts;
        for (long k = 0; k < m; k++)
            parts += (k ? ", " : "") + decl_text(b->kids[static_cast<size_t>(2 * k)]);
        auto more = [&](const char *s) { parts += (parts.empty() ? "" : ", ") + std::string(s); };
        if (nsb > 0)
            more("char (*r_sbuf)[MaxCvtLen]");
        if (ncb > 0)
            more("struct b_cset *r_cbuf");
        if (rslt)
            more("dptr rslt");
        if (rflags & 4)
            more("continuation succ_cont");
        std::fprintf(h_file, "%s);\n", parts.empty() ? "void" : parts.c_str());
    }
    code_node *args = new_text();
    bool first = true;
    auto sep = [&]() {
        if (!first)
            push_op(args, ts(", "));
        first = false;
    };
    // Declarations and arguments alternate in kids, so with m of 2 the declarations are kids 0 and
    // 2 and the arguments kids 1 and 3.
    for (long k = 0; k < m; k++) {
        sep();
        push_op(args, tn(item_operands(b->kids[static_cast<size_t>(2 * k + 1)])));
    }
    if (nsb > 0) {
        sep();
        // The nsb buffers are asked for in one request, because the routine receives a single
        // pointer to arrays of MaxCvtLen for all of them.
        push_op(args, ts("(char (*)[MaxCvtLen])"));
        push_op(args, {A_SBuf, nullptr, nullptr, alc_sbuf(static_cast<int>(nsb), X.lifetime), nullptr});
    }
    if (ncb > 0) {
        sep();
        push_op(args, {A_CBuf, nullptr, nullptr, alc_cbuf(static_cast<int>(ncb), X.lifetime), nullptr});
    }
    if (rslt) {
        sep();
        push_op(args, ts("&"));
        push_op(args, tp(X.result));
    }
    end_text(args);
    const char *fname = keep(name);
    value_place *R = X.result;
    switch (rkind) {
    case 1:
    case 2: {
        bool i = rkind == 1;
        // The routine returns a bare C number, so the descriptor is put together here: value
        // first, then its type code, then the jump to the success label.
        emit_text({tp(R), ts(i ? ".vword.integr = " : ".vword.realval = (double)("), ts(fname), ts("("), tn(args),
                   ts(i ? ");" : "));")});
        emit_text({tp(R), ts(".dword = D_"), ts(i ? "Integer" : "Real"), ts(";")});
        add_code(label_ref(*X.success));
        break;
    }
    case 8:
        emit_text({ts(fname), ts("("), tn(args), ts(");")});
        // A void routine reports nothing, so its one way out is read from the flags; with no bit
        // set that applies, control simply continues after the call.
        if ((rflags & 2) || ((rflags & 8) && flag_error_conversion))
            fail_transfer();
        else if (rflags & 1)
            add_code(label_ref(*X.success));
        break;
    default:
        if (rflags & 4)
            db_unknown();   // a call that suspends is not expanded
        add_call(fname, static_cast<int>(rflags), nullptr, 0, args, (rflags & 1) ? label_ref(*X.success) : nullptr);
        break;
    }
    // Without bit 16 nothing after the call is reached, so the places are cleared as at any path's
    // end and a DB_Lst drops its second part.
    if (rflags & 16)
        return 1;
    clear_places();
    return 0;
}

// Builds both branches around a run-time test and returns 1 if either can run on. The order in the
// C is: test with a jump to "then", the else code, a jump to "end if", the then code, the end
// label. saved must hold the places from before the test was built, since a conversion in the test
// moves them.
int inline_if(code_node *cond, const db_node *then_b, const db_node *else_b, const std::vector<value_place *> &saved,
              parm_rec *tested = nullptr, value_place *seen = nullptr)
{
    code_node *then_l = inline_label("then"), *end_l = inline_label("end if");
    emit_cond(cond, label_ref(then_l));
    // The then part is generated first, but the else part belongs directly after the test, so that
    // spot is remembered.
    code_node *after_cond = gc_.cur_fn->cursor;
    add_code(then_l);
    // Only the then branch works on the dereferenced copy; restoring the saved places below takes
    // it away again for the else branch.
    if (seen != nullptr)
        tested->place = seen;
    int t = inline_body(then_b);
    add_code(end_l);
    std::vector<value_place *> after_then = save_param_locs();
    // When the test converts, its failure leads to the else branch, which must read the argument
    // where it was before.
    restore_places(saved);
    gc_.cur_fn->cursor = after_cond;
    // A missing else does nothing and therefore always continues.
    int f = else_b != nullptr ? inline_body(else_b) : 1;
    add_code(label_ref(end_l));
    gc_.cur_fn->cursor = end_l;
    // The places now are those of the else branch; the then branch supplies the ones it lost. If
    // the else raised an error, for instance, all of them come from the then branch.
    fill_lost(after_then);
    return t | f;
}

/* Before an error the body raises itself: the operation and its
   arguments, recorded through the library's entry for it, so that the
   traceback shows the same offending expression as when the library
   routine raises the error. */
void record_op()
{
    // Kind O, prefix characters 1 and 2 and the name size give O12e_size; with two parameters its
    // prototype is "void O12e_size (dptr a0, dptr a1);".
    std::string name = std::string(1, X.op->kind) + X.op->prefix[0] + X.op->prefix[1] + "e_" + X.op->name;
    if (protos_written.insert(name).second) {
        std::string parts;
        for (int k = 0; k < X.op->nparams; k++)
            parts += (k ? ", dptr a" : "dptr a") + std::to_string(k);
        std::fprintf(h_file, "void %s (%s);\n", name.c_str(), parts.empty() ? "void" : parts.c_str());
    }
    code_node *args = new_text();
    for (int k = 0; k < X.op->nparams && static_cast<size_t>(k) < IA.recs->size(); k++) {
        if (k)
            push_op(args, ts(", "));
        push_op(args, ts("&"));
        // Uses the bound descriptor and not the place, which may by now be a C integer or double
        // whose address is no dptr.
        push_op(args, tp((*IA.recs)[static_cast<size_t>(k)].desc));
    }
    end_text(args);
    emit_text({ts(keep(name)), ts("("), tn(args), ts(");")});
}

/* The value place an error names as its offending value: a C integer is
   shown as the integer it holds, as the library's routines show it. */
value_place *offending_place(value_place *p)
{
    if (p->kind != V_ITemp && p->mod != 3)
        return p;
    // err_msg is handed the address of a descriptor, so the integer is wrapped in a fresh one.
    value_place *t = new_desc_tmp(1, X.lifetime);
    emit_text({tp(t), ts(".vword.integr = "), tp(p), ts(";")});
    emit_text({tp(t), ts(".dword = D_Integer;")});
    return t;
}

/* A failed operand conversion of an arithmetic case: error 102 with the
   operand as it came, as the library routine raises it. */
void conv_error_code(code_node *code, int fail, const parm_rec *r)
{
    // No code means that the conversion needs nothing done at run time.
    if (code == nullptr)
        return;
    // The conversion cannot fail, but its expression still has to run for the value it stores.
    if (!fail) {
        emit_text({tn(code), ts(";")});
        return;
    }
    code_node *conv = inline_label("converted");
    // Success jumps over the error code. record_op comes directly before err_msg so that the
    // operation is on record when the error is raised.
    emit_cond(code, label_ref(conv));
    record_op();
    emit_text({ts("err_msg(102, &("), tp(r->desc), ts("));")});
    if (flag_error_conversion)
        fail_transfer();
    add_code(conv);
}

/* The run-time test of a type case.  The types it selects by are those
   of the argument's value, and an argument passed as it is may still be a
   variable: the test looks at the value it holds, in a copy.  An arm of
   a structure type then works on that copy (*seen), which saves it a
   second dereferencing; a string arm keeps the argument itself, since the
   character it selects is a substring of the variable. */
code_node *tcase_test_code(long type, parm_rec *r, value_place **seen)
{
    *seen = nullptr;
    // C temporaries, literals and places seen through a modifier are no variables, so they are
    // tested directly without a copy.
    value_place *p = r->place;
    if (p->kind == V_ITemp || p->kind == V_DTemp || p->kind == V_IntLit || p->kind == V_Const || p->kind == V_CVar ||
        p->mod != M_None)
        return type_test_code(type, r);
    // Works on a copy of the record, so r->place stays as it is and the caller alone decides which
    // branch sees the copy.
    parm_rec v = *r;
    v.place = new_desc_tmp(1, X.lifetime);
    if (type != TR_String)
        *seen = v.place;
    // A comma expression, so the dereference is done before the test reads the copy. With the
    // general form it comes out as (DerefAny(&(p), &(copy)), test).
    return c_text({ts("("), ts(deref_form(r->deref_how)), ts("("), tp(p), ts("), &("), tp(v.place), ts(")), "),
                   tn(type_test_code(type, &v)), ts(")")});
}

}  // namespace

// Gives the same location read through another modifier. The place is copied because other
// references may share it and must keep their own modifier; the kinds listed first are returned
// unchanged.
value_place *view_of(value_place *p, int mod)
{
    if (p->kind == V_ITemp || p->kind == V_DTemp || p->kind == V_Const || p->kind == V_CVar)
        return p;
    auto *v = kept_new<value_place>();
    *v = *p;
    v->mod = mod;
    return v;
}

code_node *type_test_code(long type, parm_rec *r)
{
    // The test reads the dword of the whole descriptor, so a modifier left by an earlier
    // conversion is taken off.
    value_place *x = view_of(r->place, M_None);
    // With large integers on, an integer can carry either of two type codes, and both must pass.
    if (type == TR_Integer && flag_large_integers)
        return c_text({ts("(("), tp(x), ts(").dword == D_Integer || ("), tp(x), ts(").dword == D_Lrgint)")});
    if (type == TC_CInt || type == TR_Integer)
        return c_text({ts("(("), tp(x), ts(").dword == D_Integer)")});
    if (type == -3)
        return c_text({ts("((("), tp(x), ts(").dword & D_Var) == D_Var)")});
    // A string is the one case recognised by a missing flag, since its dword is a length and not a
    // type code.
    if (type == TR_String)
        return c_text({ts("(!(("), tp(x), ts(").dword & F_Nqual))")});
    if (type >= 0 && type < static_cast<long>(sizeof builtin_type_names / sizeof builtin_type_names[0])) {
        // The D_ constant is the type's name with its first letter raised: an entry "list" is
        // tested against D_List.
        std::string n = builtin_type_names[type];
        if (!n.empty())
            n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
        return c_text({ts("(("), tp(x), ts(").dword == D_"), ts(keep(n)), ts(")")});
    }
    db_unknown();
}

/* The destination of a conversion without one given: the parameter's own
   place, or its C integer or double temporary. */
static value_place *conv_target(long type, parm_rec *r, const db_node *dest, code_node **dest_code)
{
    *dest_code = nullptr;
    // A given destination is a piece of code and no place: the null return tells the callers to
    // use *dest_code instead and to leave the parameter's place alone.
    if (dest != nullptr) {
        *dest_code = item_operands(dest);
        return nullptr;
    }
    if (type == TC_CInt || type == TC_ECInt) {
        // Negative means not allocated yet; a second conversion of the same parameter reuses the
        // temporary.
        if (r->itmp < 0)
            r->itmp = alc_itmp(X.lifetime);
        return temp_place(V_ITemp, r->itmp);
    }
    if (type == TC_CDbl) {
        if (r->dtmp < 0)
            r->dtmp = alc_dtmp(X.lifetime);
        return temp_place(V_DTemp, r->dtmp);
    }
    return r->place;
}

// Gives a C expression that converts the argument and is true on success. As a side effect the
// parameter's place moves to the converted value, so a caller that also builds a path for failure
// must save the places first.
code_node *conv_call_code(long type, parm_rec *r, const db_node *dflt, const db_node *dest)
{
    value_place *x = r->place;
    code_node *dc;
    value_place *t = conv_target(type, r, dest, &dc);
    auto T = [&]() { return t != nullptr ? tp(t) : tn(dc); };
    code_node *code;
    if (type == TC_CDbl && dflt == nullptr) {
        // A real or an integer needs no routine.
        tv_slot *ty = nullptr;
        // The types lie in a list parallel to the records, so the record's index is found by
        // comparing addresses.
        for (size_t k = 0; k < IA.recs->size(); k++)
            if (&(*IA.recs)[k] == r && k < IA.types.size())
                ty = IA.types[k];
        // When the type is certain the value is just fetched; the trailing ", 1" makes the
        // expression true, so it still works as a condition.
        if (type_is_code(ty, TR_Real) == 1)
            code = c_text({ts("(GetReal(&("), tp(x), ts("), "), T(), ts("), 1)")});
        else if (type_is_code(ty, TR_Integer) == 1 && !flag_large_integers)
            code = c_text({ts("("), T(), ts(" = IntVal( "), tp(x), ts("), 1)")});
        else
            code = c_text({ts("CnvCDbl(&("), tp(x), ts("), &("), T(), ts("))")});
    } else if (dflt == nullptr) {
        const char *f = type == TC_CInt ? "CnvCInt(&(" : type == TC_ECInt ? "CnvECInt(&(" : type == TC_EInt ? "CnvEInt(&("
                        : type == TC_CStr ? "cnv_c_str(&(" : type == TC_CDbl ? "CnvCDbl(&(" : type == TR_Cset ? "cnv_cset(&("
                        : type == TR_String ? "cnv_str(&(" : type == TR_Integer ? "cnv_int(&(" : type == TR_Real ? "cnv_real(&("
                        : nullptr;
        if (f == nullptr)
            db_unknown();
        code = c_text({ts(f), tp(x), ts("), &("), T(), ts("))")});
    } else {
        // The default goes between the source and the destination. Csets and strings are handled
        // below because their default is passed by address.
        const char *f = type == TC_CInt ? "DefCInt(&(" : type == TC_ECInt ? "def_ec_int(&(" : type == TC_EInt ? "def_eint(&("
                        : type == TC_CStr ? "def_c_str(&(" : type == TC_CDbl ? "DefCDbl(&(" : type == TR_Integer ? "def_int(&("
                        : type == TR_Real ? "def_real(&(" : nullptr;
        if (f != nullptr) {
            code = c_text({ts(f), tp(x), ts("), "), tn(item_operands(dflt)), ts(", &("), T(), ts("))")});
        } else if (type == TR_Cset || type == TR_String) {
            code = c_text({ts(type == TR_Cset ? "def_cset(&(" : "def_str(&("), tp(x), ts("), &("),
                           tn(item_operands(dflt)), ts("), &("), T(), ts("))")});
        } else {
            db_unknown();
        }
    }
    // Later references read the C temporary and no longer the descriptor. With a destination given
    // t is null and the parameter stays where it was.
    if (t != nullptr && (type == TC_CInt || type == TC_ECInt || type == TC_CDbl))
        r->place = t;
    else if (type == TC_CStr && dest == nullptr)
        r->place = view_of(r->place, M_CharPtr);
    return code;
}

// For an argument that can only be null: no test is made, the default is stored in the form the
// type needs, and the expression has the value 1. The place moves to a C temporary just as in
// conv_call_code.
code_node *conv_static_code(long type, parm_rec *r, const db_node *dflt, const db_node *dest)
{
    code_node *dc;
    value_place *t = conv_target(type, r, dest, &dc);
    auto T = [&]() { return t != nullptr ? tp(t) : tn(dc); };
    code_node *D = item_operands(dflt);
    code_node *code;
    if (type == TC_CDbl || type == TC_CInt || type == TC_ECInt || type == TC_TStr || type == TR_String)
        code = c_text({ts("("), T(), ts(" = "), tn(D), ts(", 1)")});
    else if (type == TR_Integer || type == TC_EInt)
        code = c_text({ts("(IntVal("), T(), ts(") = "), tn(D), ts(", "), T(), ts(".dword = D_Integer, 1)")});
    else if (type == TR_Real)
        code = c_text({ts("((("), T(), ts(").vword.realval = (double)("), tn(D), ts(")) , ("), T(),
                       ts(".dword = D_Real, 1))")});
    else if (type == TR_Cset || type == TC_TCset)
        code = c_text({ts("(BlkLoc("), T(), ts(") = (union block *)&"), tn(D), ts(", "), T(), ts(".dword = D_Cset, 1)")});
    else if (type == TC_CStr)
        code = c_text({ts("(AsgnCStr("), T(), ts(", "), tn(D), ts("), 1)")});
    else
        db_unknown();
    if (t != nullptr && (type == TC_CInt || type == TC_ECInt || type == TC_CDbl))
        r->place = t;
    return code;
}

// For a value already known to have the type: a plain assignment to the destination, read as a C
// integer where one is wanted, with the value 1.
code_node *deref_assign_code(long type, parm_rec *r, const db_node *dest)
{
    value_place *x = r->place;
    if (type == TC_CInt || type == TC_ECInt)
        x = view_of(x, M_CInt);
    return c_text({ts("("), tn(item_operands(dest)), ts(" = "), tp(x), ts(", 1)")});
}

// Generates one node of the body and returns 1 if control can run on past it, otherwise 0. It has
// to take the same arms as body_analysis, whose findings decided that the expansion is allowed.
int inline_body(const db_node *b)
{
    // An absent part does nothing and falls through.
    if (b == nullptr)
        return 1;
    switch (b->kind) {
    case DB_If1:
    case DB_If2: {
        const db_node *c = b->kids[0], *then_b = b->kids[1];
        const db_node *else_b = b->kind == DB_If2 ? b->kids[2] : nullptr;
        bool has_else = b->kind == DB_If2;
        if (c != nullptr && c->kind == DB_Not) {
            // A negated test is built by exchanging the branches. An if without else then has an
            // empty then part and its only body as the else, which is why has_else is set.
            std::swap(then_b, else_b);
            has_else = true;
            c = c->kids[0];
        }
        // Saved before cond_code, because building a conversion already moves the parameter's
        // place.
        std::vector<value_place *> saved = save_param_locs();
        code_node *code = nullptr;
        int o = cond_code(c, &code);
        if (o == 3) {
            if (code == nullptr)
                db_unknown();
            return inline_if(code, then_b, else_b, saved);
        }
        // The outcome is known, but a conversion may still have to run for its stored value, so it
        // becomes a statement.
        if (code != nullptr)
            emit_text({tn(code), ts(";")});
        if (o == 1) {
            int r = inline_body(then_b);
            // If the body ended in an error or a return its places are gone; the ones from before
            // the test are put back.
            fill_lost(saved);
            return r;
        }
        // The condition is known to be false: the else part works with the places from before the
        // conversion, and those after it only fill gaps.
        std::vector<value_place *> aside = save_param_locs();
        restore_places(saved);
        int r = has_else ? inline_body(else_b) : 1;
        fill_lost(aside);
        return r;
    }
    case DB_Tcase1:
    case DB_Tcase2: {
        tcase_sel sel;
        tcase_select(b, &sel);
        // may_inline refuses such a selection by its complexity, so meeting one here is a compiler
        // error.
        if (sel.count > 2)
            db_unknown();
        // The argument's types leave a single body, or none, and no test is emitted.
        if (sel.test_type < 0)
            return inline_body(sel.body);
        parm_rec *r = param_rec(b->kids[0]);
        if (r == nullptr || r->place == nullptr)
            db_unknown();
        std::vector<value_place *> saved = save_param_locs();
        value_place *seen = nullptr;
        code_node *test = tcase_test_code(sel.test_type, r, &seen);
        return inline_if(test, sel.body, sel.other, saved, r, seen);
    }
    case DB_Lcase: {
        // nums holds the pair count and then the selector values, kids the bodies with the default
        // last: with 2 pairs the values are nums 1 and 2, the bodies kids 0 and 1 and the default
        // kids 2.
        long pairs = b->nums[0];
        for (long i = 0; i < pairs; i++)
            if (b->nums[static_cast<size_t>(i) + 1] == IA.selector)
                return inline_body(b->kids[static_cast<size_t>(i)]);
        return inline_body(b->kids[static_cast<size_t>(pairs)]);
    }
    case DB_Runerr1:
    case DB_Runerr2:
        if (b->kind == DB_Runerr1) {
            record_op();
            emit_text({ts("err_msg("), ti(b->nums[0]), ts(", NULL);")});
        } else {
            parm_rec *r = param_rec(b->kids[0]);
            if (r == nullptr || r->place == nullptr)
                db_unknown();
            value_place *v = offending_place(r->place);
            record_op();
            emit_text({ts("err_msg("), ti(b->nums[0]), ts(", &("), tp(v), ts("));")});
        }
        if (flag_error_conversion)
            fail_transfer();
        clear_places();
        return 0;
    // The second part is generated only when the first can fall through, so nothing is emitted
    // behind an error or a return.
    case DB_Lst: return inline_body(b->kids[0]) ? inline_body(b->kids[1]) : 0;
    case DB_Const:
    case DB_Abstr: return 1;
    case DB_Block: {
        // A block numbers its tended variables from 0, so the enclosing list is set aside and put
        // back afterwards.
        std::vector<value_place *> outer = X.block_tended;
        X.block_tended.clear();
        // nums: the flag, the count, then one kind per tended variable.
        for (size_t k = 2; k < b->nums.size(); k++) {
            // Kind 2 starts as the empty string and kind 3 as the null value; for other kinds no
            // starting assignment is written.
            value_place *t = new_desc_tmp(1, X.lifetime);
            if (b->nums[k] == 2)
                emit_text({tp(t), ts(" = emptystr;")});
            else if (b->nums[k] == 3)
                emit_text({tp(t), ts(" = nullptr;")});
            X.block_tended.push_back(t);
        }
        std::vector<code_node *> labels;
        // Label numbers, too, are local to a block: starting with an empty table keeps label 0 of
        // two blocks from becoming one node.
        labels.swap(X.frag_labels);
        inline_c_code(b->kids[0]);
        X.frag_labels.swap(labels);
        X.block_tended = outer;
        // A nonzero flag says that control can leave the block at its end, so the parameters'
        // places remain valid.
        if (b->nums[0])
            return 1;
        clear_places();
        return 0;
    }
    case DB_Call: return inline_call(b);
    case DB_Acase: {
        int ints, reals, f1, f2;
        code_node *c1, *c2;
        arith_decision(b->kids[0], b->kids[1], &ints, &reals, &f1, &c1, &f2, &c2);
        // Both operands are converted before either body is built, so the body finds them in their
        // C temporaries.
        conv_error_code(c1, f1, param_rec(b->kids[0]));
        conv_error_code(c2, f2, param_rec(b->kids[1]));
        // At most one form is generated, kids 2 for integers or kids 4 for reals; an operation
        // that may need both was given a complexity of 2 by arith_decision and is not expanded.
        if (ints)
            return inline_body(b->kids[2]);
        if (reals)
            return inline_body(b->kids[4]);
        return 0;
    }
    default: db_unknown();
    }
}

// Expects a body that may_inline accepted and records whose places are set to the arguments. What
// the caller needs afterwards comes back through success and end_susp.
void in_line(const db_node *body, value_place *result, code_node **success, code_node **end_susp, cont_fn *succ_cont,
             op_impl *op, std::vector<parm_rec> *recs, const std::vector<tv_slot *> &types, tree_node *node,
             int selector)
{
    X = {};
    X.op = op;
    X.result = result;
    X.success = success;
    X.end_susp = end_susp;
    X.succ_cont = succ_cont;
    X.node = node;
    // Temporaries and buffers of the expansion are kept for the longer of the two spans, so none
    // is reused while the body may still need it.
    X.lifetime = longer_lived(node->lt_frame, node->lt_successor);
    // The arguments' own expansions, generated since the analysis, used
    // the same state.
    IA.op = op;
    IA.recs = recs;
    IA.types = types;
    IA.selector = selector;
    // Tells the decision routines that code is being built, so that conv_decision does not count
    // the parameters' uses a second time.
    IA.building = 1;
    inline_body(body);
    IA.building = 0;
}

}  // namespace qc
