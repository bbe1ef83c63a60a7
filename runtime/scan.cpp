/*
 * String scanning, s ? e: the two operations that open and close a
 * scanning environment around e.
 *
 * &subject and &pos belong to the thread.  Begin-scanning saves the outer
 * pair in its own argument block (argv[1] and argv[2], pushed there by the
 * bscan instruction), installs the new subject at position 1 and suspends;
 * end-scanning swaps the saved pair back in and keeps the inner one in the
 * same two cells, so that resuming the scan (backtracking into e) swaps it
 * out again.  Both keep their native frames alive across the suspension, so
 * whatever leaves the scan (failure, success, or an unwinding return or
 * break) passes back through them and the outer pair is restored on every
 * way out.
 *
 * A procedure that suspends from inside a scan leaves while the inner pair
 * is installed.  The procedure frame therefore points at the saved outer
 * pair of its outermost open scan (scan_env), and the interpreter swaps
 * the two pairs when the procedure suspends and again when it is resumed.
 * When either routine finds on its way out that the current procedure
 * frame is no longer the one it started in, the procedure has already
 * handed the caller its own environment, and nothing may be restored.
 */
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"

static inline void swap_desc(descrip &a, descrip &b)
{
    descrip t = a;
    a = b;
    b = t;
}

/*
 * argv[0]: the subject; argv[1], argv[2]: the outer &subject and &pos.
 * The result (for e) is a variable designating argv[1], by which
 * end-scanning finds the saved pair.
 */
int operator_bscan(dptr argv)
{
    if (!Qual(argv[0]) && (argv[0].dword & F_Variable))
        deref(&argv[0], &argv[0]);
    if (!cnv_str(&argv[0], &argv[0])) {
        err_msg(103, &argv[0]);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ScanBegin, &argv[0]);
    MakeInt(1, &ts->k_pos);
    ts->k_subject = argv[0];

    struct proc_frame *pf = ts->c->pfp;
    if (pf != nullptr && pf->scan_env == nullptr)
        pf->scan_env = &argv[1];
    MakeVarDesc(&argv[1], &argv[0]);

    int rc = interp_slot(1, argv);

    ts = get_curtstate();
    if (curpstate->eventmask.dword != D_Null)
        report_event(rc == A_Resume ? E_ScanFail : E_ScanResult, &argv[1]);
    if (ts->c->pfp != pf)
        return rc;
    ts->k_subject = argv[1];
    ts->k_pos = argv[2];
    if (pf != nullptr && pf->scan_env == &argv[1])
        pf->scan_env = nullptr;
    return rc;
}

/*
 * argv[0]: the variable begin-scanning produced; argv[1]: the value of e,
 * which becomes the value of the scan.  A trapped variable (&pos, &subject,
 * a substring of &subject) is read while the inner environment is still
 * installed: after the swap it would name the outer one.
 */
int operator_escan(dptr argv)
{
    if (Tvar(argv[1]))
        deref(&argv[1], &argv[1]);
    swap_desc(argv[0], argv[1]);
    dptr env = argv[1].vword.descptr;
    struct threadstate *ts = get_curtstate();
    swap_desc(ts->k_subject, env[0]);
    swap_desc(ts->k_pos, env[1]);
    struct proc_frame *pf = ts->c->pfp;
    if (pf != nullptr && pf->scan_env == env)
        pf->scan_env = nullptr;
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_ScanSave, &ts->k_subject);

    int rc = interp_slot(1, argv);

    ts = get_curtstate();
    if (ts->c->pfp != pf)
        return rc;
    swap_desc(ts->k_subject, env[0]);
    if (rc == A_Resume && curpstate->eventmask.dword != D_Null)
        report_event(E_ScanRestore, &ts->k_subject);
    swap_desc(ts->k_pos, env[1]);
    if (pf != nullptr && pf->scan_env == nullptr)
        pf->scan_env = env;
    return rc;
}
