/*
 * What the grammar's actions do, as a table of routines.  The one grammar
 * (grammar.y) serves two programs: the translator, whose actions build its
 * own tree and write ucode, and the compiler to C, whose actions build a
 * tree bound to run-time data base records.  Both read the same tokens with
 * the same parse tables, automatic semicolons, syntax messages and recovery;
 * only this table differs.
 *
 * Values on the parser's stack are `struct tnode *`.  Tokens are always the
 * lexer's leaves (translator/tree.h); the values the routines answer are
 * whatever their program builds, and only that program's routines look into
 * them.  The grammar itself never looks into a value.
 *
 * Token leaves may be freed by the grammar (treefree) right after the routine
 * that received them returns: a routine that keeps a token must keep the leaf
 * itself as part of its answer (the translator does), or copy what it needs.
 */
#ifndef VEQENT_TRANSLATOR_PARSEBUILD_H
#define VEQENT_TRANSLATOR_PARSEBUILD_H

struct tnode;

struct tree_builder {
    /* The parser stacks grow up to this many entries; beyond it the parse
       ends with the stack-exhaustion error. */
    int max_depth;

    /* ---- Declarations ---- */
    void (*file_end)();                                  /* end of the source file */
    int (*proc_head)(struct tnode *name);                /* after the name: answers the parameters' flag */
    struct tnode *(*proc_params)(struct tnode *name, int nparams);  /* negative: last takes a list */
    struct tnode *(*proc)(struct tnode *head, struct tnode *initial, struct tnode *body, struct tnode *end);
    struct tnode *(*proc_error)(struct tnode *head);     /* a heading whose body did not parse */
    void (*proc_decl)(struct tnode *proc);               /* a procedure declaration is complete */
    int (*record_head)(struct tnode *name);              /* after the name: answers the fields' flag */
    struct tnode *(*record)(struct tnode *name, int nfields);
    void (*record_decl)(struct tnode *rec);              /* a record declaration is complete */
    void (*declare)(struct tnode *name, int flag);       /* a name of an identifier list */
    void (*link_name)(struct tnode *name);               /* identifier or string of a link declaration */
    void (*invocable_ident)(struct tnode *name);
    void (*invocable_string)(struct tnode *name, struct tnode *arity);  /* arity leaf or null */

    /* ---- Expressions (op: the operator's token leaf) ---- */
    struct tnode *(*empty)();
    struct tnode *(*seq_append)(struct tnode *ring, struct tnode *e, struct tnode *semi);
    struct tnode *(*seq_close)(struct tnode *ring, struct tnode *last);
    struct tnode *(*conj)(struct tnode *op, struct tnode *l, struct tnode *r);
    struct tnode *(*scan)(struct tnode *op, struct tnode *subject, struct tnode *body);
    struct tnode *(*binop)(struct tnode *op, struct tnode *l, struct tnode *r);
    struct tnode *(*augop)(struct tnode *op, struct tnode *l, struct tnode *r);
    /* l @ r: r is activated with the value of l (l is empty without it) */
    struct tnode *(*activate)(struct tnode *op, struct tnode *l, struct tnode *r);
    struct tnode *(*to)(struct tnode *op, struct tnode *from, struct tnode *upto);
    struct tnode *(*to_by)(struct tnode *op, struct tnode *from, struct tnode *upto, struct tnode *by);
    struct tnode *(*alt)(struct tnode *op, struct tnode *l, struct tnode *r);
    struct tnode *(*limit)(struct tnode *op, struct tnode *e, struct tnode *lim);
    struct tnode *(*apply)(struct tnode *op, struct tnode *callee, struct tnode *args);
    struct tnode *(*not_)(struct tnode *tok, struct tnode *e);
    struct tnode *(*repalt)(struct tnode *tok, struct tnode *e);
    struct tnode *(*unop)(struct tnode *op, struct tnode *e);
    struct tnode *(*ret)(struct tnode *tok, struct tnode *value);       /* return, fail */
    struct tnode *(*loop)(struct tnode *tok, struct tnode *ctl, struct tnode *body);
    struct tnode *(*if_)(struct tnode *tok, struct tnode *c, struct tnode *t, struct tnode *e);
    struct tnode *(*case_)(struct tnode *tok, struct tnode *ctl, struct tnode *clauses);
    struct tnode *(*clauses)(struct tnode *semi, struct tnode *l, struct tnode *r);
    struct tnode *(*clause)(struct tnode *colon, struct tnode *sel, struct tnode *e);
    struct tnode *(*default_clause)(struct tnode *colon, struct tnode *dflt, struct tnode *e);  /* dflt: its leaf */
    struct tnode *(*create)(struct tnode *tok, struct tnode *e);
    struct tnode *(*ident)(struct tnode *id);
    struct tnode *(*next)(struct tnode *tok);
    struct tnode *(*brk)(struct tnode *tok, struct tnode *e);
    struct tnode *(*paren)(struct tnode *lparen, struct tnode *list);   /* (e) or (e1, e2, ...) */
    struct tnode *(*list)(struct tnode *lbrack, struct tnode *elems);
    struct tnode *(*subscript)(struct tnode *e, struct tnode *lbrack, struct tnode *subs, struct tnode *rbrack);
    struct tnode *(*brace_invoke)(struct tnode *callee, struct tnode *lbrace, struct tnode *elems);  /* elems null: {} */
    struct tnode *(*invoke)(struct tnode *callee, struct tnode *lparen, struct tnode *args);
    struct tnode *(*field)(struct tnode *dot, struct tnode *e, struct tnode *name);
    struct tnode *(*keyword)(struct tnode *amp, struct tnode *name);    /* name: identifier or "fail" leaf */
    struct tnode *(*literal)(struct tnode *leaf);
    struct tnode *(*section)(struct tnode *op, struct tnode *e, struct tnode *i, struct tnode *j);
    struct tnode *(*elist)(struct tnode *comma, struct tnode *l, struct tnode *r);

    /* A syntax error: `msg` the parser's own text ("syntax error", or the
       stack-exhaustion text), `text` the message the state carries (null when
       none), in parser state `state` with lookahead token `lookahead`. */
    void (*syntax_error)(const char *msg, const char *text, int state, int lookahead);
};

/* The routines in use; the translator's own until a program installs others
   before it parses. */
extern const struct tree_builder *cur_builder;
extern const struct tree_builder translator_builder;

/* The syntax-error message of a parser state for a lookahead token (the
   state's own message when no pairing matches), or null. */
const char *state_message(int state, int lookahead);

#endif
