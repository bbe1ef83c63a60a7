// The builtin-function catalogue shared by the linker and the virtual
// machine, generated from the one list in common/builtins.def.
#ifndef VEQENT_COMMON_BUILTINS_H
#define VEQENT_COMMON_BUILTINS_H

struct BuiltinEntry {
    const char *name;
    int nparams;         // see builtins.def for the sign convention
    int undereferenced;  // 1: arguments are passed as variables
};

// The number of builtins; `ftbsize` in the linker.
constexpr int NBUILTINS = 0
#define BUILTIN(name, nparams, underef) +1
#include "common/builtins.def"
    ;
static_assert(NBUILTINS == 299, "the builtin catalogue has 299 functions");

// The catalogue in list order: row i is builtin number i + 1, the number
// the linker writes into icode for a builtin global.
inline constexpr BuiltinEntry builtin_table[NBUILTINS] = {
#define BUILTIN(name, nparams, underef) {#name, nparams, underef},
#include "common/builtins.def"
};

// The 1-based position of `name` in the catalogue, or 0 when it names no
// builtin.  A linear search: the linker calls it once per undeclared name.
int builtin_index(const char *name);

#endif
