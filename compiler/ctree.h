/*
 * The compiler's syntax tree: one tree per procedure, whose operator,
 * keyword and special-form nodes already hold the run-time data base record
 * they invoke, so that no later stage looks an operation up again.
 */
#ifndef VEQENT_COMPILER_CTREE_H
#define VEQENT_COMPILER_CTREE_H

#include <cstdint>

#include "compiler/database.h"

struct tree_builder;
struct tnode;

namespace qc {

/* Node types; the numbers are fixed. */
enum {
    N_Activat = 1, N_Alt, N_Apply, N_Augop, N_Bar, N_Break, N_Case, N_Ccls, N_Clist, N_Create, N_Cset, N_Elist,
    N_Empty, N_Field, N_Id, N_If, N_Int, N_Invok, N_InvOp, N_InvProc, N_InvRec, N_Limit, N_Loop, N_Next, N_Not,
    N_Op, N_Proc, N_Real, N_Res, N_Ret, N_Scan, N_Sect, N_Slist, N_Str, N_SmplAsgn, N_SmplAug,
};
constexpr int N_Count = 36;
extern const char *const node_names[N_Count + 1];   /* [0] "invalid node type" */

union tree_slot {
    struct tree_node *n;
    std::int64_t i;
    const char *s;
    void *p;
};

struct tree_node {
    int type;
    const char *file;
    int line;
    int column;
    int nslots;
    /* Type inference, lifetime analysis and intermediate code fill these. */
    int ti_word;
    void *ti[4];
    tree_node *lt_successor;
    int lt_later;
    tree_node *lt_frame;
    int lt_visit;
    void *release;
    tree_slot slots[1];     /* nslots of them, and one more */
};

tree_node *node_alloc(int n);
tree_node *tree1(int type);
tree_node *tree2(int type, const tree_node *pos);
tree_node *tree3(int type, const tree_node *pos, tree_node *a);
tree_node *tree4(int type, const tree_node *pos, tree_node *a, tree_node *b);
tree_node *tree5(int type, const tree_node *pos, tree_node *a, tree_node *b, tree_node *c);
tree_node *tree6(int type, const tree_node *pos, tree_node *a, tree_node *b, tree_node *c, tree_node *d);
tree_node *int_leaf(int type, const tree_node *pos, std::int64_t v);
tree_node *c_str_leaf(int type, const tree_node *pos, const char *s);
tree_node *i_str_leaf(int type, const tree_node *pos, const char *s, std::int64_t v);

tree_node *keyword_node(const tree_node *pos, const char *name);
tree_node *binop_node(tree_node *op, tree_node *l, tree_node *r);
tree_node *unop_node(tree_node *op, tree_node *e);
tree_node *invoke_node(const tree_node *pos, tree_node *callee, tree_node *args);
tree_node *main_call_node(struct proc_sym *p);

/* The grammar's actions for the compiler (translator/parsebuild.h). */
extern const struct ::tree_builder compiler_builder;

/* Reports a counted error at a node ("File %s; Line %d # "). */
void node_error(const tree_node *pos, const char *msg, const char *name);

}  // namespace qc

#endif
