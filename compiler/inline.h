/*
 * In-line expansion of the run-time library's operations: the analysis
 * that decides whether an operation's data base body is expanded at an
 * invocation (inlanal.cpp) and the expansion itself (inline.cpp), which
 * share the parameter records and the compile-time decisions.
 */
#ifndef VEQENT_COMPILER_INLINE_H
#define VEQENT_COMPILER_INLINE_H

#include <vector>

#include "compiler/codegen.h"
#include "compiler/database.h"
#include "compiler/typevec.h"

namespace qc {

/* What the body does with one parameter, and where it reaches it now. */
struct parm_rec {
    int uses;
    int var_uses;
    int result_uses;
    int in_place;
    int mode;              /* 1 as is, 2 dereferenced in place, 3 dereferenced copy, 4 copy */
    int itmp, dtmp;        /* C integer and double temporaries, -1 while none */
    int deref_how;
    value_place *place;    /* null: lost track of it */
    value_place *desc;     /* the descriptor it was bound to, whatever the body converts it to */
};

/* Body node kinds of the data base. */
enum {
    DB_If1 = 1, DB_If2, DB_Tcase1, DB_Tcase2, DB_Lcase, DB_Runerr1, DB_Runerr2, DB_Lst, DB_Const, DB_Not, DB_And,
    DB_Cnv1, DB_Cnv2, DB_Def1, DB_Def2, DB_Is, DB_Sym, DB_SymSub, DB_Block, DB_Call, DB_Abstr, DB_Acase = 30
};
/* Code item kinds. */
enum {
    CI_R = 1, CI_M, CI_T, CI_SBuf, CI_CBuf, CI_Ret, CI_Susp, CI_Fail, CI_Goto, CI_CGoto, CI_Lbl, CI_BOpen, CI_BClose,
    CI_Text, CI_EFail
};
/* Pseudo type codes. */
enum { TC_CInt = -4, TC_CDbl = -5, TC_CStr = -6, TC_EInt = -7, TC_ECInt = -8, TC_TStr = -9, TC_TCset = -10,
       TC_Desc = -11, TC_NV = -12, TC_SV = -13, TC_RN = -14 };

/* The analysis state: the call site's types, records and counts. */
struct inl_state {
    op_impl *op;
    std::vector<parm_rec> *recs;
    std::vector<tv_slot *> types;      /* per parameter position; null unknown */
    int complexity;
    int n_ret, n_susp;
    int store;
    int selector;
    int building;                      /* the expansion is running: decisions build code */
};
extern inl_state IA;

[[noreturn]] void db_unknown();

/* The selection of a type case's arms: the body to run, and when one
   run-time test remains, the type it tests and the body run otherwise
   (none: nothing).  A count above 2 leaves the operation to the call. */
struct tcase_sel {
    int count;
    long test_type;        /* -1: no test */
    const db_node *body;
    const db_node *other;
};

/* Analysis (inlanal.cpp). */
void tcase_select(const db_node *b, tcase_sel *s);
int may_inline(op_impl *op, tree_node *parent, tree_node *node, int *how, std::vector<parm_rec> *recs,
               const std::vector<tv_slot *> &types, int selector);
int body_analysis(const db_node *b);
int cond_code(const db_node *c, code_node **code);
int cond_outcome(const db_node *c);
int conv_decision(long type, const db_node *sym, const db_node *dflt, const db_node *dest, code_node **code);
void arith_decision(const db_node *s1, const db_node *s2, int *ints, int *reals, int *fail1, code_node **code1,
                    int *fail2, code_node **code2);
void count_item_uses(const db_node *items);
void count_ret_uses(const db_node *item);
tv_slot *param_type(const db_node *sym);
parm_rec *param_rec(const db_node *sym);

/* Expansion (inline.cpp). */
void in_line(const db_node *body, value_place *result, code_node **success, code_node **end_susp, cont_fn *succ_cont,
             op_impl *op, std::vector<parm_rec> *recs, const std::vector<tv_slot *> &types, tree_node *node,
             int selector);
int inline_body(const db_node *b);
/* The C expressions of conversions and type tests. */
code_node *conv_call_code(long type, parm_rec *r, const db_node *dflt, const db_node *dest);
code_node *conv_static_code(long type, parm_rec *r, const db_node *dflt, const db_node *dest);
code_node *deref_assign_code(long type, parm_rec *r, const db_node *dest);
code_node *type_test_code(long type, parm_rec *r);
/* A place seen through another access modifier. */
value_place *view_of(value_place *p, int mod);

}  // namespace qc

#endif
