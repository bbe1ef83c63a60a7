/*
 * The run-time data bases: what the compiler knows of every builtin
 * function, operator and keyword of the compiled-code run-time library, read
 * from the text files that describe them, and the operation record of each.
 */
#ifndef VEQENT_COMPILER_DATABASE_H
#define VEQENT_COMPILER_DATABASE_H

#include <vector>

namespace qc {

/* A node of an operation's body, of a type expression or of a code list;
   `kind` numbers are those of the format, one space for bodies and type
   expressions and one for code items. */
struct db_node {
    int kind;
    std::vector<long> nums;            /* numbers, type codes, flags */
    std::vector<const char *> strs;    /* interned texts */
    std::vector<db_node *> kids;       /* bodies, type expressions, code lists (null: none) */
    db_node *next;                     /* code lists: the next item */
};

struct tended_decl {
    int kind;                          /* 1 desc, 2 str, 3 blkptr */
    db_node *init;
    const char *block_name;
};

struct var_decl {
    const char *name;
    db_node *init;
};

struct op_impl {
    op_impl *next;
    char kind;                         /* 'F', 'O' or 'K' */
    char prefix[2];
    const char *name;
    const char *op;                    /* operators: the symbol */
    int nparams;
    std::vector<int> param_flags;      /* 0x10 u, 0x20 d, 0x40 v */
    int min_result, max_result;        /* -1 none; max -2 unbounded */
    int resumable;
    int return_flags;                  /* 1 r, 2 f, 4 s, 8 e, 16 t */
    int result_used;
    const char *description;
    std::vector<tended_decl> tended;
    std::vector<var_decl> vars;
    db_node *body;                     /* null: not installed */
    int status;                        /* 1 prototype written, 2 table entry written */
};

constexpr int DbHashSize = 128;
extern op_impl *db_functions[DbHashSize];
extern op_impl *db_operators[DbHashSize];
extern op_impl *db_keywords[DbHashSize];
/* 0 "..." of two operands, 1 "..." of others, 2 "[:]", 3 "[]", 4 "[...]" */
extern op_impl *special_ops[5];

/* The operator table's rows that a binary or unary operator may take, and
   the records the data bases gave them, by row of the lexer's optab. */
constexpr int ArUnary = 1, ArBinary = 2;
int optab_arity(int row);
extern op_impl *optab_unary[];
extern op_impl *optab_binary[];
int optab_rows();

/* The row of a token number (the first of alternative spellings). */
int optab_row_of_token(int token);

/* Bucket of an interned name: from its bytes, so that every table's order
   and so every file written depend on the input alone. */
unsigned name_hash(const char *name);

void db_clear_tables();
int load_database(const char *name);
op_impl *db_lookup(const char *name, op_impl **table);

/* builtin_types of a data base's type numbers (-1: unmapped); names. */
extern const char *const builtin_type_names[22];
extern int db_type_map[22];

/* Three characters and an end mark, handed out from "000" to "zz9". */
struct prefix_counter_t { char c[4]; };
extern prefix_counter_t prefix_counter;
void unique_prefix(char *dest, prefix_counter_t *counter);

/* The C prototype of an operation, into the header once. */
void builtin_proto(op_impl *op);

}  // namespace qc

#endif
