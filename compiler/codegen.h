/*
 * The intermediate code of compiled procedures: code lists of code nodes,
 * value places, labels and signals, continuation functions and the
 * temporaries of a frame, with the generation context they are built in.
 *
 * Goal-directed evaluation becomes continuation-passing C: the code after
 * a generator goes into a parameterless C function that the generator
 * calls once per value, and that answers a signal (resume, or the number
 * of a label to unwind to).  Every generator file (calls, control,
 * assignment and scanning), the control-flow pass and the printer work on
 * the structures declared here.
 */
#ifndef VEQENT_COMPILER_CODEGEN_H
#define VEQENT_COMPILER_CODEGEN_H

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/ctree.h"
#include "compiler/symbols.h"

namespace qc {

/* A new object of the intermediate code, which lives until the compiler
   ends: one list per type owns them all, so that they go at exit instead
   of being lost when a procedure's code is done with. */
template <class T> T *kept_new()
{
    static std::vector<std::unique_ptr<T>> owned;
    owned.push_back(std::make_unique<T>());
    return owned.back().get();
}

/* Code node kinds; 7, 8 and 9 are the three signal markers. */
enum {
    C_Head = 0, C_NamedVar = 1, C_Call = 2, C_RetSig = 3, C_Goto = 4, C_Label = 5, C_Lit = 6,
    C_Resume = 7, C_Continue = 8, C_FallThru = 9,
    C_PFail = 10, C_PRet = 11, C_PSusp = 12, C_Break = 13, C_LBrack = 14, C_RBrack = 15, C_Create = 16,
    C_If = 17, C_SrcLoc = 18, C_CdAry = 19,
};

/* C-text operand kinds. */
enum { A_Str = 0, A_ValLoc = 1, A_Intgr = 2, A_ProcCont = 3, A_SBuf = 4, A_CBuf = 5, A_Ary = 6, A_End = 7 };

/* Value place kinds and access modifiers. */
enum { V_NamedVar = 1, V_Temp = 2, V_ITemp = 3, V_DTemp = 4, V_PRslt = 5, V_Const = 6, V_CVar = 7, V_Ignore = 8, V_IntLit = 9 };
enum { M_None = 0, M_CharPtr = 1, M_BlkPtr = 2, M_CInt = 3, M_Addr = 4 };

struct code_node;
struct cont_fn;

struct value_place {
    int kind;
    int mod;
    const char *blk_name;
    std::int64_t index;        /* temporaries and constants */
    local_sym *var;            /* named variables */
    const char *cvar;          /* named C variables */
};

struct c_operand {
    int kind;
    const char *str;
    value_place *place;
    std::int64_t n;
    code_node *ary;
};

struct lbl_ref {
    code_node *target;         /* a label or a signal marker */
    int count;
    lbl_ref *next;
};

struct sig_case {
    code_node *sig;            /* a label or a signal marker */
    code_node *action;
    int shared;                /* the printer's grouping link */
    sig_case *next;
};

struct code_node {
    int kind;
    code_node *next;
    code_node *prev;

    /* C_NamedVar, C_Lit, C_Create: the result place. */
    value_place *rslt;
    value_place *var;          /* C_NamedVar */
    literal_sym *lit;          /* C_Lit */

    /* C_Call */
    const char *fname;         /* null: a call of a continuation function */
    cont_fn *cont;             /* C_Call, C_Create */
    int flags;                 /* C_Call: 1 pass a null continuation, 2 callee may move pfp */
    code_node *args;           /* C_Call: a C-text node or null; C_If: the condition */
    code_node *fail_target;    /* C_Call */
    sig_case *cases;
    code_node *next_call;      /* the call (or create) list of a function */

    /* C_RetSig */
    lbl_ref *ref;
    /* C_Goto */
    code_node *label;
    /* C_Label */
    cont_fn *fn;
    int lab_num;
    const char *comment;
    int refs;
    int lab_flags;             /* 1 signal function written, 2 bound label */

    /* C_Create */
    int ntemps, nitemps;
    /* C_If */
    code_node *action;
    /* C_SrcLoc */
    const char *file;
    int line;
    /* C_CdAry */
    std::vector<c_operand> ops;
};

struct cont_fn {
    char prefix[4];
    char frame_prefix[4];
    int flags;                 /* 1 signal function, 2 contains a suspension, 4 visited, 8 co-expression body */
    code_node head;
    code_node *cursor;
    code_node *calls;
    code_node *creates;
    lbl_ref *lbl_refs;
    int ref_cnt;
    cont_fn *next;
};

/* Temporaries: one status array and high-water mark per kind. */
enum { TmpDesc = 1, TmpInt = 2, TmpDbl = 3, TmpSbuf = 4, TmpCbuf = 5 };
struct tmp_state {
    std::vector<int> status[6];
    int high[6];
};

struct scan_rec {
    value_place *subj, *pos, *inner_subj, *inner_pos;
    scan_rec *next;
};

struct loop_rec {
    code_node *next_lbl;
    code_node *end_lbl;
    code_node *fail_target;
    scan_rec *scan;
    value_place *rslt;
    cont_fn *brk_cont;
    loop_rec *prev;
};

/* The generation context of the procedure being compiled. */
struct gen_context {
    proc_sym *proc;
    cont_fn *cur_fn;
    code_node *on_failure;
    char frame_prefix[4];
    code_node *p_fail, *p_ret, *bound;
    loop_rec *loops;
    scan_rec base_scan;
    scan_rec *scan;
    int create_depth;
    const char *last_file;
    int last_line;
    int rec_inst;
    cont_fn *fn_list;
    tmp_state tmps;
};
extern gen_context gc_;

extern code_node resume_marker, continue_marker, fallthru_marker;
extern value_place trashcan_place, proc_rslt_place;
extern code_node loop_placeholder;

/* ---- Code lists (code.cpp) ------------------------------------------------ */

code_node *new_node(int kind);
cont_fn *new_cont_fn();
code_node *add_code(code_node *n);
code_node *label_node(const char *comment, int flags);
code_node *cont_ref(code_node *target, cont_fn *f);
code_node *label_ref(code_node *label);
void call_cont_node(cont_fn *f);
code_node *add_call(const char *name, int ret_flags, cont_fn *succ, int pass_null, code_node *args,
                    code_node *on_continue);
/* Places a label at the cursor and steps back before it. */
void place_ahead(code_node *label);
/* Continues generating in f after node n. */
void set_cursor(cont_fn *f, code_node *n);

/* C text: a node of operands; a run of them appended to the current function. */
struct text_op {
    int kind;
    const char *str;
    value_place *place;
    std::int64_t n;
    code_node *ary;
};
text_op ts(const char *s);
text_op tp(value_place *p);
text_op ti(std::int64_t n);
text_op tn(code_node *ary);
text_op tcont();   /* the procedure's success continuation */
code_node *c_text(std::initializer_list<text_op> ops);
void emit_text(std::initializer_list<text_op> ops);
void emit_cond(code_node *cond, code_node *action);
void emit_fail_transfer();

value_place *temp_place(int kind, std::int64_t n);
value_place *var_place(local_sym *l);
value_place *const_place(std::int64_t v);
value_place *result_loc(value_place *wanted, tree_node *lifetime);
struct tmp_request {
    int status;
    tree_node *lifetime;
};
int alc_desc_tmp(int n, const tmp_request *req);
int alc_itmp(tree_node *lifetime);
int alc_dtmp(tree_node *lifetime);
int alc_sbuf(int n, tree_node *lifetime);
int alc_cbuf(int n, tree_node *lifetime);
value_place *new_desc_tmp(int status, tree_node *lifetime);
value_place *desc_tmp_or_trash(tree_node *lifetime);

value_place *gen_node(tree_node *parent, tree_node *node, value_place *wanted);
void emit_location(tree_node *node);
[[noreturn]] void unknown_node(int type);
void gen_proc_code(proc_sym *p);
/* Frees the temporaries whose lifetime ends with the node. */
void release_after(tree_node *node);

/* The visit number of a node, for comparing lifetimes (0: no node). */
inline int visit_of(tree_node *n) { return n != nullptr ? n->lt_visit : 0; }
/* Of two lifetime nodes, the one that lives longer (the first on a tie). */
tree_node *longer_lived(tree_node *a, tree_node *b);

/* ---- Generators ------------------------------------------------------------ */

/* Calls (gencall.cpp). */
void gen_call(const char *name, int ret_flags, value_place *args, int n, value_place *result, int is_proc);
value_place *gen_arg_block(tree_node *node, int first, int count);
/* The dereferencing form for a value of the kinds `kind` (deref_kind):
   "DerefAny(&", "DerefElem(&" or "DerefPlain(&". */
const char *deref_form(int kind);
void emit_deref(value_place *from, value_place *to, int kind);
value_place *gen_invop(tree_node *parent, tree_node *node, value_place *wanted);
value_place *gen_invproc(tree_node *node, value_place *wanted);
value_place *gen_invrec(tree_node *node, value_place *wanted);
value_place *gen_invok(tree_node *node, value_place *wanted);
value_place *gen_apply(tree_node *node, value_place *wanted);
const char *op_c_name(op_impl *op);

/* Control structures (genctrl.cpp). */
void gen_bounded(tree_node *expr, value_place *wanted, int set_fail);
value_place *gen_ret_value(tree_node *node, tree_node *expr, value_place *result);
void emit_ret_deref(value_place *p, value_place *r, int kinds);
value_place *gen_alt(tree_node *node, value_place *wanted);
value_place *gen_bar(tree_node *node, value_place *wanted);
value_place *gen_not(tree_node *node, value_place *wanted);
value_place *gen_if(tree_node *node, value_place *wanted);
value_place *gen_case(tree_node *node, value_place *wanted);
value_place *gen_loop(tree_node *node, value_place *wanted);
value_place *gen_break(tree_node *node);
value_place *gen_next(tree_node *node);
value_place *gen_ret(tree_node *node);
value_place *gen_slist(tree_node *node, value_place *wanted);
void scan_save(scan_rec *r);
void scan_restore(scan_rec *r);
void scan_save_pair(value_place *s, value_place *p);
void scan_restore_pair(value_place *s, value_place *p);

/* Assignment, scanning and limitation (genasgn.cpp). */
value_place *gen_smpl_asgn(tree_node *node, value_place *wanted);
value_place *gen_smpl_aug(tree_node *node, value_place *wanted);
value_place *gen_augop(tree_node *node, value_place *wanted);
value_place *gen_sect(tree_node *node, value_place *wanted);
value_place *gen_scan(tree_node *node, value_place *wanted);
value_place *gen_limit(tree_node *node, value_place *wanted);
value_place *gen_unsupported(tree_node *node, const char *what);

/* Co-expressions (gencoexpr.cpp). */
value_place *gen_create(tree_node *node, value_place *wanted);
value_place *gen_activat(tree_node *node, value_place *wanted);

/* Field references and method calls (genfield.cpp). */
value_place *gen_field(tree_node *parent, tree_node *node, value_place *wanted);
int field_may_be_method(tree_node *callee);
value_place *gen_method_invok(tree_node *node, value_place *wanted);
value_place *gen_method_apply(tree_node *node, value_place *wanted);

/* Procedure analysis (procanal.cpp) and lifetimes (lifetime.cpp). */
void analyze_procs();
void mark_lifetimes(tree_node *node, tree_node *cont, tree_node **resumer, int *gen);

/* The control-flow pass (cflow.cpp). */
void opt_control_flow(cont_fn *main_fn);

/* Printing (cprint.cpp) and procedure output (cproc.cpp). */
enum { PrtProc = 0, PrtCont = 1 };
void emit_code(code_node *first, int context);
void out_proc(cont_fn *main_fn, int reached);
void out_frame(const char *prefix, const char *name, int ntend, int ni, int nd, int nsbuf, int ncbuf);
void out_sig_funcs(cont_fn *f);
extern int label_counter;

/* Writing the program (cfiles.cpp). */
void gen_program();
global_sym *global_of(proc_sym *p);
int first_param_slot();
int proc_is_smplinv(proc_sym *p);
int proc_has_initial(proc_sym *p);

/* ---- Tree access ----------------------------------------------------------- */

inline tree_node *kid(tree_node *n, int i) { return n->slots[i].n; }
inline int n_of(tree_node *n) { return static_cast<int>(n->slots[0].i); }

}  // namespace qc

#endif
