/*
 * The compiler's tree: the generic constructors, the constructors that bind
 * operations to their data base records, and the grammar's actions that
 * build the tree from the translator's tokens.
 */
#include "compiler/ctree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/alloc.h"
#include "compiler/classanal.h"
#include "compiler/options.h"
#include "compiler/symbols.h"
#include "grammar.hpp"
#include "translator/lexer.h"
#include "translator/parsebuild.h"
#include "translator/tree.h"

namespace qc {

// Indexed by node type, so the order must follow the numbering of the N_ constants. A type added
// without its name would shift the later names or leave a null entry at the end.
const char *const node_names[N_Count + 1] = {
    "invalid node type", "N_Activat", "N_Alt", "N_Apply", "N_Augop", "N_Bar", "N_Break", "N_Case", "N_Ccls",
    "N_Clist", "N_Create", "N_Cset", "N_Elist", "N_Empty", "N_Field", "N_Id", "N_If", "N_Int", "N_Invok",
    "N_InvOp", "N_InvProc", "N_InvRec", "N_Limit", "N_Loop", "N_Next", "N_Not", "N_Op", "N_Proc", "N_Real",
    "N_Res", "N_Ret", "N_Scan", "N_Sect", "N_Slist", "N_Str", "N_SmplAsgn", "N_SmplAug",
};

void node_error(const tree_node *pos, const char *msg, const char *name)
{
    if (pos != nullptr) {
        if (pos->file != nullptr)
            std::fprintf(stderr, "File %s; ", pos->file);
        std::fprintf(stderr, "Line %d # ", pos->line);
    }
    if (name != nullptr)
        std::fprintf(stderr, "\"%s\": ", name);
    std::fprintf(stderr, "%s\n", msg);
    counterror();
}

/* ---- Generic constructors ------------------------------------------------- */

/* Every node lives until the compiler ends; the list keeps the nodes that
   no tree holds (positions, nodes dropped by error recovery) in reach. */
static std::vector<tree_node *> *all_nodes = new std::vector<tree_node *>;   // never destroyed

tree_node *node_alloc(int n)
{
    // One slot more than asked for, zeroed, as every node has.
    auto *t = static_cast<tree_node *>(alloc(sizeof(tree_node) + static_cast<size_t>(n) * sizeof(tree_slot)));
    // Records the slots asked for, without the spare one.
    t->nslots = n;
    all_nodes->push_back(t);
    return t;
}

// The position is copied field by field from another node, so that node can be any operand or a
// bare position. With a null position the fields keep their initial zeros.
static tree_node *mk(int type, const tree_node *pos, int n)
{
    tree_node *t = node_alloc(n);
    t->type = type;
    if (pos != nullptr) {
        t->file = pos->file;
        t->line = pos->line;
        t->column = pos->column;
    }
    return t;
}

// The digit in these names counts the parameters, not the slots: tree1 and tree2 make nodes
// without operands, while tree5 takes a type, a position and three operands.
tree_node *tree1(int type) { return mk(type, nullptr, 0); }
tree_node *tree2(int type, const tree_node *pos) { return mk(type, pos, 0); }

tree_node *tree3(int type, const tree_node *pos, tree_node *a)
{
    tree_node *t = mk(type, pos, 1);
    t->slots[0].n = a;
    return t;
}

tree_node *tree4(int type, const tree_node *pos, tree_node *a, tree_node *b)
{
    tree_node *t = mk(type, pos, 2);
    t->slots[0].n = a;
    t->slots[1].n = b;
    return t;
}

tree_node *tree5(int type, const tree_node *pos, tree_node *a, tree_node *b, tree_node *c)
{
    tree_node *t = mk(type, pos, 3);
    t->slots[0].n = a;
    t->slots[1].n = b;
    t->slots[2].n = c;
    return t;
}

tree_node *tree6(int type, const tree_node *pos, tree_node *a, tree_node *b, tree_node *c, tree_node *d)
{
    tree_node *t = mk(type, pos, 4);
    t->slots[0].n = a;
    t->slots[1].n = b;
    t->slots[2].n = c;
    t->slots[3].n = d;
    return t;
}

tree_node *int_leaf(int type, const tree_node *pos, std::int64_t v)
{
    tree_node *t = mk(type, pos, 1);
    t->slots[0].i = v;
    return t;
}

// The pointer is stored, not the characters, so the string must live as long as the node.
tree_node *c_str_leaf(int type, const tree_node *pos, const char *s)
{
    tree_node *t = mk(type, pos, 1);
    t->slots[0].s = s;
    return t;
}

// Slot 0 has the text and slot 1 its length. Callers that enter the literal in the symbol table
// then replace slot 0 with the table entry and leave the length in place.
tree_node *i_str_leaf(int type, const tree_node *pos, const char *s, std::int64_t v)
{
    tree_node *t = mk(type, pos, 2);
    t->slots[0].s = s;
    t->slots[1].i = v;
    return t;
}

/* ---- Nodes bound to operations -------------------------------------------- */

namespace {

// Keeps the largest operand count met while the trees are built, so each constructor that makes an
// operation or a call must report its count.
void note_arity(int n)
{
    if (n > max_arity)
        max_arity = n;
}

/* The elements of a left-leaning N_Elist chain in source order (an
   N_Empty alone is no element when `empty_is_none`). */
std::vector<tree_node *> flatten(tree_node *list, bool empty_is_none)
{
    std::vector<tree_node *> v;
    if (list == nullptr || (empty_is_none && list->type == N_Empty))
        return v;
    // The top of the chain holds the last element, so elements are gathered backwards and turned
    // round at the end: a, b, c is stored as ((a, b), c), collected as c, b, a and returned as a,
    // b, c.
    while (list->type == N_Elist) {
        v.push_back(list->slots[1].n);
        list = list->slots[0].n;
    }
    v.push_back(list);
    return std::vector<tree_node *>(v.rbegin(), v.rend());
}

/* An N_InvOp of the record with the operands. */
tree_node *invop(const tree_node *pos, op_impl *rec, const std::vector<tree_node *> &args)
{
    // Slot 0 holds the operand count, slot 1 the record, and the operands start at slot 2, so two
    // operands take four slots. The record may be null after a reported error.
    int n = static_cast<int>(args.size());
    tree_node *t = mk(N_InvOp, pos, n + 2);
    t->slots[0].i = n;
    t->slots[1].p = rec;
    for (int i = 0; i < n; i++)
        t->slots[i + 2].n = args[static_cast<size_t>(i)];
    note_arity(n);
    return t;
}

/* Reports an operation the run time lacks; answers it either way. */
op_impl *check_op(op_impl *rec, const tree_node *pos, const char *missing, const char *uninstalled,
                  const char *name = nullptr)
{
    // The null test must come first, as the second one reads the record.
    if (rec == nullptr)
        node_error(pos, missing, name);
    else if (rec->body == nullptr)
        node_error(pos, uninstalled, name);
    return rec;
}

// An N_Op leaf holds a row of optab, not a token code.
const char *op_text(const tree_node *op) { return optab[op->slots[0].i].t_word; }

tree_node *subscript_node(const tree_node *pos, tree_node *x, tree_node *i)
{
    // The entries of special_ops are found by fixed position: 0 is "to", 1 "to by", 2 sectioning,
    // 3 subscripting and 4 list creation.
    op_impl *rec = check_op(special_ops[3], pos, "subscripting not implemented", "subscripting not installed");
    return invop(pos, rec, {x, i});
}

tree_node *multi_subscript(tree_node *x, const tree_node *pos, tree_node *list)
{
    // Each result becomes the operand of the next subscript, so x[i, j] builds the same tree as
    // x[i][j]. An empty subscript is kept as an operand, because flatten is told not to drop it.
    for (tree_node *i : flatten(list, false))
        x = subscript_node(pos, x, i);
    return x;
}

tree_node *list_node(const tree_node *pos, tree_node *elems)
{
    op_impl *rec = check_op(special_ops[4], pos, "list creation not implemented", "list creation not installed");
    // An empty element list yields a node with no operands rather than one with an empty operand.
    return invop(pos, rec, flatten(elems, true));
}

tree_node *unops_node(const char *text, const tree_node *pos, tree_node *e)
{
    // One token may hold several prefix operators. They are applied from the right, so the
    // leftmost ends up outermost: "**" before e becomes *(*e), two separate operation nodes.
    for (size_t k = std::strlen(text); k-- > 0;) {
        int row = -1;
        // Takes the first row whose text starts with this character and that is marked unary. The
        // first character is enough, since each operator here is one character long.
        for (int r = 0; optab[r].t_word != nullptr && row < 0; r++)
            if (optab[r].t_word[0] == text[k] && (optab_arity(r) & ArUnary))
                row = r;
        // The parser has already accepted the token, so a character without a unary row means the
        // tables disagree, and the compiler stops instead of counting an error.
        if (row < 0) {
            std::fprintf(stderr, "%s: compiler error: inconsistent parsing of unary operators\n", prog_name);
            std::exit(1);
        }
        e = unop_node(int_leaf(N_Op, pos, row), e);
    }
    return e;
}

tree_node *to_node(const tree_node *pos, tree_node *i, tree_node *j)
{
    op_impl *rec = check_op(special_ops[0], pos, "'i to j' not implemented", "'i to j' not installed");
    return invop(pos, rec, {i, j});
}

tree_node *to_by_node(const tree_node *pos, tree_node *i, tree_node *j, tree_node *k)
{
    op_impl *rec = check_op(special_ops[1], pos, "'i to j by k' not implemented", "'i to j by k' not installed");
    return invop(pos, rec, {i, j, k});
}

tree_node *asgn_node(tree_node *op, tree_node *l, tree_node *r)
{
    int row = static_cast<int>(op->slots[0].i);
    op_impl *a = optab_binary[asgn_loc];
    // This relies on the order of optab: an augmented assignment stands directly after its plain
    // operator, so the row for "+:=" less one is the row for "+". The test keeps row 0 from
    // indexing before the table.
    op_impl *b = row > 0 ? optab_binary[row - 1] : nullptr;
    if (a == nullptr)
        node_error(op, "assignment not implemented", nullptr);
    if (b == nullptr)
        node_error(op, "binary operator not implemented", row > 0 ? optab[row - 1].t_word : op_text(op));
    // The records of the assignment and the operation come first, then the two operands. The fifth
    // slot is not set here.
    tree_node *t = mk(N_Augop, op, 5);
    t->slots[0].p = a;
    t->slots[1].p = b;
    t->slots[2].n = l;
    t->slots[3].n = r;
    note_arity(2);
    return t;
}

tree_node *sect_node(tree_node *op, tree_node *x, tree_node *i, tree_node *j)
{
    op_impl *sect = special_ops[2];
    if (sect == nullptr)
        node_error(op, "sectioning not implemented", nullptr);
    const char *s = op_text(op);
    // A plain section names both ends, so it is an ordinary operation with three operands.
    if (std::strcmp(s, ":") == 0)
        return invop(op, sect, {x, i, j});
    // The other forms give a start and a length, so the end must be computed: the node also
    // carries the record for addition, or for subtraction when the text is anything but "+:".
    bool plus = std::strcmp(s, "+:") == 0;
    op_impl *arith = optab_binary[plus ? plus_loc : minus_loc];
    if (arith == nullptr)
        node_error(op, plus ? "addition not implemented" : "subtraction not implemented", nullptr);
    tree_node *t = mk(N_Sect, op, 5);
    t->slots[0].p = sect;
    t->slots[1].p = arith;
    t->slots[2].n = x;
    t->slots[3].n = i;
    t->slots[4].n = j;
    note_arity(3);
    return t;
}

tree_node *case_node(const tree_node *pos, tree_node *control, tree_node *clauses)
{
    std::vector<tree_node *> all;
    // The clauses arrive as a left-leaning chain, last one on top. They are collected in that
    // order and the loop below runs backwards to restore source order.
    while (clauses->type == N_Clist) {
        all.push_back(clauses->slots[1].n);
        clauses = clauses->slots[0].n;
    }
    all.push_back(clauses);
    tree_node *dflt = nullptr, *kept = nullptr;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        tree_node *c = *it;
        // A reserved word in place of the selector marks the default clause, as c_default_clause
        // builds it. It leaves the chain and goes to its own slot; of several, the first is kept
        // and the others are reported.
        if (c->slots[0].n->type == N_Res) {
            if (dflt != nullptr)
                node_error(c, "duplicate default clause", nullptr);
            else
                dflt = c->slots[1].n;
            continue;
        }
        // Rebuilds the left-leaning chain from the remaining clauses: a, default, b becomes (a,
        // b).
        kept = kept == nullptr ? c : tree4(N_Clist, c, kept, c);
    }
    // If only a default was given, an N_Empty takes the place of the chain. Without a default, the
    // last slot is null.
    return tree5(N_Case, pos, control, kept != nullptr ? kept : tree1(N_Empty), dflt);
}

}  // namespace

tree_node *binop_node(tree_node *op, tree_node *l, tree_node *r)
{
    int row = static_cast<int>(op->slots[0].i);
    // The unary and binary tables share their row numbers with optab, so the row in the operator
    // leaf selects the record directly.
    op_impl *rec = check_op(optab_binary[row], op, "binary operator not implemented",
                            "binary operator not installed", op_text(op));
    return invop(op, rec, {l, r});
}

tree_node *unop_node(tree_node *op, tree_node *e)
{
    int row = static_cast<int>(op->slots[0].i);
    op_impl *rec = check_op(optab_unary[row], op, "unary operator not implemented", "unary operator not installed",
                            op_text(op));
    return invop(op, rec, {e});
}

tree_node *keyword_node(const tree_node *pos, const char *name)
{
    name = str_intern(name);
    op_impl *rec = db_lookup(name, db_keywords);
    // A node without a record is still returned, so parsing can go on after the error.
    if (rec == nullptr) {
        node_error(pos, "invalid keyword", name);
        return invop(pos, nullptr, {});
    }
    if (rec->body == nullptr) {
        node_error(pos, "keyword not installed", name);
        return invop(pos, rec, {});
    }
    // A body of kind 9 carries a constant, with its type in nums[0] and its text in strs[0]; such
    // a keyword becomes a literal node. The others become operations without operands.
    if (rec->body->kind != 9)
        return invop(pos, rec, {});
    long type = rec->body->nums[0];
    const char *text = rec->body->strs[0];
    size_t len = std::strlen(text);
    // Drops one quote at each end if the text begins with one: 'abc' gives abc.
    auto inner = [&]() {
        if (len >= 2 && (text[0] == '"' || text[0] == '\''))
            return str_intern(std::string(text + 1, len - 2).c_str());
        return text;
    };
    tree_node *t;
    // Strings and character sets keep their length in slot 1, while the numeric types below are
    // stored as text alone. In both cases slot 0 ends up holding the literal table's entry instead
    // of the text.
    if (type == 0 || type == 9) {
        const char *s = inner();
        t = i_str_leaf(type == 0 ? N_Str : N_Cset, pos, s, static_cast<std::int64_t>(std::strlen(s)));
        t->slots[0].p = install_literal(s, type == 0 ? F_StrLit : F_CsetLit, static_cast<long>(std::strlen(s)));
    } else if (type == 1 || type == 10) {
        t = c_str_leaf(type == 1 ? N_Int : N_Real, pos, text);
        t->slots[0].p = install_literal(text, type == 1 ? F_IntLit : F_RealLit, 0);
    } else {
        t = c_str_leaf(0, pos, text);
    }
    return t;
}

tree_node *invoke_node(const tree_node *pos, tree_node *callee, tree_node *args)
{
    std::vector<tree_node *> v = flatten(args, true);
    // Omitted arguments become the null keyword, so f(a,,b) has three arguments. A call with
    // nothing between the parentheses has none, because flatten drops the lone N_Empty.
    for (tree_node *&a : v)
        if (a->type == N_Empty)
            a = keyword_node(pos, "null");
    int n = static_cast<int>(v.size());
    // The layout is that of invop, with the called expression in slot 1 instead of a record.
    tree_node *t = mk(N_Invok, pos, n + 2);
    t->slots[0].i = n;
    t->slots[1].n = callee;
    for (int i = 0; i < n; i++)
        t->slots[i + 2].n = v[static_cast<size_t>(i)];
    note_arity(n);
    ca_note_call(t->file, t);

    // constructor("name", "field", ...) makes a record type at run time; when
    // every argument is a literal the compiler knows that type now.
    if (callee->type == N_Id && n >= 2) {
        // c_ident has put the symbol entry in slot 0; it is null for a name met outside a
        // procedure.
        auto *l = static_cast<local_sym *>(callee->slots[0].p);
        if (l != nullptr && std::strcmp(l->name, "constructor") == 0) {
            // Counts each such call, including those with computed arguments and those that repeat
            // a known type.
            dynamic_record_count++;
            bool literal = true;
            for (tree_node *a : v)
                literal = literal && a->type == N_Str;
            if (literal) {
                // The table holds a literal with its escapes, so the names are decoded before they
                // are used as identifiers.
                auto text = [](tree_node *a) {
                    auto *lit = static_cast<literal_sym *>(a->slots[0].p);
                    return str_intern(decode_literal(lit->text, lit->length).c_str());
                };
                const char *rname = text(v[0]);
                // The same call made twice yields the same constructor at
                // run time: the type is declared once.
                global_sym *known = glob_lookup(rname);
                if (known != nullptr && (known->flags & F_Record) && known->link != nullptr)
                    return t;
                // declare_record changes the current record, to which the fields below are added.
                // The previous one is put back afterwards, so that an expression does not disturb
                // the declaration state around it.
                record_sym *saved = cur_record;
                declare_record(rname, pos);
                // Starts at 1 because the first argument is the type's name. The reserved field
                // name is reported and left out, but the remaining fields are still installed.
                for (int i = 1; i < n; i++) {
                    const char *f = text(v[static_cast<size_t>(i)]);
                    if (std::strcmp(f, "__m") == 0)
                        node_error(v[static_cast<size_t>(i)], "invalid use of reserved field name \"__m\" in record",
                                   rname);
                    else
                        install(f, F_Field, v[static_cast<size_t>(i)]);
                }
                cur_record = saved;
            }
        }
    }
    return t;
}

tree_node *main_call_node(proc_sym *p)
{
    // The start of the program has no source position and calls the procedure directly by its
    // symbol, with a single empty argument.
    tree_node *t = mk(N_InvProc, nullptr, 3);
    t->slots[0].i = 1;
    t->slots[1].p = p;
    t->slots[2].n = tree1(N_Empty);
    note_arity(1);
    return t;
}

/* ---- The grammar's actions ------------------------------------------------ */

namespace {

/* The parser's stack holds translator tokens and compiler nodes alike as
   `tnode *`; each routine below knows which of its operands is which. */
struct tnode *T(tree_node *n) { return reinterpret_cast<struct tnode *>(n); }
// Only the pointer's type changes. Nothing checks the operand, so passing a token here, or a node
// where a token is expected, would read the wrong fields.
tree_node *C(struct tnode *t) { return reinterpret_cast<tree_node *>(t); }

/* A node carrying only a token's position. */
tree_node *P(const struct tnode *tok)
{
    tree_node *t = mk(N_Empty, nullptr, 0);
    t->file = tok->file;
    t->line = tok->line;
    t->column = tok->col;
    return t;
}

tree_node *op_leaf(const struct tnode *tok)
{
    // Turns the token code into a row of optab, the form that the operation constructors index
    // their tables with.
    return int_leaf(N_Op, P(tok), optab_row_of_token(static_cast<int>(Val0(tok))));
}

tree_node *res_leaf(const struct tnode *tok) { return int_leaf(N_Res, P(tok), Val0(tok)); }
tree_node *id_leaf(const struct tnode *tok) { return c_str_leaf(N_Id, P(tok), Str0(tok)); }

struct tnode *c_empty() { return T(tree1(N_Empty)); }
void c_file_end() {}

int c_proc_head(struct tnode *name)
{
    // The new procedure becomes the head of procedure_list, which the later actions for its
    // parameters and body rely on.
    declare_proc(Str0(name));
    // The flag has the form c_declare takes: narrowed to int here and widened again there, so it
    // must fit in an int.
    return static_cast<int>(F_Argument);
}

struct tnode *c_proc_params(struct tnode *name, int nparams)
{
    // Must follow c_proc_head, since it fills in the procedure at the head of the list. The sign
    // of the count carries meaning: a negative one makes out_proc gather the surplus arguments.
    procedure_list->nargs = nparams;
    return T(id_leaf(name));
}

struct tnode *c_proc(struct tnode *head, struct tnode *initial, struct tnode *body, struct tnode *end)
{
    // The head fills the first two slots. The leaf made from the closing word keeps the position
    // of the procedure's end.
    tree_node *t = tree6(N_Proc, C(head), C(head), C(initial), C(body), res_leaf(end));
    if (procedure_list != nullptr)
        procedure_list->tree = t;
    return T(t);
}

struct tnode *c_proc_error(struct tnode *head) { return head; }
void c_decl_done(struct tnode *) {}

int c_record_head(struct tnode *name)
{
    declare_record(Str0(name), P(name));
    return static_cast<int>(F_Field);
}

struct tnode *c_record(struct tnode *name, int) { return T(id_leaf(name)); }
void c_declare(struct tnode *name, int flag) { install(Str0(name), static_cast<std::uint64_t>(flag), P(name)); }
void c_link_name(struct tnode *name) { link_file(Str0(name)); }
void c_invocable_ident(struct tnode *name) { invocable_all(Str0(name), P(name)); }

void c_invocable_string(struct tnode *name, struct tnode *arity)
{
    // Without an arity the entry gets -1, which no count written in the source without a sign can
    // equal.
    add_invocable(c_str_leaf(N_Str, P(name), Str0(name)), arity ? std::atoi(Str0(arity)) : -1);
}

struct tnode *c_seq_append(struct tnode *ring, struct tnode *e, struct tnode *semi)
{
    // While a sequence is being read it is a ring: the handle is the last node, whose slot 1 leads
    // to the first. After a; b; the handle is b, b leads to a and a to b, so appending needs no
    // walk.
    tree_node *s = tree4(N_Slist, P(semi), C(e), nullptr);
    if (ring) {
        // The new node must take over the link to the first one before the old last node is
        // pointed at it.
        s->slots[1].n = C(ring)->slots[1].n;
        C(ring)->slots[1].n = s;
    } else {
        s->slots[1].n = s;
    }
    return T(s);
}

struct tnode *c_seq_close(struct tnode *ring, struct tnode *last)
{
    // Opens the ring by putting the final expression where the link to the first node was. With a,
    // b and last, the result is (a, (b, last)), leaning right, unlike the element and clause
    // lists. The ring must have at least one node.
    tree_node *first = C(ring)->slots[1].n;
    C(ring)->slots[1].n = C(last);
    return T(first);
}

struct tnode *c_binop(struct tnode *op, struct tnode *l, struct tnode *r)
{
    return T(binop_node(op_leaf(op), C(l), C(r)));
}

struct tnode *c_augop(struct tnode *op, struct tnode *l, struct tnode *r)
{
    return T(asgn_node(op_leaf(op), C(l), C(r)));
}

struct tnode *c_conj(struct tnode *op, struct tnode *l, struct tnode *r)
{
    // The parser uses one action for both conjunction forms, so the token code decides which node
    // is built.
    return Val0(op) == AUGAND ? c_augop(op, l, r) : c_binop(op, l, r);
}

struct tnode *c_scan(struct tnode *op, struct tnode *l, struct tnode *r)
{
    // Scanning and activation are bound to no record here; the operator leaf stays in slot 0,
    // ahead of the operands.
    return T(tree5(N_Scan, P(op), op_leaf(op), C(l), C(r)));
}

struct tnode *c_activate(struct tnode *op, struct tnode *l, struct tnode *r)
{
    return T(tree5(N_Activat, P(op), op_leaf(op), C(l), C(r)));
}

struct tnode *c_to(struct tnode *op, struct tnode *a, struct tnode *b) { return T(to_node(P(op), C(a), C(b))); }

struct tnode *c_to_by(struct tnode *op, struct tnode *a, struct tnode *b, struct tnode *c)
{
    return T(to_by_node(P(op), C(a), C(b), C(c)));
}

struct tnode *c_alt(struct tnode *op, struct tnode *l, struct tnode *r) { return T(tree4(N_Alt, P(op), C(l), C(r))); }
struct tnode *c_limit(struct tnode *op, struct tnode *l, struct tnode *r) { return T(tree4(N_Limit, P(op), C(l), C(r))); }
struct tnode *c_apply(struct tnode *op, struct tnode *l, struct tnode *r)
{
    tree_node *t = tree4(N_Apply, P(op), C(l), C(r));
    // Calls through an argument list are reported to the class analysis just as invoke_node
    // reports ordinary calls.
    ca_note_call(t->file, t);
    return T(t);
}
struct tnode *c_not(struct tnode *tok, struct tnode *e) { return T(tree3(N_Not, P(tok), C(e))); }
struct tnode *c_repalt(struct tnode *tok, struct tnode *e) { return T(tree3(N_Bar, P(tok), C(e))); }

struct tnode *c_unop(struct tnode *op, struct tnode *e)
{
    tree_node *leaf = op_leaf(op);
    const char *text = optab[leaf->slots[0].i].t_word;
    // A token of several characters is a run of prefix operators and must be split before each is
    // looked up.
    if (std::strlen(text) > 1)
        return T(unops_node(text, leaf, C(e)));
    return T(unop_node(leaf, C(e)));
}

struct tnode *c_ret(struct tnode *tok, struct tnode *v) { return T(tree4(N_Ret, P(tok), res_leaf(tok), C(v))); }

struct tnode *c_loop(struct tnode *tok, struct tnode *c, struct tnode *b)
{
    // One node type serves all loops; the reserved word in slot 0 tells them apart, as it does for
    // N_Ret.
    return T(tree5(N_Loop, P(tok), res_leaf(tok), C(c), C(b)));
}

struct tnode *c_if(struct tnode *tok, struct tnode *c, struct tnode *t, struct tnode *e)
{
    return T(tree5(N_If, P(tok), C(c), C(t), C(e)));
}

struct tnode *c_case(struct tnode *tok, struct tnode *c, struct tnode *cl) { return T(case_node(P(tok), C(c), C(cl))); }

struct tnode *c_clauses(struct tnode *semi, struct tnode *l, struct tnode *r)
{
    // Makes the left-leaning chain that case_node takes apart.
    return T(tree4(N_Clist, P(semi), C(l), C(r)));
}

struct tnode *c_clause(struct tnode *colon, struct tnode *s, struct tnode *e)
{
    return T(tree4(N_Ccls, P(colon), C(s), C(e)));
}

struct tnode *c_default_clause(struct tnode *colon, struct tnode *d, struct tnode *e)
{
    return T(tree4(N_Ccls, P(colon), res_leaf(d), C(e)));
}

// Marks the procedure being compiled as containing a co-expression. The brace form of a call needs
// this as well, because it creates them without the word being written.
void note_create()
{
    if (procedure_list != nullptr)
        procedure_list->has_create = 1;
}

struct tnode *c_create(struct tnode *tok, struct tnode *e)
{
    note_create();
    return T(tree3(N_Create, P(tok), C(e)));
}

struct tnode *c_ident(struct tnode *id)
{
    // Expressions stand only in procedures; should one ever be reduced
    // outside, its leaf holds no entry rather than a name posing as one.
    tree_node *t = id_leaf(id);
    // The symbol entry takes the place of the name in the leaf, so the name passed on below is
    // read from the token again.
    t->slots[0].p = procedure_list != nullptr ? loc_entry(Str0(id), 0) : nullptr;
    ca_note_name(t->file, Str0(id));
    return T(t);
}

struct tnode *c_next(struct tnode *tok) { return T(tree2(N_Next, P(tok))); }
struct tnode *c_brk(struct tnode *tok, struct tnode *e) { return T(tree3(N_Break, P(tok), C(e))); }

struct tnode *c_paren(struct tnode *lparen, struct tnode *list)
{
    // A list of several expressions in parentheses is an invocation with an empty callee. A single
    // expression needs no node of its own and is returned as it is.
    if (C(list)->type == N_Elist)
        return T(invoke_node(P(lparen), tree1(N_Empty), C(list)));
    return list;
}

struct tnode *c_list(struct tnode *lbrack, struct tnode *elems) { return T(list_node(P(lbrack), C(elems))); }

struct tnode *c_subscript(struct tnode *e, struct tnode *lbrack, struct tnode *subs, struct tnode *)
{
    // The bracket's position goes to each subscript node that the list produces.
    return T(multi_subscript(C(e), P(lbrack), C(subs)));
}

struct tnode *c_brace_invoke(struct tnode *callee, struct tnode *lbrace, struct tnode *elems)
{
    tree_node *pos = P(lbrace);
    // p{} passes one argument, an empty list, and creates no co-expressions.
    if (elems == nullptr)
        return T(invoke_node(pos, C(callee), list_node(pos, tree1(N_Empty))));
    note_create();
    tree_node *list = C(elems);
    // A co-expression takes its element's position, or that of the brace if the element has no
    // file.
    auto wrap = [pos](tree_node *e) { return tree3(N_Create, e->file ? e : pos, e); };
    // p{a, b} is treated as p([create a, create b]): each element is wrapped and the callee gets
    // one list.
    if (list->type != N_Elist) {
        list = wrap(list);
    } else {
        // Wraps the elements in place, walking down the left side. Each level holds one element in
        // slot 1; the lowest holds the first element in slot 0 too, which is why it needs a second
        // wrap before the loop ends.
        for (tree_node *el = list;; el = el->slots[0].n) {
            el->slots[1].n = wrap(el->slots[1].n);
            if (el->slots[0].n->type != N_Elist) {
                el->slots[0].n = wrap(el->slots[0].n);
                break;
            }
        }
    }
    return T(invoke_node(pos, C(callee), list_node(pos, list)));
}

struct tnode *c_invoke(struct tnode *callee, struct tnode *lparen, struct tnode *args)
{
    return T(invoke_node(P(lparen), C(callee), C(args)));
}

struct tnode *c_field(struct tnode *dot, struct tnode *e, struct tnode *name)
{
    return T(tree4(N_Field, P(dot), C(e), id_leaf(name)));
}

struct tnode *c_keyword(struct tnode *amp, struct tnode *name)
{
    // "fail" is a reserved word, so the lexer delivers it as such and not as an identifier; a
    // reserved word here is therefore taken to be that keyword.
    return T(keyword_node(P(amp), name->kind == NK_RES ? "fail" : Str0(name)));
}

/* The lexer hands over a literal's bytes, escapes already decoded; the
   literal table keeps the text as written, which the C writers decode, so
   the bytes are put back into escapes that decode to themselves. */
const char *literal_text(const char *bytes, std::int64_t n, long *length)
{
    std::string s;
    for (std::int64_t i = 0; i < n; i++) {
        // Unsigned, so bytes above 127 do not turn negative in the range test or the octal output.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            s += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            s += static_cast<char>(c);
        } else {
            char esc[5];
            // Three digits are written even for small values, so a digit that follows is not read
            // as part of the escape: byte 1 followed by "2" becomes \0012. The largest value,
            // \377, fits the five characters with its terminator.
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            s += esc;
        }
    }
    *length = static_cast<long>(s.size());
    // A zero byte has become \000 by now, so the text can be interned as a C string without being
    // cut short.
    return str_intern(s.c_str());
}

struct tnode *c_literal(struct tnode *leaf)
{
    tree_node *pos = P(leaf);
    tree_node *t;
    switch (leaf->kind) {
    case NK_INT:
        t = c_str_leaf(N_Int, pos, Str0(leaf));
        {
            bool overflow;
            // The scan is made only to learn whether the value fits. One that does not fit is an
            // error unless large integers are enabled, but the literal is entered in the table
            // either way.
            int_literal_scan(Str0(leaf), &overflow);
            if (overflow && !flag_large_integers)
                node_error(pos, "large integer option required", Str0(leaf));
        }
        t->slots[0].p = install_literal(Str0(leaf), F_IntLit, 0);
        break;
    case NK_REAL:
        t = c_str_leaf(N_Real, pos, Str0(leaf));
        t->slots[0].p = install_literal(Str0(leaf), F_RealLit, 0);
        break;
    default:
        // Two lengths are kept: slot 1 counts the decoded bytes, the table entry the escaped text.
        // For "a" followed by a newline these are 2 and 5.
        t = i_str_leaf(leaf->kind == NK_STR ? N_Str : N_Cset, pos, Str0(leaf), Val1(leaf));
        {
            long length;
            const char *text = literal_text(Str0(leaf), Val1(leaf), &length);
            t->slots[0].p = install_literal(text, leaf->kind == NK_STR ? F_StrLit : F_CsetLit, length);
        }
        break;
    }
    return T(t);
}

struct tnode *c_section(struct tnode *op, struct tnode *e, struct tnode *i, struct tnode *j)
{
    return T(sect_node(op_leaf(op), C(e), C(i), C(j)));
}

struct tnode *c_elist(struct tnode *comma, struct tnode *l, struct tnode *r)
{
    // Makes the left-leaning chain that flatten, c_paren and c_brace_invoke expect, with the
    // newest element in slot 1.
    return T(tree4(N_Elist, P(comma), C(l), C(r)));
}

/* The translator's report, except that a parse too deep for the stacks
   ends the compiler at the current line. */
void c_syntax_error(const char *msg, const char *text, int state, int lookahead)
{
    // The condition is recognized by the exact text of the parser's message. Parsing cannot
    // continue without stack space, so the compiler exits at once instead of counting an error.
    if (std::strcmp(msg, "memory exhausted") == 0) {
        if (tok_loc.file != nullptr)
            std::fprintf(stderr, "File %s; ", tok_loc.file);
        std::fprintf(stderr, "Line %d # parse stack overflow\n", tok_loc.line);
        std::exit(1);
    }
    translator_builder.syntax_error(msg, text, state, lookahead);
}

}  // namespace

/* The stacks grow to 5,000 entries at most. */
const struct ::tree_builder compiler_builder = {
    5000,
    c_file_end, c_proc_head, c_proc_params, c_proc, c_proc_error, c_decl_done,
    c_record_head, c_record, c_decl_done, c_declare, c_link_name, c_invocable_ident, c_invocable_string,
    c_empty, c_seq_append, c_seq_close, c_conj, c_scan, c_binop, c_augop, c_activate, c_to, c_to_by,
    c_alt, c_limit, c_apply, c_not, c_repalt, c_unop, c_ret, c_loop, c_if, c_case, c_clauses, c_clause,
    c_default_clause, c_create, c_ident, c_next, c_brk, c_paren, c_list, c_subscript, c_brace_invoke, c_invoke,
    c_field, c_keyword, c_literal, c_section, c_elist,
    c_syntax_error,
};

}  // namespace qc
