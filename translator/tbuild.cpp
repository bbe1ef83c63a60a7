/*
 * The translator's side of the grammar's actions (translator/parsebuild.h):
 * its tree of tnodes for the code generator, its symbol tables, and the
 * ucode of records and globals written as declarations complete.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grammar.hpp"
#include "translator/codegen.h"
#include "translator/lexer.h"
#include "translator/parsebuild.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/ucode.h"

namespace {

struct tnode *t_empty() { return tree1(NK_EMPTY); }

void t_file_end() { gout(globfile); }

int t_proc_head(struct tnode *) { return F_Argument; }

struct tnode *t_proc_params(struct tnode *name, int nparams)
{
    install(Str0(name), F_Global | F_Proc, nparams);
    return name;
}

struct tnode *t_proc(struct tnode *head, struct tnode *initial, struct tnode *body, struct tnode *end)
{
    return tree6(NK_PROC, head, head, initial, body, end);
}

struct tnode *t_proc_error(struct tnode *head) { return head; }

void t_proc_decl(struct tnode *p)
{
    if (!nocode && p->kind == NK_PROC)
        codegen(p);
    nocode = 0;
    loc_init();
}

int t_record_head(struct tnode *) { return F_Argument; }

struct tnode *t_record(struct tnode *name, int nfields)
{
    install(Str0(name), F_Global | F_Record, nfields);
    return name;
}

void t_record_decl(struct tnode *r)
{
    if (!nocode)
        rout(globfile, Str0(r));
    nocode = 0;
    loc_init();
}

void t_declare(struct tnode *name, int flag) { install(Str0(name), flag, 0); }
void t_link_name(struct tnode *name) { addlfile(Str0(name)); }
void t_invocable_ident(struct tnode *name) { addinvk(Str0(name), 1); }
void t_invocable_string(struct tnode *name, struct tnode *arity) { addinvk(Str0(name), arity ? 3 : 2); }

/* Adds "e ;" to a ring of SEQ nodes (null: none yet); answers the new last
   node, whose rest slot points at the first.  A body of any length thus
   costs the left-recursive rules no stack and each step constant time. */
struct tnode *t_seq_append(struct tnode *ring, struct tnode *e, struct tnode *semi)
{
    struct tnode *s = tree4(NK_SEQ, semi, e, nullptr);
    treefree(semi);
    if (ring) {
        Tree1(s) = Tree1(ring);
        Tree1(ring) = s;
    } else {
        Tree1(s) = s;
    }
    return s;
}

/* Cuts the ring open: the last node's rest becomes `last`; answers the
   first node. */
struct tnode *t_seq_close(struct tnode *ring, struct tnode *last)
{
    struct tnode *first = Tree1(ring);
    Tree1(ring) = last;
    return first;
}

struct tnode *t_conj(struct tnode *op, struct tnode *l, struct tnode *r) { return tree5(NK_CONJ, op, op, l, r); }
struct tnode *t_scan(struct tnode *op, struct tnode *l, struct tnode *r) { return tree5(NK_SCAN, op, op, l, r); }
struct tnode *t_binop(struct tnode *op, struct tnode *l, struct tnode *r) { return tree5(NK_BINOP, op, op, l, r); }
struct tnode *t_augop(struct tnode *op, struct tnode *l, struct tnode *r) { return tree5(NK_AUGOP, op, op, l, r); }
struct tnode *t_activate(struct tnode *op, struct tnode *l, struct tnode *r)
{
    return tree5(NK_ACTIVATE, op, op, r, l);
}
struct tnode *t_to(struct tnode *op, struct tnode *a, struct tnode *b) { return tree4(NK_TO, op, a, b); }
struct tnode *t_to_by(struct tnode *op, struct tnode *a, struct tnode *b, struct tnode *c)
{
    return tree5(NK_TOBY, op, a, b, c);
}
struct tnode *t_alt(struct tnode *op, struct tnode *l, struct tnode *r) { return tree4(NK_ALT, op, l, r); }
struct tnode *t_limit(struct tnode *op, struct tnode *l, struct tnode *r) { return tree4(NK_LIMIT, op, l, r); }
struct tnode *t_apply(struct tnode *op, struct tnode *l, struct tnode *r) { return tree4(NK_APPLY, op, l, r); }
struct tnode *t_not(struct tnode *tok, struct tnode *e) { return tree3(NK_NOT, tok, e); }
struct tnode *t_repalt(struct tnode *, struct tnode *e) { return tree3(NK_REPALT, e, e); }
struct tnode *t_unop(struct tnode *op, struct tnode *e) { return tree4(NK_UNOP, op, op, e); }
struct tnode *t_ret(struct tnode *tok, struct tnode *v) { return tree4(NK_RETURN, tok, tok, v); }
struct tnode *t_loop(struct tnode *tok, struct tnode *c, struct tnode *b) { return tree5(NK_LOOP, tok, tok, c, b); }
struct tnode *t_if(struct tnode *tok, struct tnode *c, struct tnode *t, struct tnode *e)
{
    return tree5(NK_IF, tok, c, t, e);
}
struct tnode *t_case(struct tnode *tok, struct tnode *c, struct tnode *cl) { return tree4(NK_CASE, tok, c, cl); }
struct tnode *t_clauses(struct tnode *semi, struct tnode *l, struct tnode *r) { return tree4(NK_CLAUSES, semi, l, r); }
struct tnode *t_clause(struct tnode *colon, struct tnode *s, struct tnode *e) { return tree4(NK_CLAUSE, colon, s, e); }
struct tnode *t_create(struct tnode *tok, struct tnode *e) { return tree3(NK_CREATE, tok, e); }

struct tnode *t_ident(struct tnode *id)
{
    Val0(id) = putloc(Str0(id), 0);
    return id;
}

struct tnode *t_next(struct tnode *tok) { return tree2(NK_NEXT, tok); }
struct tnode *t_brk(struct tnode *tok, struct tnode *e) { return tree3(NK_BREAK, tok, e); }

struct tnode *t_paren(struct tnode *lparen, struct tnode *list)
{
    if (list->kind == NK_ELIST)
        return tree4(NK_INVOKE, lparen, t_empty(), list);
    return list;
}

struct tnode *t_list(struct tnode *lbrack, struct tnode *elems) { return tree3(NK_LIST, lbrack, elems); }

struct tnode *t_subscript(struct tnode *e, struct tnode *lbrack, struct tnode *subs, struct tnode *rbrack)
{
    return buildarray(e, lbrack, subs, rbrack);
}

/*
 * Every element of a co-expression list becomes a co-expression of its own.
 * The list is left-nested, so its spine is followed with a loop.  An empty
 * element has no position of its own and takes the brace's.
 */
struct tnode *wrap_creates(struct tnode *list, struct tnode *brace)
{
    auto wrap = [brace](struct tnode *e) {
        return tree3(NK_CREATE, e->file ? e : brace, e);
    };
    if (list->kind != NK_ELIST)
        return wrap(list);
    struct tnode *el = list;
    for (;;) {
        Tree1(el) = wrap(Tree1(el));
        if (Tree0(el)->kind != NK_ELIST) {
            Tree0(el) = wrap(Tree0(el));
            break;
        }
        el = Tree0(el);
    }
    return list;
}

struct tnode *t_brace_invoke(struct tnode *callee, struct tnode *lbrace, struct tnode *elems)
{
    struct tnode *l = tree3(NK_LIST, lbrace, elems ? wrap_creates(elems, lbrace) : t_empty());
    return tree4(NK_INVOKE, lbrace, callee, l);
}

struct tnode *t_invoke(struct tnode *callee, struct tnode *lparen, struct tnode *args)
{
    return tree4(NK_INVOKE, lparen, callee, args);
}

struct tnode *t_field(struct tnode *dot, struct tnode *e, struct tnode *name) { return tree4(NK_FIELD, dot, e, name); }

struct tnode *t_keyword(struct tnode *amp, struct tnode *name)
{
    if (name->kind == NK_RES)
        return c_str_leaf(NK_KEY, amp, "fail");
    if (klookup(Str0(name)) == 0)
        tfatal("invalid keyword", Str0(name));
    return c_str_leaf(NK_KEY, amp, Str0(name));
}

struct tnode *t_literal(struct tnode *leaf)
{
    switch (leaf->kind) {
    case NK_INT: Val0(leaf) = putlit(Str0(leaf), F_IntLit, 0); break;
    case NK_REAL: Val0(leaf) = putlit(Str0(leaf), F_RealLit, 0); break;
    case NK_STR: Val0(leaf) = putlit(Str0(leaf), F_StrLit, static_cast<int>(Val1(leaf))); break;
    default: Val0(leaf) = putlit(Str0(leaf), F_CsetLit, static_cast<int>(Val1(leaf))); break;
    }
    return leaf;
}

struct tnode *t_section(struct tnode *op, struct tnode *e, struct tnode *i, struct tnode *j)
{
    return tree6(NK_SECT, op, op, e, i, j);
}

struct tnode *t_elist(struct tnode *comma, struct tnode *l, struct tnode *r) { return tree4(NK_ELIST, comma, l, r); }

/*
 * The message for a syntax error is the one the parser state carries, or
 * the one paired with the lookahead token in that state.  A state without
 * a message, or with only the generic one, is reported with its number and
 * the lookahead so that the gap can be found and filled.
 */
void t_syntax_error(const char *msg, const char *text, int state, int lookahead)
{
    if (std::strstr(msg, "stack"))
        return;
    if (std::strcmp(msg, "memory exhausted") == 0)
        quit("parse stack overflow");

    counterror();
    if (tfatals > 11) {
        std::fprintf(stderr, "too many errors, aborting");
        std::fflush(stderr);
        std::exit(exitstatus(tfatals));
    }
    if (yyfilename)
        std::fprintf(stderr, "%s:", yyfilename);
    if (!text || std::strcmp(text, "syntax error") == 0 || std::strcmp(text, "parse error") == 0)
        std::fprintf(stderr, "%d: # \"%s\": %s (%d;%d)\n", yylineno, yytext ? yytext : "", msg, state, lookahead);
    else
        std::fprintf(stderr, "%d: # \"%s\": %s\n", yylineno, yytext ? yytext : "", text);
}

}  // namespace

/* The stacks start with room for 500 entries and double up to 40,000. */
const struct tree_builder translator_builder = {
    40000,
    t_file_end, t_proc_head, t_proc_params, t_proc, t_proc_error, t_proc_decl,
    t_record_head, t_record, t_record_decl, t_declare, t_link_name, t_invocable_ident, t_invocable_string,
    t_empty, t_seq_append, t_seq_close, t_conj, t_scan, t_binop, t_augop, t_activate, t_to, t_to_by,
    t_alt, t_limit, t_apply, t_not, t_repalt, t_unop, t_ret, t_loop, t_if, t_case, t_clauses, t_clause, t_clause,
    t_create, t_ident, t_next, t_brk, t_paren, t_list, t_subscript, t_brace_invoke, t_invoke, t_field,
    t_keyword, t_literal, t_section, t_elist,
    t_syntax_error,
};

const struct tree_builder *cur_builder = &translator_builder;
