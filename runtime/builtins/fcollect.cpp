/*
 * collect(i, n): a collection on request.
 *
 * Kinds 0 and 1 just collect.  Kinds 2 and 3 ask for n bytes of string or
 * block space: when the current region has them already the collection
 * runs anyway (the program asked for one), otherwise `reserve` finds the
 * room its own way, collecting or adding a region, and collect fails
 * quietly when even that cannot give it.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/threads.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"

static void collect_now(int kind)
{
    thread_control(3);
    garbage_collect(kind);
    thread_control(2);
}

int Zcollect(dptr argv)
{
    word kind, n;
    if (!def_c_int(&argv[1], 0, &kind)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (!def_c_int(&argv[2], 0, &n)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (n < 0) {
        err_msg(205, &argv[2]);
        return A_Resume;
    }
    if (kind < 0 || kind > 3) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }
    if (kind == Strings || kind == Blocks) {
        struct threadstate *ts = get_curtstate();
        struct region *r = kind == Strings ? ts->stringregion : ts->blockregion;
        if (r->end - r->free >= n) {
            collect_now(int(kind));
        } else if (reserve(int(kind), n) == nullptr) {
            /* Not an error: the program asked whether the room can be had. */
            ts->pend_errnum = 0;
            ts->pend_hasval = 0;
            return A_Resume;
        }
    } else {
        collect_now(int(kind));
    }
    argv[0] = nulldesc;
    return A_Continue;
}
