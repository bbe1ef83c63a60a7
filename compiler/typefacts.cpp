/*
 * The type facts answered without type inference: every value universal,
 * every procedure reached.  Conservative answers make the generated code
 * test and dereference everything at run time, which is always correct.
 */
#include "compiler/typefacts.h"

namespace qc {

int result_types(tree_node *, local_sym **single)
{
    if (single != nullptr)
        *single = nullptr;
    return RK_Value | RK_Vars;
}

int deref_kind(tree_node *) { return 8; }

int type_is(int, tree_node *) { return 3; }

int args_typed(tree_node *) { return 1; }

int proc_reached(proc_sym *) { return 1; }

// Any record: every declared one, and those the run time makes (by
// constructor, or the builtins' own), which are never known here.
int field_records(field_sym *f, tree_node *, int *pos, int *others)
{
    int count = 0;
    for (field_rec *fr = f->recs; fr != nullptr; fr = fr->next) {
        fr->possible = 1;
        if (count == 0 || fr->index != *pos) {
            count++;
            *pos = fr->index;
        }
    }
    *others = 1;
    return count;
}

}  // namespace qc
