/*
 * The routine and the procedure block of every builtin of
 * common/builtins.def, declared with the signature its parameter count
 * calls for: `int Z<name>(dptr argv)` for a fixed count, `int Z<name>(int
 * nargs, dptr argv)` for a variable one.  Include this header where a
 * builtin is defined, so that a definition with the wrong signature stands
 * out beside the declaration, and where a block must be named
 * (B<name>, for example to report it as an offending value).  The
 * operator routines are declared here too.
 */
#ifndef VEQENT_RUNTIME_BUILTIN_DECLS_H
#define VEQENT_RUNTIME_BUILTIN_DECLS_H

#include <type_traits>
#include "runtime/value.h"

template <bool Variable>
using bi_fn = std::conditional_t<Variable, int(int, dptr), int(dptr)>;

#define BUILTIN(name, np, u) \
    bi_fn<(np < 0)> Z##name; \
    extern struct b_proc B##name;
#include "common/builtins.def"

/* The operator routines, `operator_<stem>` of runtime/ops/operators.def, each
   called with its argument vector alone. */
#define OPERATOR(Id, stem, symbol, nargs, underef) int operator_##stem(dptr argv);
#include "runtime/ops/operators.def"

#endif
