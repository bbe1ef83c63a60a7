/*
 * The procedure blocks of every builtin function, and the builtin-name table
 * through which icode's builtin globals and string invocation find them.
 *
 * Both come from common/builtins.def, the list the linker numbers builtins
 * by, so that the two programs can never disagree about which function a
 * name means.  A builtin whose own subsystem is not built yet still has its
 * block (so a program that names it links, loads and reports the call
 * clearly): its routine, in unbuilt.cpp, raises run-time error 121.
 */
#include <algorithm>
#include <cstring>

#include "runtime/builtin_decls.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"

/*
 * One block per builtin: local count -1 marks a builtin, static count -1
 * the builtins whose arguments stay variables.  The blocks are static data,
 * never collected, so their name descriptors may point at literals.
 */
#define BUILTIN(name, np, u)                                                   \
    struct b_proc B##name = {T_Proc, word(ProcSize(0)),                        \
                             {as_entry(static_cast<bi_fn<(np < 0)> *>(&Z##name))}, \
                             np, -1, (u) ? -1 : 0, 0,                          \
                             {sizeof(#name) - 1, {.sptr = const_cast<char *>(#name)}}, \
                             {}};
#include "common/builtins.def"

/* The name table, in catalogue order until sort_builtin_names runs. */
struct builtin_name builtin_names[] = {
#define BUILTIN(name, np, u) {#name, &B##name},
#include "common/builtins.def"
};
int n_builtin_names = sizeof(builtin_names) / sizeof(builtin_names[0]);

/*
 * Lookups by name (find_builtin) search this table by binary search in
 * strcmp order, so it is sorted once at start-up before the first lookup;
 * sorting again is harmless, which lets both the start-up of the standard
 * files and icode loading make sure of it.
 */
static bool compare_name_entries(const builtin_name &a, const builtin_name &b)
{
    return std::strcmp(a.name, b.name) < 0;
}

void sort_builtin_names()
{
    static bool sorted = false;
    if (sorted)
        return;
    std::sort(builtin_names, builtin_names + n_builtin_names, compare_name_entries);
    sorted = true;
}
