/*
 * The facts about types that code generation decides by: whether a value
 * may be a variable and of which kind, how it must be dereferenced, whether
 * it is always of a type, and whether a procedure is called at all.
 *
 * Every generator asks these questions here and nowhere else, so that type
 * inference, when it answers them, changes the code in one place.  Until
 * then each answer is the one that holds for a value of any type: any value
 * or variable, dereferenced the general way, never known to be of a type,
 * and every procedure reached.
 */
#ifndef VEQENT_COMPILER_TYPEFACTS_H
#define VEQENT_COMPILER_TYPEFACTS_H

#include "compiler/ctree.h"
#include "compiler/symbols.h"
#include "compiler/typevec.h"

namespace qc {

/* Bits of result_types: what a node's value can be. */
enum { RK_Value = 1, RK_Local = 2, RK_Param = 4, RK_OtherVar = 8, RK_Vars = 14 };

/* The kinds the node's result can be; *single receives the one named
   variable it always is, or null. */
int result_types(tree_node *node, local_sym **single);

/* How the node's result must be dereferenced: 1 value, 2 named variable or
   field, 4 list element, 8 anything else (the general dereference). */
int deref_kind(tree_node *node);

/* Types type_is can ask about. */
enum { TF_String = 1, TF_Integer = 2, TF_Coexpr = 3, TF_Record = 4 };

/* Whether the node's value is of the type: 1 always, 2 never,
   3 maybe. */
int type_is(int type_code, tree_node *node);

/* 0 when some operand of the invocation can have no type at all. */
int args_typed(tree_node *node);

/* For a field and the record operand's node: the number of distinct
   positions of the field among the records the operand can be (the last
   in *pos), and in *others whether it can be a record without the field.
   The entries that can be hit get their possible mark. */
int field_records(field_sym *f, tree_node *node, int *pos, int *others);

/* The facts of an operation's parameters, asked of the value type each
   receives (null: nothing is known, so every answer is "either").  Type
   codes are the data base's: a row of the types, or -4 C integer, -5 C
   double, -6 C string, -7 exact integer, -8 exact C integer, -9
   temporary string, -10 temporary cset. */

/* The dereferenced type of an argument node in its procedure, in a scratch
   slot of type inference (released with its marks); null when inference
   knows nothing. */
tv_slot *arg_value_type(tree_node *node);

/* Conversion to `target`: bit 1 it can succeed, bit 2 it can fail.  In
   *flags: 4 the value can already be of the exact type, 1 of a type that
   is converted, 2 null when a default exists (null_ok). */
int conv_outcome(tv_slot *t, long target, int null_ok, int *flags);

/* Whether a value of the type is of the type code: 1 always, 2 never,
   3 either, 0 when the type is empty. */
int type_is_code(tv_slot *t, long code);

/* Which forms of an arithmetic operation can apply to the two operands. */
void num_kind(tv_slot *a, tv_slot *b, int *ints, int *reals);

/* Whether the program can call the procedure. */
int proc_reached(proc_sym *p);

}  // namespace qc

#endif
