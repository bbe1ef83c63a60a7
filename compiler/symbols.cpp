/*
 * The symbol tables, filled by the grammar's actions as declarations are
 * read, the binding of every identifier after parsing, and the table of
 * operations invocable by name.  Names are interned, so entries compare by
 * pointer; buckets come from the names' bytes, so that the order of every
 * walk, and so every file written, depends on the input alone.
 */
#include "compiler/symbols.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/classtbl.h"
#include "compiler/ctree.h"
#include "compiler/options.h"
#include "translator/lexer.h"

namespace qc {

// The global and literal tables are indexed by name_hash with no mask, so its result must stay
// below SymHashSize. field_table has only 32 buckets, and its users mask the hash with 0x1f.
global_sym *global_list[SymHashSize];
field_sym *field_table[32];
literal_sym *literal_table[SymHashSize];
// Newest first. The head doubles as the current procedure: loc_entry, is_local and install work on
// it without being told which one.
proc_sym *procedure_list;
record_sym *record_list;
record_sym *cur_record;
invocable_ent *invocable_list;
int max_arity;
int max_extra_args;
int record_counter;

// The braces value-initialize the entry, so links start null and flags and counts at 0. Later code
// relies on this: a local with flags 0 counts as undeclared. Nothing in these functions frees an
// entry.
template <typename T> static T *zalloc()
{
    return new T{};
}

// Drops the list heads without freeing the entries. record_counter, max_arity and max_extra_args
// keep their values, so record numbers run on after a second call.
void init_tables()
{
    init_str();
    vtbl_reset();
    for (auto &b : global_list)
        b = nullptr;
    for (auto &b : field_table)
        b = nullptr;
    for (auto &b : literal_table)
        b = nullptr;
    procedure_list = nullptr;
    record_list = nullptr;
    cur_record = nullptr;
    invocable_list = nullptr;
    db_clear_tables();
}

// Compares pointers, not text, so the name has to be the interned copy; an equal string at another
// address is not found.
global_sym *glob_lookup(const char *name)
{
    for (global_sym *g = global_list[name_hash(name)]; g != nullptr; g = g->next)
        if (g->name == name)
            return g;
    return nullptr;
}

// The flags apply only to a new entry. An existing one comes back unchanged, which is why install
// and builtin_entry OR their flags in afterwards.
global_sym *glob_entry(const char *name, std::uint64_t flags)
{
    if (global_sym *g = glob_lookup(name))
        return g;
    auto *g = zalloc<global_sym>();
    g->name = name;
    g->flags = flags;
    unsigned h = name_hash(name);
    g->next = global_list[h];
    global_list[h] = g;
    return g;
}

// A name may gain a meaning once. A plain global with flags 0x1 becomes 0x5 when declared as a
// procedure; declaring it again finds 0x4 outside F_Global and reports an error, leaving the entry
// as it was.
void instl_p(const char *name, std::uint64_t flags, const tree_node *pos)
{
    global_sym *g = glob_lookup(name);
    if (g == nullptr) {
        glob_entry(name, flags | F_Global);
        return;
    }
    if (g->flags & ~static_cast<std::uint64_t>(F_Global))
        node_error(pos, "instl_p: inconsistent redeclaration", name);
    else
        g->flags |= flags | F_Global;
}

// Pushes the new proc_sym even when the name is already taken, so the locals and body that follow
// have a procedure to go to. The global's link keeps the first procedure.
global_sym *declare_proc(const char *name)
{
    auto *p = zalloc<proc_sym>();
    p->name = name;
    unique_prefix(p->prefix, &prefix_counter);
    p->result_flags = 7;
    p->next = procedure_list;
    procedure_list = p;
    // No syntax node is passed in, so an empty one is made from the current token's place to give
    // instl_p a position for its error.
    tree_node *pos = tree2(N_Empty, nullptr);
    pos->file = tok_loc.file;
    pos->line = tok_loc.line;
    instl_p(name, F_Proc, pos);
    global_sym *g = glob_lookup(name);
    // After a clash the name may still be a record, whose link must not be replaced by a
    // procedure; the flag test prevents that.
    if ((g->flags & F_Proc) && g->link == nullptr)
        g->link = p;
    return g;
}

// Makes the new record current, so the F_Field calls to install that follow add to it, even if its
// name clashed with an earlier declaration.
global_sym *declare_record(const char *name, const tree_node *pos)
{
    auto *r = zalloc<record_sym>();
    r->name = name;
    unique_prefix(r->prefix, &prefix_counter);
    r->record_num = record_counter++;
    r->next = record_list;
    record_list = r;
    cur_record = r;
    size_t n = std::strlen(name);
    std::uint64_t flags = F_Record;
    // The suffix is 7 characters and something must stand before it: for foo__state n is 10 and
    // the comparison starts at offset 3, while the bare suffix does not match.
    if (n > 7 && std::strcmp(name + n - 7, "__state") == 0)
        flags |= F_ClassState;
    instl_p(name, flags, pos);
    global_sym *g = glob_lookup(name);
    if ((g->flags & F_Record) && g->link == nullptr)
        g->link = r;
    return g;
}

static unsigned local_hash(const char *name) { return name_hash(name) & (SymHashSize - 1); }

static local_sym *find_local(proc_sym *p, const char *name)
{
    for (local_sym *l = p->buckets[local_hash(name)]; l != nullptr; l = l->next)
        if (l->name == name)
            return l;
    return nullptr;
}

// Needs a current procedure, as the list head is used without a null test. A mention not seen
// before is entered with the caller's flags; a known name keeps its own.
local_sym *loc_entry(const char *name, std::uint64_t flags)
{
    proc_sym *p = procedure_list;
    if (local_sym *l = find_local(p, name))
        return l;
    // Shared by all procedures and never reset. Only the relative order within one procedure
    // matters to resolve_locals, so the gaps do no harm.
    static std::int64_t mentions;
    auto *l = zalloc<local_sym>();
    l->name = name;
    l->flags = flags;
    l->seen = ++mentions;
    unsigned h = local_hash(name);
    l->next = p->buckets[h];
    p->buckets[h] = l;
    return l;
}

// Answers from declarations alone: a name that was merely mentioned has flags 0 and gives 0, as
// does one that resolve_locals has bound to a global.
int is_local(const char *name)
{
    local_sym *l = procedure_list ? find_local(procedure_list, name) : nullptr;
    return l != nullptr && (l->flags & (F_Dynamic | F_Static | F_Argument)) != 0;
}

/* Declares a local; a second declaration keeps the first. */
static bool dcl_loc(const char *name, std::uint64_t flags, local_sym **head, const tree_node *pos)
{
    proc_sym *p = procedure_list;
    local_sym *l = find_local(p, name);
    // Flags of 0 mean the name was mentioned but not declared; such an entry is taken over below
    // and keeps its place in the order of mention. Repeating the same kind of declaration only
    // warns, while changing the kind is an error.
    if (l != nullptr && l->flags != 0) {
        if (l->flags == flags) {
            twarn("redeclared identifier", name);
        } else {
            node_error(pos, "dcl_loc: inconsistent redeclaration", name);
        }
        return false;
    }
    if (l == nullptr)
        l = loc_entry(name, flags);
    l->flags = flags;
    l->next_decl = *head;
    *head = l;
    // True means the local was newly linked, and install raises its count only then, so the counts
    // match the lists.
    return true;
}

field_sym *field_lookup(const char *name)
{
    for (field_sym *f = field_table[name_hash(name) & 0x1f]; f != nullptr; f = f->next)
        if (f->name == name)
            return f;
    return nullptr;
}

void install(const char *name, std::uint64_t flag, const tree_node *pos)
{
    switch (flag) {
    case F_Global:
        // The OR matters when the name exists already, for instance as a procedure, because
        // glob_entry ignores its flags argument then.
        glob_entry(name, F_Global)->flags |= F_Global;
        if (is_oprec(name) && vtbl_add(name) == -1)
            std::puts("install: vtbl_add failure.");
        return;
    case F_Dynamic:
    case F_Static:
    case F_Argument: {
        proc_sym *p = procedure_list;
        if (p == nullptr)
            return;
        local_sym **head = flag == F_Dynamic ? &p->dynamics : flag == F_Static ? &p->statics : &p->args;
        if (dcl_loc(name, flag, head, pos)) {
            int &count = flag == F_Dynamic ? p->ndynamic : flag == F_Static ? p->nstatic : p->nargs;
            count++;
            if (flag == F_Argument && count > max_arity)
                max_arity = count;
        }
        return;
    }
    case F_Field: {
        record_sym *r = cur_record;
        if (r == nullptr)
            return;
        // One field_sym serves all records that have a field of this name; each record adds its
        // own field_rec with the position the field has there.
        field_sym *f = field_lookup(name);
        if (f == nullptr) {
            f = zalloc<field_sym>();
            f->name = name;
            unsigned h = name_hash(name) & 0x1f;
            f->next = field_table[h];
            field_table[h] = f;
        }
        // Tested before anything is linked or counted, so a duplicate leaves the positions of the
        // record's other fields untouched.
        for (field_rec *fr = f->recs; fr != nullptr; fr = fr->next)
            if (fr->rec == r) {
                node_error(pos, "duplicate field name", name);
                return;
            }
        auto *fn = zalloc<field_name>();
        fn->name = name;
        // The record's own list is newest first: fields a, b, c are linked as c, b, a, with
        // indexes 0, 1 and 2 in declaration order.
        fn->next = r->fields;
        r->fields = fn;
        int index = r->nfields++;
        if (index > max_arity)
            max_arity = index;
        auto *fr = zalloc<field_rec>();
        fr->rec = r;
        fr->index = index;
        field_rec **at = &f->recs;
        // Keeps the list in ascending index order, with equal indexes in order of arrival: a new 1
        // put into 0, 1, 3 goes just before the 3.
        while (*at != nullptr && (*at)->index <= index)
            at = &(*at)->next;
        fr->next = *at;
        *at = fr;
        return;
    }
    default:
        tsyserr("install: unrecognized symbol table flag.");
    }
}

// An entry is identified by text and kind together, so the same characters as an integer and as a
// string make two entries. The length is not compared, and a repeat keeps the first one's.
literal_sym *install_literal(const char *text, std::uint64_t kind, long length)
{
    unsigned h = name_hash(text);
    for (literal_sym *l = literal_table[h]; l != nullptr; l = l->next)
        if (l->text == text && l->kind == kind)
            return l;
    auto *l = zalloc<literal_sym>();
    l->text = text;
    l->kind = kind;
    l->length = length;
    if (kind == F_IntLit) {
        bool overflow;
        l->ivalue = int_literal_scan(text, &overflow);
        // With large integers enabled, an overflowing literal holds -1 in place of the scanned
        // value; without them the scan's result stands.
        if (overflow && flag_large_integers)
            l->ivalue = -1;
    } else if (kind == F_CsetLit) {
        l->cvalue = cset_bits(text, length);
    }
    l->next = literal_table[h];
    literal_table[h] = l;
    return l;
}

// Each of the bits 0x10 and 0x20 on a parameter adds one: flags 0x10, 0x30 and 0 give 1 + 2 + 0 =
// 3.
int n_extra_args(op_impl *op)
{
    int n = 0;
    for (int f : op->param_flags)
        n += ((f & 0x10) != 0) + ((f & 0x20) != 0);
    return n;
}

// Enters a function from the database into the global table on demand, so later lookups of the
// name find it through glob_lookup. Null means the database has no such function. The link here is
// an op_impl, not a proc_sym or record_sym, and F_Builtin tells them apart.
global_sym *builtin_entry(const char *name)
{
    op_impl *rec = db_lookup(name, db_functions);
    if (rec == nullptr)
        return nullptr;
    if (rec->body == nullptr)
        node_error(nullptr, "built-in function not installed", name);
    global_sym *g = glob_entry(name, F_Global | F_Builtin);
    g->flags |= F_Global | F_Builtin;
    g->link = rec;
    int extra = n_extra_args(rec);
    if (extra > max_extra_args)
        max_extra_args = extra;
    return g;
}

// Binds each name that has no declaration: first to an existing global, then to a built-in
// function, otherwise as a new dynamic local. It has to run after all globals are declared, or a
// name declared later would become a local. Bound entries have nonzero flags, so a second run
// leaves them alone.
void resolve_locals(proc_sym *p)
{
    /* Undeclared locals take their frame places in the order the
       procedure first mentions them, as the interpreter's do, so that
       display and localnames list them alike. */
    std::vector<local_sym *> undeclared;
    for (local_sym *bucket : p->buckets)
        for (local_sym *l = bucket; l != nullptr; l = l->next)
            if (l->flags == 0)
                undeclared.push_back(l);
    // The buckets yield hash order, so the mention numbers are needed to restore the order of the
    // source.
    std::sort(undeclared.begin(), undeclared.end(),
              [](const local_sym *a, const local_sym *b) { return a->seen < b->seen; });
    for (local_sym *l : undeclared) {
        global_sym *g = glob_lookup(l->name);
        if (g == nullptr)
            g = builtin_entry(l->name);
        if (g != nullptr) {
            l->flags = F_Global;
            // For a local bound to a global the link is a global_sym; gen_op_tbl casts it back on
            // the strength of the F_Global flag.
            l->link = g;
            continue;
        }
        if (flag_warn_undeclared) {
            std::fprintf(stderr, "%s undeclared identifier, procedure %s\n", l->name, p->name);
            warning_count++;
        }
        l->flags = F_Dynamic;
        // Pushed at the head, so names mentioned later come first and all of these precede the
        // declared dynamics.
        l->next_decl = p->dynamics;
        p->dynamics = l;
        p->ndynamic++;
    }
}

void invocable_all(const char *name, const tree_node *pos)
{
    if (std::strcmp(name, "all") == 0)
        flag_string_invocation = 1;
    else
        node_error(pos, "invalid operand to invocable", name);
}

// Keeps the leaf by pointer, so the node must live until gen_op_tbl reads its name and reports
// errors at its position.
void add_invocable(tree_node *leaf, int arity)
{
    auto *e = zalloc<invocable_ent>();
    e->leaf = leaf;
    e->arity = arity;
    e->next = invocable_list;
    invocable_list = e;
}

/* ---- The string-invocation table ------------------------------------------- */

static int op_tbl_count;

// Writes one initializer to the C file. The first entry opens the brace and the others write a
// comma before themselves, so gen_op_tbl must have written the array's declaration already and
// closes the brace only if the count is above zero.
static void op_tbl_entry(op_impl *op)
{
    int extra = n_extra_args(op);
    if (extra > max_extra_args)
        max_extra_args = extra;
    if (op_tbl_count++ == 0) {
        std::fputc('\n', h_file);
        std::fputs(" = {\n", c_file);
    } else {
        std::fputs(",\n", c_file);
    }
    builtin_proto(op);
    int nparams = op->nparams;
    // Bit 0x40 on the last parameter makes the written count negative, so 2 parameters become -2;
    // op->nparams itself is unchanged.
    if (!op->param_flags.empty() && (op->param_flags.back() & 0x40))
        nparams = -nparams;
    std::fprintf(c_file, "   {T_Proc, 11, O%c%c_%s, %d, -1, 0, 0, {{%d, \"", op->prefix[0], op->prefix[1], op->name,
                 nparams, static_cast<int>(std::strlen(op->op)));
    // A backslash is doubled for the C string literal, while the length written before it counts
    // the operator's own characters: a lone backslash has length 1 but is written as two.
    for (const char *s = op->op; *s; s++) {
        if (*s == '\\')
            std::fputc('\\', c_file);
        std::fputc(*s, c_file);
    }
    std::fputs("\"}}}", c_file);
    // Marks the operator as written, so that a second request for it adds no duplicate entry.
    op->status |= 2;
}

/* Every record of the symbol, or those with the arity; answers the count. */
static int op_entries(const char *sym, int arity)
{
    int n = 0;
    for (op_impl *op = db_operators[name_hash(sym)]; op != nullptr; op = op->next)
        if (op->op == sym && (arity < 0 || op->nparams == arity)) {
            // An operator already written still counts as a match, so naming it twice is not
            // reported as unavailable.
            if (!(op->status & 2))
                op_tbl_entry(op);
            n++;
        }
    return n;
}

// Takes a plain function pointer, so a lambda passed here cannot capture.
static void each_global(void (*fn)(global_sym *))
{
    for (global_sym *bucket : global_list)
        for (global_sym *g = bucket; g != nullptr; g = g->next)
            fn(g);
}

// Relies on resolve_locals having run for the procedures, since the links it sets show which
// globals are used.
void gen_op_tbl()
{
    op_tbl_count = 0;
    std::fputs("\nstatic B_IProc(2) init_op_tbl[OpTblSz]", c_file);
    each_global([](global_sym *g) {
        if ((g->flags & F_Record) && std::strncmp(g->name, "posix_", 6) == 0)
            g->late = 1;
    });
    // Clears the mark on a global that some procedure refers to, leaving it on the posix_ records
    // no local is bound to.
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next)
        for (local_sym *bucket : p->buckets)
            for (local_sym *l = bucket; l != nullptr; l = l->next)
                if (l->flags == F_Global && l->link != nullptr)
                    static_cast<global_sym *>(l->link)->late = 0;

    if (flag_string_invocation) {
        for (op_impl *bucket : db_functions)
            for (op_impl *f = bucket; f != nullptr; f = f->next)
                if (glob_lookup(f->name) == nullptr)
                    builtin_entry(f->name)->late = 1;
        // Must follow the loop above, so that the functions just entered get the flag too.
        each_global([](global_sym *g) { g->flags |= F_StrInv; });
        for (op_impl *bucket : db_operators)
            for (op_impl *op = bucket; op != nullptr; op = op->next)
                if (!(op->status & 2))
                    op_tbl_entry(op);
    } else {
        // The list is most recent first; the table follows the source.
        std::vector<invocable_ent *> v;
        for (invocable_ent *e = invocable_list; e != nullptr; e = e->next)
            v.insert(v.begin(), e);
        for (invocable_ent *e : v) {
            const char *name = e->leaf->slots[0].s;
            // A letter or underscore means a procedure, record or function; anything else is
            // looked up as an operator with the given arity, where a negative arity accepts all.
            if (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') {
                global_sym *g = glob_lookup(name);
                if (g == nullptr)
                    g = builtin_entry(name);
                if (g == nullptr)
                    node_error(e->leaf, "not available for string invocation", name);
                else
                    g->flags |= F_StrInv;
            } else if (op_entries(name, e->arity) == 0) {
                node_error(e->leaf, "not available for string invocation", name);
            }
        }
    }
    // The array was declared with OpTblSz before the count was known, so the header supplies it
    // now. With no entries the macro is 1, since C has no zero-length arrays, and op_tbl_sz is 0
    // to show that the one element is not an entry.
    if (op_tbl_count > 0) {
        std::fprintf(h_file, "#define OpTblSz %d\n", op_tbl_count);
        std::fputs("int op_tbl_sz = OpTblSz;\n", h_file);
        std::fputs("\n   };\n", c_file);
    } else {
        std::fputs("#define OpTblSz 1\n", h_file);
        std::fputs("int op_tbl_sz = 0;\n", h_file);
        std::fputs(";\n", c_file);
    }
}

}  // namespace qc
