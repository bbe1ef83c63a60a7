/*
 * Type inference: which types and which kinds of variable each expression
 * of a compiled program can produce, and which procedures the program can
 * call.  The answers let code generation drop type checks, conversions and
 * dereferences that cannot be needed (typefacts.h asks them).
 *
 * The analysis is an abstract interpretation repeated over every reached
 * procedure until no type grows.  The locals of a procedure are followed
 * along the flow of control, success, failure and resumption alike, so an
 * assignment to a local replaces what it held (typrules.cpp tells how).
 * Globals and statics keep one type for the whole program: the union of
 * every value ever assigned to them and of their initial null (which a
 * global that main's first statements assign, before anything can read
 * it, never shows).  All the
 * values held inside structures (list elements, table keys, values and
 * defaults, set members, record fields) share one type, the heap; each
 * field of each declared record has besides a type of its own, which a
 * field reference of a record known to have it answers with, and so have
 * the elements of the lists of each allocation site (each node that makes
 * lists), the keys and the values (default among them) of the tables of
 * each site and the members of the sets of each site: whatever goes into
 * a structure goes into the heap as well, so that what reads structures
 * whole stays a superset.
 *
 * Bits of a type, first-class types first:
 *   string integer record proc(1 + one per procedure value) coexpr null
 *   cset real list table file pattern set other
 * (record: 1 + one per declared record; list: unknown site, the program's
 * arguments, one per allocation site; table and set: unknown site, one per
 * allocation site) then the variables: tvsubs and tvtbl (one per table
 * bit), tvmonitored, six keyword variables, a list element per list bit, a
 * table element per table bit, the
 * record fields (1 + one per field of each declared record), one bit per
 * global and static, one bit per local of the procedure being
 * interpreted.
 */
#ifndef VEQENT_COMPILER_TYPINFER_H
#define VEQENT_COMPILER_TYPINFER_H

#include <cstdint>
#include <vector>

#include "compiler/ctree.h"
#include "compiler/symbols.h"
#include "compiler/typevec.h"

namespace qc {

/* Type rows: those of the data base's type codes (0..21), then this
   analysis's own. */
enum {
    TR_String = 0, TR_Integer, TR_Record, TR_Proc, TR_Coexpr, TR_Tvsubs, TR_Tvtbl, TR_Tvmon, TR_Null, TR_Cset,
    TR_Real, TR_List, TR_Table, TR_File, TR_Pattern, TR_Set, TR_KwInt, TR_KwSubj, TR_KwPos, TR_KwEvent, TR_KwWin,
    TR_KwStr, TR_Other, TR_Elem, TR_TblElem, TR_Field, TR_Global, TR_Local, TR_Count
};

struct proc_info {
    proc_sym *proc;
    tv_slot *result;                    /* what its calls produce */
    std::vector<local_sym *> locals;    /* by local index: parameters first */
    /* Every type each local holds anywhere in the procedure; a node whose
       value names a local gets a copy of its procedure's record with the
       types the local has there instead (its ti[2]). */
    std::vector<tv_slot *> local_types;
    std::vector<tv_slot *> entry_types; /* the parameters, from every call */
    int reached;
};

struct infer_state {
    int on;                 /* the facts come from the analysis */
    int first_class;        /* F: bits of the first-class types */
    int total;              /* all bits */
    tv_run runs[TR_Count];
    tv_slot *universal;
    tv_slot *any_value;     /* every first-class type */
    tv_slot *heap;          /* every value held inside a structure */
    /* By field bit: [0] the field of a record no declaration names (the
       heap), then the fields of each record, by record number. */
    std::vector<tv_slot *> field_types;
    /* By list bit: what the elements of the lists made there hold.  [0]
       (lists made where no site is known) is the heap, [1] the list of
       the program's arguments, then one per allocation site. */
    std::vector<tv_slot *> list_elems;
    /* By table bit: its keys, its values and default; by set bit: its
       members.  [0] (no known site) is the heap. */
    std::vector<tv_slot *> tbl_keys, tbl_vals, set_members;
    std::vector<int> field_base;                /* by record number */
    std::vector<record_sym *> records;          /* by record number */
    tv_slot *kw_value[6];   /* the values of the keyword variables */
    std::vector<tv_slot *> global_types;        /* by global index */
    std::vector<global_sym *> proc_bit_global;  /* proc bit - first proc bit - 1 */
    std::vector<proc_info> procs;               /* in procedure-list order */
    std::uint64_t passes;
    std::uint64_t pass_changes;
    proc_info *cur;         /* the procedure being interpreted */
};

extern infer_state TI;

/* The counted word changes after which inference gives up and the program
   is compiled as with -nt (a parameter, so that a test can reach it). */
extern std::uint64_t infer_cutoff;

/* The whole analysis; answers nothing, its results stay in TI. */
void infer_types();

/* Bits and lookups. */
int bit_of_row(int row);
/* The variable bit of a name (-1: none); a local's is its index's in the
   procedure being interpreted. */
int var_bit(const local_sym *l);
int proc_bit(const global_sym *g);
/* The bit of a record's values (bit 0 of the row for none), of one of its
   fields, and the type a field bit holds. */
int record_bit(const record_sym *r);
int field_bit(const record_sym *r, int index);
tv_slot *field_store(int bit);
/* The list bit of the lists a node makes (bit 0 of the row when the node
   is no allocation site), the element variable bit of a list bit, and the
   type an element variable bit holds. */
int list_site_bit(const tree_node *node);
int elem_bit_of(int list_bit);
tv_slot *elem_store(int elem_bit);
/* The table or set bit (row TR_Table or TR_Set) of what a node makes, bit
   0 of the row when it is no site of that row; the store of a bit of a row
   whose bits index the stores (a table, table element or trapped table
   element bit for tbl_keys and tbl_vals, a set bit for set_members). */
int site_bit(int row, const tree_node *node);
tv_slot *site_store(const std::vector<tv_slot *> &stores, int row, int bit);
proc_info *info_of(const proc_sym *p);
tv_slot *node_type(tree_node *n);
tv_slot *scratch();
size_t scratch_mark();
void scratch_release(size_t mark);

/* Merges: counted unions into the analysis's persistent types. */
void add_type(tv_slot *to, tv_slot *from);
void add_first_class(tv_slot *to, tv_slot *from);
void add_bit(tv_slot *to, int bit);
void add_row(tv_slot *to, int row);
/* The value types of every variable in t, added to `to`. */
void add_deref(tv_slot *to, tv_slot *t);
/* Each variable in `vars` may now hold the values of `vals`. */
void assign_to(tv_slot *vars, tv_slot *vals);

/* Whether the cut-off is reached (then every interpretation returns). */
bool infer_cut_off();

/* The transfer rules (typrules.cpp). */
void infer_node(tree_node *n);
void reach_proc(proc_info *pi);
/* The stores of one run of the analysis, for procedures of at most
   most_locals locals. */
void flow_reset(size_t most_locals);
/* One pass over a procedure's initial clause and body. */
void infer_body(proc_info *pi);
/* After the fixed point: each node that names locals answers for their
   types where it is. */
void flow_finish();
/* Each name of a local and the types it has where it is read. */
void local_reads(std::vector<std::pair<tree_node *, tv_slot *>> *out);

/* An operation's abstract clause over its arguments' types (typclause.cpp). */
void invoke_clause(op_impl *op, tree_node *node, const std::vector<tv_slot *> &args, tv_slot *result);
bool clause_is_catch_all(const op_impl *op);

}  // namespace qc

#endif
