// The opcode numbers shared by the translator, the linker and the virtual
// machine, generated from the one list in common/opcodes.def.
#ifndef VEQENT_COMMON_OPCODES_H
#define VEQENT_COMMON_OPCODES_H

#include <array>

// What a ucode word is: an instruction that lands in icode, a directive of
// one of the two ucode sections, or a number never read from ucode.
enum OpKind { K_Instr, K_Code, K_Global, K_None };

// What follows the opcode word in icode.  Operands are 8-byte words; a
// string has two (length, then offset or address).
enum OpOperand {
    Opnd_None,   // nothing
    Opnd_Label,  // signed byte offset from the end of the operand word
    Opnd_Dist,   // signed byte offset to a constant block in the procedure
    Opnd_Field,  // index into the field table
    Opnd_Int,    // a signed 64-bit integer
    Opnd_Count,  // a count, read as signed 32 bits (invoke: -1 is apply)
    Opnd_Keywd,  // keyword number, read as signed 32 bits
    Opnd_Str,    // length, then string-space offset (or address once quickened)
    Opnd_Index,  // index of an argument, local, static or global
    Opnd_Addr,   // an absolute address, written only by the virtual machine
};

// Every number, ucode word or not.  Enumerators that share a number (105 to
// 108, and 83/84 directive and instruction) are deliberate: see opcodes.def.
enum Opcode : int {
#define OPCODE(id, name, number, kind, operand) Op_##id = number,
#define VMOP(id, name, number, operand) Op_##id = number,
#include "common/opcodes.def"
};

// The highest number the interpreter dispatches on; its table has
// OPMAX + 1 entries.
constexpr int OPMAX = 120;

struct OpEntry {
    const char *name;  // the ucode spelling
    int number;
    OpKind kind;
    OpOperand operand;
};

// `optable` holds the NOPCODES ucode words sorted by name in byte order,
// followed by an end row whose name is null.
constexpr int NOPCODES = 0
#define OPCODE(id, name, number, kind, operand) +1
#include "common/opcodes.def"
    ;
static_assert(NOPCODES == 105, "the ucode vocabulary has 105 words");

extern const std::array<OpEntry, NOPCODES + 1> optable;

// Binary search of `optable` for a ucode word; null when it is not one.
// The comparison is exact: case and trailing characters count.
const OpEntry *oplookup(const char *word);

// The spelling of an opcode number for listings and diagnostics: the
// instruction's name where there is one (for shared numbers the code-section
// or instruction spelling), else null.
const char *opname(int number);

#endif
