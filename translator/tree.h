/*
 * The syntax tree.  The parser builds one tree per procedure from the leaves
 * the lexer makes; the code generator walks it once, writing ucode and freeing
 * each node as it goes.  Records and global declarations build no tree.
 *
 * Every node has a kind, a source position and up to four operand slots; the
 * kind says what each slot holds (a node, an int, or a string, a string being
 * followed by its length in the next slot because literals may hold NULs).
 * A slot beyond a kind's operands holds nothing and must never be read.
 *
 * Every node made here is also on one list of live nodes, so that the trees
 * nobody walks (a procedure with errors, values the parser drops during
 * error recovery) are still freed when the file is done: nothing else owns
 * them.
 */
#ifndef VEQENT_TRANSLATOR_TREE_H
#define VEQENT_TRANSLATOR_TREE_H

/* Node kinds; the numbers are fixed (0, 13 and 36 are unused). */
enum {
    NK_ACTIVATE = 1,   /* op ("@" or "@:="), co-expression, transmitted value */
    NK_ALT = 2,        /* left, right */
    NK_AUGOP = 3,      /* op (augmented-assignment token), left, right */
    NK_REPALT = 4,     /* operand of prefix "|", "||" or "|||" */
    NK_BINOP = 5,      /* op, left, right */
    NK_BREAK = 6,      /* expression (maybe NK_EMPTY) */
    NK_CASE = 7,       /* control expression, clause list */
    NK_CLAUSE = 8,     /* selector or "default" leaf, expression */
    NK_CLAUSES = 9,    /* earlier clauses, last clause */
    NK_CONJ = 10,      /* op ("&" or "&:="), left, right */
    NK_CREATE = 11,    /* expression */
    NK_CSET = 12,      /* string (then: constant number), length */
    NK_ELIST = 14,     /* earlier elements, last element (left-nested) */
    NK_EMPTY = 15,     /* no operands, no position */
    NK_FIELD = 16,     /* expression, identifier leaf of the field name */
    NK_ID = 17,        /* name (then: local or global number) */
    NK_IF = 18,        /* control, then-part, else-part (maybe NK_EMPTY) */
    NK_INT = 19,       /* literal text (then: constant number) */
    NK_INVOKE = 20,    /* callee (maybe NK_EMPTY), argument list */
    NK_KEY = 21,       /* keyword name */
    NK_LIMIT = 22,     /* expression, limit */
    NK_LIST = 23,      /* element list */
    NK_LOOP = 24,      /* reserved-word leaf, control (or body), do-body */
    NK_NOT = 25,       /* expression */
    NK_NEXT = 26,      /* no operands */
    NK_OP = 27,        /* token number */
    NK_PROC = 28,      /* name leaf, initial, body, "end" leaf */
    NK_REAL = 29,      /* literal text (then: constant number) */
    NK_RES = 30,       /* token number of a reserved word */
    NK_RETURN = 31,    /* "return" or "fail" leaf, expression */
    NK_SCAN = 32,      /* op ("?" or "?:="), subject, expression */
    NK_SECT = 33,      /* op (":", "+:" or "-:"), string, first bound, second bound */
    NK_SEQ = 34,       /* first, rest (right-nested) */
    NK_STR = 35,       /* string (then: constant number), length */
    NK_TO = 37,        /* from, to */
    NK_TOBY = 38,      /* from, to, by */
    NK_UNOP = 39,      /* op, operand */
    NK_APPLY = 40,     /* callee, list expression (e1 ! e2) */
};

struct tnode;

/* One operand slot. */
union tfield {
    struct tnode *n;
    long i;
    const char *s;
};

/*
 * `tnode`: kind, position (interned file name, line, column) and the operand
 * slots.  The lexer's token location `tok_loc` is a node of this shape too,
 * so leaves copy their position from it; it is not on the list of live nodes
 * and must never be passed to treefree.
 */
struct tnode {
    int kind;
    const char *file;
    int line;
    int col;
    union tfield fld[4];
};

/* Operand access, by slot. */
#define Tree0(t) ((t)->fld[0].n)
#define Tree1(t) ((t)->fld[1].n)
#define Tree2(t) ((t)->fld[2].n)
#define Tree3(t) ((t)->fld[3].n)
#define Val0(t)  ((t)->fld[0].i)
#define Val1(t)  ((t)->fld[1].i)
#define Val2(t)  ((t)->fld[2].i)
#define Val3(t)  ((t)->fld[3].i)
#define Str0(t)  ((t)->fld[0].s)
#define Str1(t)  ((t)->fld[1].s)

/* Constructors: tree1 has no position; tree2..tree6 copy the position of
   `pos` and take zero to four operands. */
struct tnode *tree1(int kind);
struct tnode *tree2(int kind, struct tnode *pos);
struct tnode *tree3(int kind, struct tnode *pos, struct tnode *a);
struct tnode *tree4(int kind, struct tnode *pos, struct tnode *a, struct tnode *b);
struct tnode *tree5(int kind, struct tnode *pos, struct tnode *a, struct tnode *b, struct tnode *c);
struct tnode *tree6(int kind, struct tnode *pos, struct tnode *a, struct tnode *b, struct tnode *c,
                    struct tnode *d);

/* Leaves, positioned at the given record (the lexer passes `tok_loc`). */
struct tnode *int_leaf(int kind, struct tnode *pos, long value);
struct tnode *c_str_leaf(int kind, struct tnode *pos, const char *s);
struct tnode *i_str_leaf(int kind, struct tnode *pos, const char *s, long len);

/* e[s1, ..., sn] as ((e[s1])[s2])...[sn]; the closing-bracket leaf is unused. */
struct tnode *buildarray(struct tnode *e, struct tnode *lbrack, struct tnode *subs, struct tnode *rbrack);

/* Frees one node (not its operands). */
void treefree(struct tnode *t);

/* Frees every node still alive: called when a source file is done, after
   which no tree of it may be used. */
void treefree_all();

/* Number of live nodes (for tests of the code generator's freeing). */
long tree_live_count();

#endif
