/*
 * The bound of a limitation e \ n.  The interpreter keeps the bound as an
 * integer descriptor just below the limited expression's frame and counts it
 * down at every result, so it must be a plain integer by the time the frame
 * is made.
 */
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"

int operator_limit(dptr cell)
{
    if (!Qual(*cell) && (cell->dword & F_Variable))
        deref(cell, cell);
    if (cell->dword != D_Integer) {
        /* A bound beyond a word could never be reached; treating it as an
           error keeps the counter a plain integer. */
        word n;
        if (!cnv_c_int(cell, &n)) {
            err_msg(101, cell);
            return A_Resume;
        }
        MakeInt(n, cell);
    }
    if (IntVal(*cell) < 0) {
        err_msg(205, cell);
        return A_Resume;
    }
    return IntVal(*cell) == 0 ? A_Resume : A_Continue;
}
