/*
 * The routines of the builtins no subsystem has built yet (unbuilt.def):
 * each raises run-time error 121 with its own procedure value, which makes
 * the report name the function.  A builtin with a fixed count finds that
 * value in argv[0] when it is entered; one with a variable count too.
 */
#include "runtime/builtin_decls.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"

namespace {

/* The parameter count of every builtin, to check each line's kind. */
#define BUILTIN(name, np, u) constexpr int nparams_##name = np;
#include "common/builtins.def"

}  // namespace

int unsupported_builtin(dptr argv)
{
    err_msg(121, &argv[0]);
    return A_Resume;
}

#define UNBUILT(name, kind) UNBUILT_##kind(name)
#define UNBUILT_F(name)                                                        \
    static_assert(nparams_##name >= 0, #name " takes a variable count: V");   \
    int Z##name(dptr argv) { return unsupported_builtin(argv); }
#define UNBUILT_V(name)                                                        \
    static_assert(nparams_##name < 0, #name " takes a fixed count: F");       \
    int Z##name(int, dptr argv) { return unsupported_builtin(argv); }
#include "runtime/builtins/unbuilt.def"
