// The spellings of ucode words, one constant per row of the opcode list
// (U_Goto is "goto", U_Version is "version", ...).  The writers use these
// rather than string literals so that the translator can only write words
// the linker's table knows.
#ifndef VEQENT_TRANSLATOR_UWORDS_H
#define VEQENT_TRANSLATOR_UWORDS_H

#define OPCODE(id, name, number, kind, operand) inline constexpr const char U_##id[] = name;
#include "common/opcodes.def"

#endif
