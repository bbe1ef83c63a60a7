/*
 * The code of field references e.f.  The result is a variable into the
 * record block: a field position the compiler knows is one constant
 * computation, several possible positions a switch over the record number,
 * and a record of a type the program did not declare (or a field of a type
 * made at run time) is found by name in the default branch.
 *
 * A field reference that is the callee of an invocation may name a method
 * of a class object (a record whose type has a field "__m"): the object's
 * methods record is searched when the object has no such field, and the
 * call then passes the object (or the self it holds in "__s") as the first
 * argument, as the virtual machine does.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/classtbl.h"
#include "compiler/codegen.h"
#include "compiler/literals.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"
#include "translator/lexer.h"

namespace qc {

namespace {

const char *keep(const std::string &s) { return str_intern(s.c_str()); }

const char *field_name_of(tree_node *node) { return kid(node, 1)->slots[0].s; }

/* The record operand of a field reference, dereferenced. */
value_place *record_operand(tree_node *node, tree_node *e, value_place *into)
{
    local_sym *w;
    result_types(e, &w);
    if (w != nullptr) {
        gen_node(node, e, &trashcan_place);
        value_place *v = var_place(w);
        if (into == nullptr)
            return v;
        emit_text({tp(into), ts(" = "), tp(v), ts(";")});
        return into;
    }
    value_place *u = gen_node(node, e, into);
    if (deref_options & 2)
        emit_text({tp(u), ts(" = *(dptr)((word *)VarLoc("), tp(u), ts(") + Offset("), tp(u), ts("));")});
    else
        emit_deref(u, u, 8);
    return u;
}

/* The C text that reports error n of the reference to the field. */
code_node *field_error_text(int n, value_place *u, const char *indent, const char *name)
{
    std::string head = std::string(indent) + "field_error(" + std::to_string(n) + ", &";
    std::string tail = std::string(", \"") + name + "\");";
    return c_text({ts(keep(head)), tp(u), ts(keep(tail))});
}

/* Error 107 unless u is a record; with -fe the expression fails. */
void check_record(tree_node *e, value_place *u, const char *name)
{
    if (type_is(TF_Record, e) == 1)
        return;
    code_node *ok = label_node("is record", 0);
    place_ahead(ok);
    emit_cond(c_text({ts("("), tp(u), ts(").dword == D_Record")}), label_ref(ok));
    add_code(field_error_text(107, u, "", name));
    if (flag_error_conversion)
        emit_fail_transfer();
    set_cursor(ok->fn, ok);
}

/* The field lookup on the record block r_rp of u, leaving the variable in
   result: one computation when the facts allow a single position, else a
   switch over the record numbers with the lookup by name as default. */
void field_lookup_code(field_sym *fs, tree_node *node, value_place *u, value_place *result)
{
    emit_text({ts("{")});
    emit_text({ts("struct b_record *r_rp = (struct b_record *) BlkLoc("), tp(u), ts(");")});
    if (flag_error_conversion)
        emit_text({ts("int r_must_fail = 0;")});
    int pos = -1, others = 1;
    int npos = field_records(fs, kid(node, 0), &pos, &others);
    if (npos == 1 && !others) {
        emit_text({tp(result), ts(".dword = D_Var + ((word *)&r_rp->fields["), ti(pos), ts("] - (word *)r_rp);")});
        emit_text({ts("VarLoc("), tp(result), ts(") = (dptr)r_rp;")});
        for (field_rec *fr = fs->recs; fr != nullptr; fr = fr->next)
            fr->possible = 0;
        emit_text({ts("}")});
        return;
    }
    // r_dp starts at the first field so that the code after an error
    // that returns (no -fe) reads no undefined pointer.
    emit_text({ts("dptr r_dp = r_rp->fields; int fld_idx=-1;")});
    emit_text({ts("switch (r_rp->recdesc->Proc.recnum) {")});
    for (field_rec *fr = fs->recs; fr != nullptr;) {
        int p = fr->index;
        bool any = false;
        for (; fr != nullptr && fr->index == p; fr = fr->next) {
            if (!fr->possible)
                continue;
            fr->possible = 0;
            any = true;
            emit_text({ts("   case "), ti(fr->rec->record_num), ts(":")});
        }
        if (any) {
            emit_text({ts("      r_dp = &r_rp->fields["), ti(p), ts("];")});
            emit_text({ts("      break;")});
        }
    }
    std::string look = std::string("      if ((fld_idx = view_fldlookup(&r_rp, \"") + fs->name + "\")) < 0) {";
    emit_text({ts("   default:")});
    emit_text({ts(keep(look))});
    add_code(field_error_text(207, u, "         ", fs->name));
    if (flag_error_conversion)
        emit_text({ts("         r_must_fail = 1;")});
    emit_text({ts("         }")});
    emit_text({ts("      else")});
    emit_text({ts("         r_dp = &r_rp->fields[fld_idx];")});
    emit_text({ts("   }")});
    if (flag_error_conversion)
        emit_cond(c_text({ts("r_must_fail")}), cont_ref(gc_.on_failure, gc_.cur_fn));
    emit_text({tp(result), ts(".dword = D_Var + ((word *)r_dp - (word *)r_rp);")});
    emit_text({ts("VarLoc("), tp(result), ts(") = (dptr)r_rp;")});
    emit_text({ts("}")});
}

/* The field table's entry for the node's field.  A name that no record
   of the program declares may still be a field of a record that the run
   time makes (a builtin's, or constructor's): it is looked up by name
   then, as the virtual machine does, and -u warns of it. */
field_sym *field_of(tree_node *node)
{
    const char *name = field_name_of(node);
    if (field_sym *fs = field_lookup(name))
        return fs;
    static field_sym none;
    none = field_sym();
    none.name = name;
    if (flag_warn_undeclared) {
        tree_node *at = kid(node, 1);
        std::fprintf(stderr, "File %s; Line %d # \"%s\": invalid field\n", at->file, at->line, name);
        warning_count++;
    }
    return &none;
}

bool ends_with(const char *s, const char *suffix)
{
    size_t n = std::strlen(s), k = std::strlen(suffix);
    return n >= k && std::strcmp(s + n - k, suffix) == 0;
}

/* Whether the callee's field is both a field of a plain record and a
   method of a class, so that only the run time can tell which is meant. */
bool ambiguous(field_sym *fs)
{
    bool record = false, method = false;
    for (field_rec *fr = fs->recs; fr != nullptr; fr = fr->next)
        record = record || (!ends_with(fr->rec->name, "__methods") && !ends_with(fr->rec->name, "__state"));
    for (record_sym *r = record_list; r != nullptr; r = r->next)
        method = method || (ends_with(r->name, "__state") && vtbl_index(vtbl_find(r->name), fs->name) >= 0);
    return record && method;
}

/* Whether any record type of the program is that of a class object. */
bool program_has_objects()
{
    static field_sym *m = nullptr;
    if (m == nullptr)
        m = field_lookup(str_intern("__m"));
    return m != nullptr && m->recs != nullptr;
}

}  // namespace

value_place *gen_field(tree_node *, tree_node *node, value_place *wanted)
{
    tree_node *e = kid(node, 0);
    value_place *u = record_operand(node, e, nullptr);
    emit_location(kid(node, 1));
    check_record(e, u, field_name_of(node));
    value_place *result = result_loc(wanted, node->lt_successor);
    field_lookup_code(field_of(node), node, u, result);
    return result;
}

int field_may_be_method(tree_node *callee)
{
    return callee->type == N_Field && program_has_objects();
}

/* The callee e.f of an invocation into self, or, when it is a method of
   the object e, the method into callee and the object's self into self;
   is_method tells which it was at run time. */
static void gen_method_callee(tree_node *node, value_place *callee, value_place *self, value_place *is_method)
{
    tree_node *e = kid(node, 0);
    value_place *u = record_operand(node, e, self);
    emit_location(kid(node, 1));
    check_record(e, u, field_name_of(node));
    // The object keeps its methods in the record of its second field; a
    // method found there becomes the callee and the object its self.
    code_node *plain = label_node("field of the record", 0);
    code_node *done = label_node("callee found", 0);
    place_ahead(done);
    place_ahead(plain);
    std::string name = std::string(", \"") + field_name_of(node) + "\", &";
    emit_cond(c_text({ts("!("), tp(is_method), ts(" = method_of(&"), tp(u), ts(keep(name)), tp(callee), ts("))")}),
              label_ref(plain));
    add_code(label_ref(done));
    set_cursor(plain->fn, plain);
    field_sym *fs = field_of(node);
    if (verbosity > 3 && veqent_mode != VQ_Ambig && ambiguous(fs)) {
        std::printf("Detected ambiguous code at line: %d col: %d file: %s\nveqent-mode is now VQ_Ambig\n",
                    node->line, node->column, node->file);
        veqent_mode = VQ_Ambig;
    }
    field_lookup_code(fs, node, u, self);
    set_cursor(done->fn, done);
}

value_place *gen_method_apply(tree_node *node, value_place *wanted)
{
    tree_node *callee = kid(node, 0);
    int b = alc_desc_tmp(2, std::vector<tmp_request>(2, tmp_request{1, node}).data());
    value_place *is_method = temp_place(V_ITemp, alc_itmp(node->lt_frame));
    value_place *method = temp_place(V_Temp, b), *self = temp_place(V_Temp, b + 1);
    gen_method_callee(callee, method, self, is_method);
    value_place *list = gen_node(node, kid(node, 1), nullptr);
    value_place *result = result_loc(wanted, node->lt_successor);
    emit_location(node);
    // The self holds the field's variable when the callee is no method.
    code_node *text = c_text({ts("&"), tp(method), ts(", &"), tp(list), ts(", &"), tp(result), ts(", &"), tp(self),
                              ts(", "), tp(is_method)});
    cont_fn *c = new_cont_fn();
    add_call("apply_method", 7, c, 1, text, new_node(C_Break));
    call_cont_node(c);
    gc_.cur_fn = c;
    gc_.on_failure = &resume_marker;
    return result;
}

value_place *gen_method_invok(tree_node *node, value_place *wanted)
{
    int n = n_of(node);
    tree_node *callee = kid(node, 1);
    std::vector<tmp_request> req(static_cast<size_t>(n + 2));
    req[0] = {callee->lt_visit, callee->lt_successor};
    for (int k = 0; k <= n; k++) {
        tree_node *a = kid(node, 1 + k);
        req[static_cast<size_t>(k + 1)] = {a->lt_visit, a->lt_successor};
    }
    int b = alc_desc_tmp(n + 2, req.data());
    value_place *is_method = temp_place(V_ITemp, alc_itmp(node->lt_frame));
    gen_method_callee(callee, temp_place(V_Temp, b), temp_place(V_Temp, b + 1), is_method);
    for (int k = 0; k < n; k++)
        gen_node(node, kid(node, 2 + k), temp_place(V_Temp, b + 2 + k));
    emit_location(node);
    if (wanted == &trashcan_place)
        wanted = nullptr;
    value_place *result = result_loc(wanted, longer_lived(node->lt_successor, node->lt_frame));
    // A method call has one more argument, the self, and starts a slot
    // earlier, at the method.
    code_node *text = c_text({ti(n + 1), ts(" + "), tp(is_method), ts(", &"), tp(temp_place(V_Temp, b + 1)),
                              ts(" - "), tp(is_method), ts(", &"), tp(result)});
    cont_fn *c = new_cont_fn();
    add_call("invoke", 7, c, 1, text, new_node(C_Break));
    call_cont_node(c);
    gc_.cur_fn = c;
    gc_.on_failure = &resume_marker;
    return result;
}

}  // namespace qc
