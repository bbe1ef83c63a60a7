/*
 * The program-level parts of the generated C file and header: the tables
 * of globals, names and builtins, the C main, the statics, the blocks of
 * procedures, records and builtins, the real and cset constants and the
 * record constructors; and the routine that writes the two files.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cgen.h"
#include "compiler/codegen.h"
#include "compiler/literals.h"
#include "compiler/options.h"
#include "compiler/typefacts.h"

namespace qc {

namespace {

// The index given to the latest static, -1 while there is none. out_globals resets it and
// number_locals raises it, so one counter runs through the statics of the whole program. The size
// of the statics array is this value plus one, right only once the walk over the globals has
// numbered the procedures.
int n_statics_seen;
// Both are set when out_globals meets a global "main" that is a procedure with a link. out_main
// dereferences them without a test, so out_globals returns before calling it when no main was
// found.
proc_sym *main_proc;
global_sym *main_global;

/* Declaration lists are kept newest first; the files list them as declared. */
std::vector<local_sym *> in_order(local_sym *head)
{
    // Inserting at the front reverses the chain: a list c, b, a comes back as a, b, c. A null head
    // gives an empty vector. The vector holds pointers to the table's own symbols, so
    // number_locals can set their indices through it.
    std::vector<local_sym *> v;
    for (local_sym *l = head; l != nullptr; l = l->next_decl)
        v.insert(v.begin(), l);
    return v;
}

std::vector<field_name *> fields_in_order(record_sym *r)
{
    // The field chain is newest first too, and the names in the record block must follow
    // declaration order because the constructor stores argument i in field i.
    std::vector<field_name *> v;
    for (field_name *f = r->fields; f != nullptr; f = f->next)
        v.insert(v.begin(), f);
    return v;
}

// Writes one {length, "text"} row. fmt_head supplies the opening with a %d and the opening quote,
// and this routine closes both. The length counts the bytes of the name itself, not of its
// spelling as a C string.
void out_name_entry(FILE *f, const char *fmt_head, const char *name)
{
    std::fprintf(f, fmt_head, static_cast<int>(std::strlen(name)));
    out_c_chars(f, name, std::strlen(name));
    std::fputs("\"},\n", f);
}

/* Numbers the parameters, locals and statics of p; with `block` also
   writes their names into the procedure block. */
void number_locals(proc_sym *p, bool block)
{
    // Arguments and dynamic locals are counted separately, each from 0, whereas statics take
    // program-wide numbers. With 2 arguments, 1 local and 2 statics, after 3 statics elsewhere,
    // the indices are 0 1, 0 and 3 4. The names go out in this same order, behind the procedure's
    // own name.
    int i = 0;
    for (local_sym *l : in_order(p->args)) {
        l->index = i++;
        if (block)
            out_name_entry(h_file, "   {%d, \"", l->name);
    }
    i = 0;
    for (local_sym *l : in_order(p->dynamics)) {
        l->index = i++;
        if (block)
            out_name_entry(h_file, "   {%d, \"", l->name);
    }
    p->tnd_loc = i;
    for (local_sym *l : in_order(p->statics)) {
        // Raised before use: from the starting value -1 the first static of the program gets index
        // 0.
        l->index = ++n_statics_seen;
        if (block)
            out_name_entry(h_file, "   {%d, \"", l->name);
    }
}

void proc_block(global_sym *, proc_sym *p)
{
    FILE *h = h_file;
    std::fprintf(h, "\nstatic int P%s_%s (int r_nargs, dptr r_args,", p->prefix, p->name);
    std::fputs("dptr r_rslt, continuation r_s_cont);\n", h);
    // The number of names in the block: the procedure's own and one for each parameter, local and
    // static. nargs can be negative, so its absolute value is counted while the signed value is
    // written to the block. With nargs -2, one local and one static, u is 5 and the size word is 2
    // * 5 + 9 = 19.
    int u = std::abs(p->nargs) + p->ndynamic + p->nstatic + 1;
    std::fprintf(h, "B_IProc(%d) B%c%s_%s = ", u, 'P', p->prefix, p->name);
    // The last number is the index that the procedure's first static is about to receive, so this
    // line must come before number_locals, which moves the counter on.
    std::fprintf(h, "{T_Proc, %d, %c%s_%s, %d, %d, %d, %d, {", 2 * u + 9, 'P', p->prefix, p->name, p->nargs,
                 p->ndynamic, p->nstatic, n_statics_seen + 1);
    std::fputc('\n', h);
    out_name_entry(h, "   {%d, \"", p->name);
    number_locals(p, true);
    std::fputs("   }};\n", h);
}

// The prototype has to match the definition that out_records writes later: a direct constructor
// takes no continuation in either place. The name goes through c_ident where it is part of a C
// identifier, but is written unchanged as the text in the block.
void record_block(record_sym *r, bool direct)
{
    FILE *h = h_file;
    std::fprintf(h, "\nstatic int R%s_%s (int r_nargs, dptr r_args, dptr r_rslt", r->prefix, c_ident(r->name).c_str());
    if (!direct)
        std::fputs(", continuation r_s_cont", h);
    std::fputs(");\n", h);
    std::fprintf(h, "B_IProc(%d) B%c%s_%s = ", r->nfields + 1, 'R', r->prefix, c_ident(r->name).c_str());
    // A record with a field "__m" is a class object's, whose methods the
    // run time's field references and images look for.
    bool object = false;
    for (field_name *f = r->fields; f != nullptr; f = f->next)
        object = object || std::strcmp(f->name, "__m") == 0;
    // The size follows the rule of proc_block with nfields + 1 names: 2 * (nfields + 1) + 9 is 2 *
    // nfields + 11, so 3 fields give 17. The place that holds the number of locals in a
    // procedure's block holds -2 here, or -3 for a class object.
    std::fprintf(h, "{T_Proc, %d, %c%s_%s, %d, %d, %d, %d, {", 2 * r->nfields + 11, 'R', r->prefix,
                 c_ident(r->name).c_str(), r->nfields, object ? -3 : -2, r->record_num, 1);
    std::fputc('\n', h);
    out_name_entry(h, "   {%d, \"", r->name);
    for (field_name *f : fields_in_order(r))
        out_name_entry(h, "   {%d, \"", f->name);
    std::fputs("   }};\n", h);
}

// Writes the prototype and a block with a single name. The text in the block is the name passed
// in, while the C identifiers are built from op's prefix and name.
void builtin_block(const char *name, op_impl *op)
{
    FILE *h = h_file;
    std::fputc('\n', h);
    builtin_proto(op);
    // The parameter count turns negative when the last parameter's flags have the bit 0x40: three
    // parameters are then written as -3. Without parameters the flags are not looked at, and the
    // count stays as it is.
    int np = op->nparams;
    if (!op->param_flags.empty() && (op->param_flags.back() & 0x40))
        np = -np;
    std::fprintf(h, "B_IProc(%d) B%c%c%c_%s = ", 1, 'F', op->prefix[0], op->prefix[1], op->name);
    std::fprintf(h, "{T_Proc, %d, %c%c%c_%s, %d, %d, %d, %d, {", 11, 'F', op->prefix[0], op->prefix[1], op->name, np,
                 -1, 0, 0);
    std::fprintf(h, "{%d, \"", static_cast<int>(std::strlen(name)));
    out_c_chars(h, name, std::strlen(name));
    std::fputs("\"}}};\n", h);
}

// What remains once the flags that do not tell a procedure, record or builtin are masked out. Zero
// means a plain variable, which starts as null in init_globals.
std::uint64_t kind_of(const global_sym *g)
{
    return g->flags & ~static_cast<std::uint64_t>(F_Global | F_StrInv | F_ClassState | F_SmplInv);
}

// Visits the globals with late 0 first, then those with late 1, so the late ones end up together
// at the end of the tables. init_globals, init_gnames and builtins are parallel arrays, and they
// stay in step because their rows are written by this same walk.
template <typename Fn>
void each_global_in_passes(Fn fn)
{
    for (int late = 0; late <= 1; late++)
        for (global_sym *bucket : global_list)
            for (global_sym *g = bucket; g != nullptr; g = g->next)
                if (g->late == late)
                    fn(g);
}

// Tells the name and builtin tables which globals to skip. It has to agree with the rows
// out_globals writes, or a name would stand beside another global's value.
bool has_entry(const global_sym *g)
{
    if (g->flags & F_SmplInv)
        return false;
    return true;
}

void out_main(int nglobals)
{
    FILE *c = c_file;
    proc_sym *p = main_proc;
    bool smpl = (main_global->flags & F_SmplInv) != 0;
    // The argument descriptor is needed when main takes parameters, and also when it is called
    // through the general form, which passes &t.arg_lst whatever nargs is. A directly called main
    // without parameters has none, and tend is then NULL.
    bool arglist = p->nargs != 0 || !smpl;
    std::fputs("\nint main(argc, argv)\nint argc;\nchar **argv;\n   {\n", c);
    if (arglist)
        std::fputs("   struct {\n      struct tend_desc *previous;\n      int num;\n      struct descrip arg_lst;\n"
                   "      } t;\n\n",
                   c);
    std::fputs("   dynrec_start_set(DYNREC_START);\n   op_tbl = (struct b_proc *)init_op_tbl;\n", c);
    // The end pointers point one past the last entry in use, so with no globals eglobals equals
    // globals even though the array has a place-holder row.
    std::fprintf(c, "   globals = (dptr)init_globals;\n   eglobals = &globals[%d];\n", nglobals);
    std::fprintf(c, "   gnames = (dptr)init_gnames;\n   egnames = &gnames[%d];\n", nglobals);
    std::fprintf(c, "   estatics = &statics[%d];\n", n_statics_seen + 1);
    std::fputs(flag_debugging ? "   debug_info = 1;\n" : "   debug_info = 0;\n", c);
    std::fputs(flag_line_numbers ? "   line_info = 1;\n   file_name = \"\";\n   line_num = 0;\n" : "   line_info = 0;\n", c);
    std::fputs(flag_error_conversion ? "   err_conv = 1;\n" : "   err_conv = 0;\n", c);
    std::fputs(flag_large_integers ? "   largeints = 1;\n" : "   largeints = 0;\n", c);
    std::fprintf(c, "   typinfer = %d;\n", enable_type_inference ? 1 : 0);
    std::fputs("   struct b_coexpr *curtstate_ce;\n   struct threadstate *curtstate;\n", c);
    std::fputs("   pthread_key_create(&tstate_key, NULL);\n   init_threads();\n   global_curtstate = &roottstate;\n\n", c);
    std::fputs(flag_tracing ? "   init(*argv, &argc, argv, -1);\n" : "   init(*argv, &argc, argv, 0);\n", c);
    if (!runtime_path.empty()) {
        std::fputs("#if UNIX\n   fpath_add(\"", c);
        out_c_chars(c, runtime_path.data(), runtime_path.size());
        // The slash is added only when missing: "/x" and "/x/" both give "/x/bin".
        if (runtime_path.back() != '/')
            std::fputc('/', c);
        std::fputs("bin\");\n#endif\t\t\t\t\t/* UNIX */\n", c);
    }
    std::fputs("   curtstate = &roottstate;\n   curtstate_ce = curtstate->c;\n\n", c);
    if (arglist) {
        // The descriptor gets a null value and the frame its count and link before tend points to
        // it, so the run time finds a complete frame while cmd_line builds the list.
        std::fputs("   t.arg_lst = nulldesc;\n   t.num = 1;\n   t.previous = NULL;\n   tend = (struct tend_desc *)&t;\n", c);
        std::fputs(p->nargs != 0 ? "   cmd_line(argc, argv, &t.arg_lst);\n"
                                 : "   /* main() takes no arguments: construct no list */\n",
                   c);
        std::fputc('\n', c);
    } else {
        std::fputs("   tend = NULL;\n", c);
    }
    if (!smpl) {
        std::fprintf(c, "   P%s_main(1, &t.arg_lst, &trashcan, (continuation)NULL);\n", p->prefix);
    } else {
        // A directly called main receives just the arguments its own C function declares. The bits
        // 5 of result_flags ask for a result location and bit 4 for a continuation as well: with
        // parameters and flags 4 the call is (&t.arg_lst, &trashcan, (continuation)NULL); without
        // parameters and with flags 1 it is (&trashcan).
        std::fprintf(c, p->nargs != 0 ? "   P%s_main(&t.arg_lst" : "   P%s_main(", p->prefix);
        if (p->result_flags & 5) {
            if (p->nargs != 0)
                std::fputs(", ", c);
            std::fputs("&trashcan", c);
            if (p->result_flags & 4)
                std::fputs(", (continuation)NULL", c);
        }
        std::fputs(");\n", c);
    }
    std::fputs("   \n   c_exit(EXIT_SUCCESS);\n   }\n", c);
}

/* Answers false when there is no main procedure. */
bool out_globals()
{
    // The C file receives the tables and the header the blocks they point to. The header is
    // included at the top of the C file, so the C text may use NGlobals and the blocks although
    // they are written to the header during or after the walk.
    FILE *c = c_file, *h = h_file;
    n_statics_seen = -1;
    main_proc = nullptr;
    main_global = nullptr;
    std::fputs("\nstatic struct {word dword; union block *vword;}", c);
    std::fputs(" init_globals[NGlobals] = {\n", c);
    int i = 0, ndisp = -1;
    each_global_in_passes([&](global_sym *g) {
        if (std::strcmp(g->name, "main") == 0 && (g->flags & F_Proc) && g->link != nullptr) {
            main_global = g;
            main_proc = static_cast<proc_sym *>(g->link);
            // A directly called main gets no table row and no procedure block, but its variables
            // still need their indices.
            if (g->flags & F_SmplInv) {
                number_locals(main_proc, false);
                return;
            }
        }
        std::uint64_t kind = kind_of(g);
        // Remembers the row at which the late globals begin. A global that then takes no row
        // leaves i unchanged, so the value still names the next row. Three early rows and two late
        // ones give n_dispglobals 3 and NGlobals 5.
        if (g->late && ndisp < 0)
            ndisp = i;
        if (kind == 0) {
            g->index = i++;
            std::fputs("   {D_Null},\n", c);
            return;
        }
        // Directly invoked globals take no row. A record still needs its block, because its
        // constructor passes the block to alcrecd; a procedure needs just the numbering.
        if (g->flags & F_SmplInv) {
            if ((g->flags & F_Record) && g->link != nullptr)
                record_block(static_cast<record_sym *>(g->link), true);
            else if ((g->flags & F_Proc) && g->link != nullptr)
                number_locals(static_cast<proc_sym *>(g->link), false);
            return;
        }
        g->index = i++;
        std::fputs("   {D_Proc, ", c);
        if ((g->flags & F_Proc) && g->link != nullptr) {
            auto *p = static_cast<proc_sym *>(g->link);
            std::fprintf(c, "(union block *)&BP%s_%s},\n", p->prefix, p->name);
            proc_block(g, p);
        } else if ((g->flags & F_Record) && g->link != nullptr) {
            auto *r = static_cast<record_sym *>(g->link);
            std::fprintf(c, "(union block *)&BR%s_%s},\n", r->prefix, c_ident(r->name).c_str());
            record_block(r, false);
        } else if ((g->flags & F_Builtin) && g->link != nullptr) {
            auto *op = static_cast<op_impl *>(g->link);
            builtin_block(g->name, op);
            std::fprintf(c, "(union block *)&BF%c%c_%s}, \n", op->prefix[0], op->prefix[1], op->name);
        } else {
            std::fputs("(union block *)0},\n", c);
        }
    });
    int nglobals = i;
    // Without late globals the boundary is the end of the table.
    if (ndisp < 0)
        ndisp = nglobals;
    if (nglobals > 0)
        std::fputs("   };\n", c);
    else
        std::fputs("   {D_Null} /* place holder */\n   };\n", c);
    if (main_proc == nullptr) {
        node_error(nullptr, "main procedure missing", nullptr);
        return false;
    }
    if (nglobals > 0) {
        std::fputs("\nstruct sdescrip init_gnames[NGlobals] = {\n", c);
        each_global_in_passes([&](global_sym *g) {
            if (has_entry(g))
                out_name_entry(c, "   {%d, \"", g->name);
        });
        std::fputs("   };\n", c);
        std::fputs("\nstruct b_proc *builtins[NGlobals] = {\n", c);
        each_global_in_passes([&](global_sym *g) {
            if (!has_entry(g))
                return;
            op_impl *op = nullptr;
            // A string-invocable builtin had its block written during the first walk. Where the
            // name carries F_StrInv but is not marked as a builtin, the function of that name is
            // looked up and its block is written here, since the first walk wrote none for it.
            // Other rows are 0, which keeps the table in step with init_gnames.
            if ((g->flags & F_StrInv) && (g->flags & F_Builtin))
                op = static_cast<op_impl *>(g->link);
            else if (g->flags & F_StrInv) {
                op = db_lookup(g->name, db_functions);
                if (op != nullptr)
                    builtin_block(g->name, op);
            }
            if (op != nullptr)
                std::fprintf(c, "   (struct b_proc *)&BF%c%c_%s,\n", op->prefix[0], op->prefix[1], op->name);
            else
                std::fputs("   0,\n", c);
        });
        std::fputs("   };\n", c);
    } else {
        std::fputs("\nstruct sdescrip init_gnames[1];\n", c);
        std::fputs("\nstruct b_proc *builtins[1];\n", c);
    }
    out_main(nglobals);
    std::fputc('\n', h);
    if (nglobals > 0)
        std::fprintf(h, "#define NGlobals %d\nint n_globals = NGlobals;\n", nglobals);
    else
        std::fputs("#define NGlobals 1\nint n_globals = 0;\n", h);
    std::fprintf(h, "int n_dispglobals = %d;\n\n", ndisp);
    int nstat = n_statics_seen + 1;
    std::fprintf(h, "int n_statics = %d;\n", nstat);
    // Standard C has no arrays of length zero, so a program without statics gets one element and
    // no initialiser.
    std::fprintf(h, "struct descrip statics[%d]", nstat < 1 ? 1 : nstat);
    if (nstat == 0) {
        std::fputs(";\n", h);
    } else {
        std::fputs(" = {\n", h);
        for (int k = 0; k < nstat; k++)
            std::fputs("   {D_Null},\n", h);
        std::fputs("   };\n", h);
    }
    return true;
}

/* The C text of a real literal.  gcc refuses a constant beyond a double's
   range and one that underflows to zero (-Woverflow); the linker reads
   such literals as infinity and zero, and the C says so in words it takes. */
std::string real_c_text(const char *text)
{
    // strtod leaves errno alone on success, so it is cleared first to tell an underflow from a
    // literal that really is zero. "1e999" becomes __builtin_inf(), "1e-999" becomes 0.0, and
    // "0.0" raises no ERANGE and is copied as written.
    errno = 0;
    double v = std::strtod(text, nullptr);
    if (std::isinf(v))
        return "__builtin_inf()";
    if (v == 0 && errno == ERANGE)
        return "0.0";
    return text;
}

// Gives real and cset literals the prefix that names their constant and defines them in the
// header. Literals of other kinds are passed over. gen_program runs this before the code of the
// procedures is generated.
void out_consts()
{
    FILE *h = h_file;
    std::fputc('\n', h);
    for (literal_sym *bucket : literal_table)
        for (literal_sym *l = bucket; l != nullptr; l = l->next) {
            if (l->kind == F_RealLit) {
                unique_prefix(l->prefix, &prefix_counter);
                std::fprintf(h, "double BDR%s = %s;\n", l->prefix, real_c_text(l->text).c_str());
            } else if (l->kind == F_CsetLit) {
                unique_prefix(l->prefix, &prefix_counter);
                std::fprintf(h, "struct b_cset BDC%s = ", l->prefix);
                out_cset_block(h, l->cvalue);
            }
        }
}

void out_records()
{
    std::vector<record_sym *> recs;
    for (record_sym *r = record_list; r != nullptr; r = r->next)
        recs.insert(recs.begin(), r);
    FILE *c = c_file;
    for (record_sym *r : recs) {
        global_sym *g = glob_lookup(r->name);
        // The same choice out_globals made when it called record_block. The comparison with r
        // makes sure that the global found by name really stands for this record.
        bool direct = g != nullptr && (g->flags & F_SmplInv) && g->link == r;
        std::string name = c_ident(r->name);
        std::fprintf(c, "\nstatic int R%s_%s(r_nargs, r_args, r_rslt", r->prefix, name.c_str());
        if (direct)
            std::fputs(")\nint r_nargs;\ndptr r_args;\ndptr r_rslt;\n", c);
        else
            std::fputs(", r_s_cont)\nint r_nargs;\ndptr r_args;\ndptr r_rslt;\ncontinuation r_s_cont;\n", c);
        std::fputs("   {\n   register int i;\n   register struct b_record *rp;\n   CURTSTATE();\n\n", c);
        std::fprintf(c, "   rp = alcrecd(%d, (union block *)&BR%s_%s);\n", r->nfields, r->prefix, name.c_str());
        std::fputs("   if (rp == NULL) {\n      err_msg(307, NULL);\n", c);
        if (flag_error_conversion)
            std::fputs("      return A_Resume;\n", c);
        std::fputs("      }\n", c);
        // The generated loop runs down from the last field. Missing arguments leave null fields
        // and surplus ones are ignored: with 3 fields and 2 arguments, field 2 is null and fields
        // 1 and 0 are filled. A record without fields starts at -1, so the loop does nothing.
        std::fprintf(c, "   for (i = %d; i >= 0; i--)\n", r->nfields - 1);
        std::fputs("      if (i < r_nargs)\n         DerefAny(&r_args[i], &rp->fields[i]);\n", c);
        std::fputs("      else\n         rp->fields[i] = nulldesc;\n", c);
        std::fputs("   r_rslt->vword.bptr = (union block *)rp;\n   r_rslt->dword = D_Record;\n", c);
        std::fputs("   return A_Continue;\n   }\n", c);
    }
}

}  // namespace

global_sym *global_of(proc_sym *p)
{
    // A lookup by name alone could find a global that stands for something else, so the link must
    // lead back to p. Callers have to expect null.
    global_sym *g = glob_lookup(p->name);
    return g != nullptr && g->link == p ? g : nullptr;
}

int proc_is_smplinv(proc_sym *p)
{
    global_sym *g = global_of(p);
    return g != nullptr && (g->flags & F_SmplInv) != 0;
}

// The second kid of the procedure's tree is its initial clause, with N_Empty standing for none. A
// procedure without a tree counts as having none.
int proc_has_initial(proc_sym *p) { return p->tree != nullptr && kid(p->tree, 1)->type != N_Empty; }

// Expects c_file and h_file to be open. The order matters: out_globals hands out the indices of
// globals and variables and out_consts the names of constants before gen_proc_code runs. After an
// error it returns early and leaves both files incomplete.
void gen_program()
{
    long all = 0, unreached = 0;
    std::fputs("/*\n * unreachable functions:\n *\n", c_file);
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next) {
        all++;
        if (!proc_reached(p)) {
            unreached++;
            std::fputs(" *    ", c_file);
            out_comment_text(c_file, p->name);
            std::fputc('\n', c_file);
        }
    }
    std::fprintf(c_file, " *\n * %ld of %ld functions are unreachable.\n */\n\n", unreached, all);
    if (error_count() > 0)
        return;
    if (!out_globals())
        return;
    out_consts();
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next)
        gen_proc_code(p);
    out_records();
}

bool write_c_files(const std::string &dir, const std::string &base, int argc, char **argv)
{
    std::string stem = dir.empty() || dir == "." ? base : dir + "/" + base;
    std::string cname = stem + ".c", hname = stem + ".h";
    c_file = open_c_file(cname.c_str());
    std::fputs("/*\n * command-line:\n *\n * ", c_file);
    long col = 4;
    for (int i = 0; i < argc; i++) {
        long len = static_cast<long>(std::strlen(argv[i]));
        // Wraps the command line within the comment. Words of 30 and 40 characters bring col to 34
        // and then 74, so the second goes to a new line and col restarts at 46. The blanks between
        // words are not counted.
        col += len;
        if (col > 60) {
            std::fputs("\n *   ", c_file);
            col = len + 6;
        }
        out_comment_text(c_file, argv[i]);
        std::fputc(' ', c_file);
    }
    std::fputs("\n */\n", c_file);
    // The header is included by its plain name: it lies beside the C file.
    std::fputs("#include \"", c_file);
    std::string hplain = base + ".h";
    out_c_chars(c_file, hplain.data(), hplain.size());
    std::fputs("\"\n", c_file);
    h_file = open_c_file(hname.c_str());
    std::fputs("#define COMPILER 1\n", h_file);
    std::string rth = runtime_path + "/rt/include/rt.h";
    std::fputs("#include \"", h_file);
    out_c_chars(h_file, rth.data(), rth.size());
    std::fputs("\"\n", h_file);

    if (verbosity > 0 && !flag_type_trace_only)
        report("Translating to C");
    int errors = translate_program(argv[0]);
    // A type trace wants no C output, so both files are removed as after an error, yet the answer
    // is true when there were no errors. True therefore does not promise that the files exist.
    if (errors > 0 || flag_type_trace_only) {
        std::fclose(c_file);
        std::fclose(h_file);
        c_file = h_file = nullptr;
        std::remove(cname.c_str());
        std::remove(hname.c_str());
        return errors == 0;
    }
    int nrecords = 0;
    for (record_sym *r = record_list; r != nullptr; r = r->next)
        nrecords++;
    // The number of records that are not dynamic: 12 records of which 3 are dynamic give 9. It is
    // taken after translation, when the record list is filled. The generated main uses
    // DYNREC_START, which works from the end of the header because the header is read first.
    int start = nrecords - dynamic_record_count;
    std::fputs("/* tzv: sync recnum between qentc and rtl */\n", h_file);
    std::fprintf(h_file, "#define DYNREC_START %d\n", start < 0 ? 0 : start);
    // Both files are closed before either result is tested, so neither stays open when the other
    // fails. Closing flushes the buffered text, and a full disk may show up only here; the
    // incomplete pair is then removed.
    int rc1 = std::fclose(c_file), rc2 = std::fclose(h_file);
    c_file = h_file = nullptr;
    if (rc1 != 0 || rc2 != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", prog_name, cname.c_str());
        std::remove(cname.c_str());
        std::remove(hname.c_str());
        return false;
    }
    return true;
}

}  // namespace qc
