/*
 * The compiler's symbol tables: globals, the locals of each procedure,
 * records and their fields, literals and the names invocable as strings;
 * name resolution after parsing and the string-invocation table.
 */
#ifndef VEQENT_COMPILER_SYMBOLS_H
#define VEQENT_COMPILER_SYMBOLS_H

#include <cstdint>

#include "compiler/database.h"
#include "compiler/literals.h"

namespace qc {

struct tree_node;

enum : std::uint64_t {
    F_Global = 0x1, F_Proc = 0x4, F_Record = 0x8, F_Dynamic = 0x10, F_Static = 0x20, F_Builtin = 0x40,
    F_StrInv = 0x80, F_ImpError = 0x100, F_Argument = 0x200, F_IntLit = 0x400, F_RealLit = 0x800,
    F_StrLit = 0x1000, F_CsetLit = 0x2000, F_Field = 0x4000, F_SmplInv = 0x8000, F_ClassState = 0x10000,
};

constexpr int SymHashSize = 128;

struct global_sym {
    global_sym *next;
    const char *name;
    std::uint64_t flags;
    void *link;            /* proc_sym, record_sym or op_impl */
    std::int64_t index;
    int late;
};

struct local_sym {
    local_sym *next;
    const char *name;
    std::uint64_t flags;
    void *link;
    local_sym *next_decl;
    std::int64_t index;    /* frame slot, argument or static number, given when the C file is written */
    std::int64_t seen;     /* order of first mention in the procedure */
};

struct proc_sym {
    const char *name;
    char prefix[4];
    local_sym *buckets[SymHashSize];
    int nargs;
    local_sym *args;
    int ndynamic;
    local_sym *dynamics;
    int nstatic;
    local_sym *statics;
    tree_node *tree;
    int has_create;
    int tnd_loc;
    int result_flags;
    int reached;
    proc_sym *next;
};

struct field_name {
    const char *name;
    field_name *next;
};

struct record_sym {
    const char *name;
    char prefix[4];
    int nfields;
    field_name *fields;
    int record_num;
    record_sym *next;
};

struct field_rec {
    record_sym *rec;
    int index;
    int possible;              /* set by field_records, cleared as the entry is used */
    field_rec *next;
};

struct field_sym {
    field_sym *next;
    const char *name;
    field_rec *recs;
};

struct literal_sym {
    literal_sym *next;
    const char *text;
    long length;
    std::int64_t ivalue;
    cset_value cvalue;
    std::uint64_t kind;
    char prefix[4];
};

struct invocable_ent {
    tree_node *leaf;
    int arity;
    invocable_ent *next;
};

extern global_sym *global_list[SymHashSize];
extern field_sym *field_table[32];
extern literal_sym *literal_table[SymHashSize];
extern proc_sym *procedure_list;
extern record_sym *record_list;
extern record_sym *cur_record;
extern invocable_ent *invocable_list;
extern int max_arity;
extern int max_extra_args;
extern int record_counter;

void init_tables();
global_sym *glob_entry(const char *name, std::uint64_t flags);
global_sym *glob_lookup(const char *name);
void instl_p(const char *name, std::uint64_t flags, const tree_node *pos);
global_sym *declare_proc(const char *name);
global_sym *declare_record(const char *name, const tree_node *pos);
void install(const char *name, std::uint64_t flag, const tree_node *pos);
local_sym *loc_entry(const char *name, std::uint64_t flags);
int is_local(const char *name);
field_sym *field_lookup(const char *name);
literal_sym *install_literal(const char *text, std::uint64_t kind, long length);
global_sym *builtin_entry(const char *name);
void resolve_locals(proc_sym *p);
void invocable_all(const char *name, const tree_node *pos);
void add_invocable(tree_node *leaf, int arity);
void gen_op_tbl();
int n_extra_args(op_impl *op);

}  // namespace qc

#endif
