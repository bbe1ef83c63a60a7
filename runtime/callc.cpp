/*
 * Calls of procedures of the program from native code.
 *
 * The interpreter runs only icode, so a call from C writes a short
 * instruction sequence that pushes the procedure and its arguments, invokes
 * it and leaves the interpreter through one of two opcodes that exist only
 * for this (leave_result and leave_fail), and then enters the interpreter
 * recursively on it:
 *
 *     noop mark L | noop argvalue -(n+1) | noop argvalue -(n-i) ... |
 *     noop invoke n | eret noop | leave_result noop | L: leave_fail
 *
 * Every opcode with an operand is the second half of an 8-byte word, so its
 * operand follows at once.  Each call owns its sequence (on the native
 * stack for the usual few arguments), because calls nest: a signal handler
 * run from a safe point inside a handler, or a pattern's unevaluated call
 * inside a handler, must never overwrite the sequence an outer call is
 * still executing.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/opcodes.h"
#include "runtime/callc.h"
#include "runtime/coexpr.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"

namespace {

/* Bytes of the sequence for n arguments, and the words that hold it. */
constexpr word sequence_bytes(int n) { return 68 + 16 * word(n); }
constexpr word sequence_words(int n) { return (sequence_bytes(n) + 7) / 8; }
/* Argument counts whose sequence lives on the native stack. */
constexpr int StackArgs = 8;

void put_op(char *at, int32_t op) { std::memcpy(at, &op, 4); }
void put_word(char *at, word w) { std::memcpy(at, &w, 8); }

} // namespace

word callc_write_sequence(char *code, int n)
{
    put_op(code + 0, Op_Noop);
    put_op(code + 4, Op_Mark);
    put_word(code + 8, 16 * word(n) + 48);       /* from offset 16 to leave_fail */
    put_op(code + 16, Op_Noop);
    put_op(code + 20, Op_Argvalue);
    put_word(code + 24, -(word(n) + 1));         /* the procedure */
    for (int i = 0; i < n; i++) {
        char *at = code + 32 + 16 * i;
        put_op(at, Op_Noop);
        put_op(at + 4, Op_Argvalue);
        put_word(at + 8, -(word(n) - i));        /* argument i + 1 */
    }
    char *tail = code + 32 + 16 * n;
    put_op(tail, Op_Noop);
    put_op(tail + 4, Op_Invoke);
    put_word(tail + 8, n);
    put_op(tail + 16, Op_Eret);
    put_op(tail + 20, Op_Noop);
    put_op(tail + 24, Op_LeaveResult);
    put_op(tail + 28, Op_Noop);
    put_op(tail + 32, Op_LeaveFail);
    return sequence_bytes(n);
}

bool callc_quicken_mark(char *opnd_area)
{
    struct threadstate *ts = get_curtstate();
    char *seq = reinterpret_cast<char *>(ts->cfc_ipc);
    if (seq == nullptr || opnd_area != seq + 8)
        return false;
    word off;
    std::memcpy(&off, opnd_area, 8);
    put_word(opnd_area, reinterpret_cast<word>(opnd_area + 8 + off));
    put_op(opnd_area - 4, Op_MarkAddr);
    return true;
}

dptr call_procedure_from_c(dptr proc, dptr args, int n)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *c = ts->c;
    char *saved_ipc = c->ipc;
    word *saved_sp = c->sp;
    word *saved_seq = ts->cfc_ipc;

    alignas(8) word local_code[sequence_words(StackArgs)];
    std::vector<word> heap_code;
    word *code = local_code;
    if (n > StackArgs) {
        heap_code.resize(size_t(sequence_words(n)));
        code = heap_code.data();
    }
    callc_write_sequence(reinterpret_cast<char *>(code), n);

    /* The procedure and the arguments go just above the stack top, below
       the frame the sequence's mark makes, where argvalue finds them. */
    word *sp = c->sp;
    check_stack(sp + 2 * (n + 1), StackCushion);
    dptr slots = reinterpret_cast<dptr>(sp + 1);
    slots[0] = *proc;
    for (int i = 0; i < n; i++)
        slots[i + 1] = args[i];
    c->sp = sp + 2 * (n + 1);
    c->ipc = reinterpret_cast<char *>(code);
    ts->cfc_ipc = code;

    int rc = curpstate->rt.interp(0, nullptr);

    dptr result = (rc == A_Resume || rc == A_CallFail) ? nullptr : reinterpret_cast<dptr>(c->sp - 1);
    ts->cfc_ipc = saved_seq;
    c->ipc = saved_ipc;
    c->sp = saved_sp;
    return result;
}
