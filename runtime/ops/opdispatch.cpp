/*
 * The operator tables: the routine of each operator opcode, the operators'
 * procedure blocks (for string invocation and tracebacks).
 *
 * The interpreter calls an operator through `operator_table` by opcode and
 * computes the frequent integer and real cases itself (interp.cpp, with the
 * helpers of opdispatch.h); the routines here see only what the fast paths
 * leave them.
 */
#include "common/opcodes.h"
#include "runtime/builtin_decls.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/builtin.h"

/* The rows of operators.def must stand at their opcode numbers. */
namespace {
constexpr int operator_opcodes[] = {
#define OPERATOR(Id, stem, symbol, nargs, underef) Op_##Id,
#include "runtime/ops/operators.def"
};
constexpr bool rows_in_opcode_order()
{
    for (int i = 0; i < int(sizeof(operator_opcodes) / sizeof(int)); i++)
        if (operator_opcodes[i] != i + 1)
            return false;
    return sizeof(operator_opcodes) / sizeof(int) == 47;
}
static_assert(rows_in_opcode_order(), "operators.def must list opcodes 1 to 47 in order");
}  // namespace

#define OpBlock(sym, n, underef, fn)                                           \
    {T_Proc, word(ProcSize(0)), {as_entry(fn)}, n, -1, (underef) ? -1 : 0, 0,  \
     {sizeof(sym) - 1, {.sptr = const_cast<char *>(sym)}}, {}}

/* `op_tbl`: the blocks string invocation finds, with the undereferenced
   mark where the operator takes variables. */
static struct b_proc op_blocks[47] = {
#define OPERATOR(Id, stem, symbol, nargs, underef) OpBlock(symbol, nargs, underef, &operator_##stem),
#include "runtime/ops/operators.def"
};
struct b_proc *op_tbl = op_blocks;
int OpTblSz = 47;

/* The same blocks without the mark, and the interpreter's own operations,
   for the traceback's picture of the offending expression. */
static struct b_proc op_trace_blocks[47] = {
#define OPERATOR(Id, stem, symbol, nargs, underef) OpBlock(symbol, nargs, 0, &operator_##stem),
#include "runtime/ops/operators.def"
};
static struct b_proc bscan_block = OpBlock("?", 2, 0, &operator_bscan);
static struct b_proc escan_block = OpBlock("escan", 1, 0, &operator_escan);
static struct b_proc field_block = OpBlock(".", 2, 0, &operator_field);
static struct b_proc limit_block = OpBlock("\\", 2, 0, &operator_limit);
struct b_proc llist_block = OpBlock("[...]", -1, 0, &operator_llist);

struct b_proc *operator_block_table[OpBlockTableSize];

/* Entries without an operation end the program: the interpreter never
   reaches them unless the code is damaged. */
static int err_entry(dptr)
{
    return err();
}

oper_fn operator_table[OpTableSize];

namespace {
/* The tables that hold pointers into other tables are filled before main
   runs; constant initialisers cannot take the addresses across arrays in
   one expression as readably. */
struct OperatorTablesInit {
    OperatorTablesInit()
    {
        for (int i = 0; i < OpTableSize; i++)
            operator_table[i] = err_entry;
#define OPERATOR(Id, stem, symbol, nargs, underef) operator_table[Op_##Id] = operator_##stem;
#include "runtime/ops/operators.def"
        operator_table[48] = operator_bscan;
        operator_table[59] = operator_escan;
        operator_table[61] = operator_field;
        for (int i = 1; i <= 47; i++)
            operator_block_table[i] = &op_trace_blocks[i - 1];
        operator_block_table[48] = &bscan_block;
        operator_block_table[59] = &escan_block;
        operator_block_table[61] = &field_block;
        operator_block_table[67] = &limit_block;
        operator_block_table[68] = &llist_block;
    }
} operator_tables_init;
}  // namespace
