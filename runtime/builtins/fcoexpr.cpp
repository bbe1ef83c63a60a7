/*
 * cofail(C): enter C as if the running co-expression had failed.
 *
 * C sees the transfer the way it sees its own activation fail; when
 * control comes back to us, by a value or by failure, that is what cofail
 * produces.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/trace.h"

/*
 * A co-expression that has never run has no native context to load: a
 * transfer into it must start it, like its first activation, and it needs
 * an activator to hand its first result to, or its return would find an
 * empty activator stack.  So it is entered the way activation enters it,
 * with failure as the transmitted signal.  A co-expression that another
 * native thread is running cannot be entered at all; cofail fails.
 */
int Zcofail(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *cur = reinterpret_cast<struct b_coexpr *>(BlkLoc(ts->k_current));
    struct b_coexpr *ce;
    if (argv[1].dword == D_Null) {
        ce = top_activator(cur);
        if (ce == nullptr) {
            err_msg(118, &argv[1]);
            return A_Resume;
        }
    } else if (argv[1].dword == D_Coexpr) {
        ce = reinterpret_cast<struct b_coexpr *>(BlkLoc(argv[1]));
    } else {
        err_msg(118, &argv[1]);
        return A_Resume;
    }
    if (ce != cur && (ce->status & Ts_Active))
        return A_Resume;

    bool fresh = ce->cstate[Cs_Sp] == 0 && !(ce->status & Ts_Attached);
    if (ce != cur && ce->es_actstk == nullptr) {
        ce->es_actstk = alcactstack();
        if (ce->es_actstk == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        push_activator(ce, cur);
    }
    int first = fresh && ce != cur ? 0 : 1;
    argv[0] = nulldesc;
    int kind = co_chng(ce, nullptr, &argv[0], A_Cofail, first);
    return kind == A_Cofail ? A_Resume : A_Continue;
}
