/*
 * Builtins that look at single values and at run-time errors: type, image,
 * copy, serial, runerr and errorclear.
 *
 * Each follows the builtin convention: argv[0] receives the result, the
 * answer is A_Continue for a value and A_Resume for failure; an error that
 * &error converts into failure also answers A_Resume.
 */
#include <cstdint>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/valimage.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"

static int text_result(const char *s, dptr argv)
{
    MakeStr(const_cast<char *>(s), word(strlen(s)), &argv[0]);
    return A_Continue;
}

/* ---------------------------------------------------------------- type */

int Ztype(dptr argv)
{
    dptr x = &argv[1];
    if (Qual(*x))
        return text_result("string", argv);
    switch (Type(*x)) {
    case T_Null: return text_result("null", argv);
    case T_Integer:
    case T_Lrgint: return text_result("integer", argv);
    case T_Real: return text_result("real", argv);
    case T_Cset: return text_result("cset", argv);
    case T_File: return text_result((BlkLoc(*x)->file.status & Fs_Window) ? "window" : "file", argv);
    case T_Proc: return text_result("procedure", argv);
    case T_Record:
        argv[0] = BlkLoc(*x)->record.recdesc->proc.pname;
        return A_Continue;
    case T_List: return text_result("list", argv);
    case T_Set: return text_result("set", argv);
    case T_Table: return text_result("table", argv);
    case T_Coexpr:
        return text_result((reinterpret_cast<struct b_coexpr *>(BlkLoc(*x))->status & Ts_Thread) ? "thread"
                                                                                                  : "co-expression",
                           argv);
    case T_External: return text_result("external", argv);
    case T_Pattern: return text_result("pattern", argv);
    default:
        err_msg(123, x);
        return A_Resume;
    }
}

/* --------------------------------------------------------------- image */

int Zimage(dptr argv)
{
    if (value_image(&argv[1], &argv[0]) != Succeeded) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

/* ---------------------------------------------------------------- copy */

/* A new record of the same constructor with the same field values. */
static int copy_record(dptr argv)
{
    union block *con = BlkLoc(argv[1])->record.recdesc;
    word n = con->proc.nparam;
    struct b_record *rp = alcrecd(n, con);
    if (rp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    /* argv[1] is on the interpreter stack, which the collector updates. */
    struct b_record *old = &BlkLoc(argv[1])->record;
    for (word i = 0; i < n; i++)
        rp->fields[i] = old->fields[i];
    MakeDesc(D_Record, reinterpret_cast<union block *>(rp), &argv[0]);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_RecNew, &argv[0]);
    return A_Continue;
}

/* Structure copies go through the routine table, whose slots a program
   gets as the subsystems that fill them are built. */
static int copied(int rc)
{
    if (rc != Succeeded) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

int Zcopy(dptr argv)
{
    dptr x = &argv[1];
    struct routine_table &rt = curpstate->rt;
    switch (x->dword) {
    case D_Record:
        return copy_record(argv);
    case D_List: {
        struct b_list *lp = &BlkLoc(*x)->list;
        word end = lp->size + 1;
        union block *b = lp->listhead;
        bool packed = lp->listtail == nullptr && b != nullptr;
        if (packed && b->title == T_Realarray && rt.realarray_section != nullptr)
            return copied(rt.realarray_section(x, &argv[0], 1, end));
        if (packed && b->title == T_Intarray && rt.intarray_section != nullptr)
            return copied(rt.intarray_section(x, &argv[0], 1, end));
        if (!packed && rt.copy_list != nullptr)
            return copied(rt.copy_list(x, &argv[0], 1, end));
        break;
    }
    case D_Set:
        if (rt.copy_set != nullptr)
            return copied(rt.copy_set(x, &argv[0], BlkLoc(*x)->set.size));
        break;
    case D_Table:
        if (rt.copy_table != nullptr)
            return copied(rt.copy_table(x, &argv[0], BlkLoc(*x)->table.size));
        break;
    default:
        if (Qual(*x) || x->dword == D_Null || x->dword == D_Integer || x->dword == D_Lrgint ||
            x->dword == D_Real || x->dword == D_Cset || x->dword == D_File || x->dword == D_Proc ||
            x->dword == D_Coexpr || x->dword == D_Pattern) {
            argv[0] = *x;
            return A_Continue;
        }
        err_msg(123, x);
        return A_Resume;
    }
    /* A structure whose copy operation is not installed in this program. */
    err_msg(121, x);
    return A_Resume;
}

/* -------------------------------------------------------------- serial */

/* Windows keep their serial in their window state, which this build does
   not have: serial of a window fails like that of any other file. */
int Zserial(dptr argv)
{
    dptr x = &argv[1];
    word id;
    switch (x->dword) {
    case D_Null:
        id = get_curtstate()->c->id;
        break;
    case D_Record: id = BlkLoc(*x)->record.id; break;
    case D_List: id = BlkLoc(*x)->list.id; break;
    case D_Set: id = BlkLoc(*x)->set.id; break;
    case D_Table: id = BlkLoc(*x)->table.id; break;
    case D_Coexpr: id = reinterpret_cast<struct b_coexpr *>(BlkLoc(*x))->id; break;
    default:
        return A_Resume;
    }
    MakeInt(id, &argv[0]);
    return A_Continue;
}

/* ---------------------------------------------------- errors and &error */

/*
 * runerr(i) raises error i without offending value; runerr(i, x) with x,
 * even when x is &null: the call's argument count tells the two apart.
 */
int Zrunerr(int nargs, dptr argv)
{
    word i;
    if (!cnv_c_int(&argv[1], &i)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (i <= 0 || i > INT32_MAX) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }
    err_msg(int(i), nargs >= 2 ? &argv[2] : nullptr);
    return A_Resume;
}

int Zerrorclear(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errornumber = 0;
    ts->have_errval = 0;
    ts->k_errortext = emptystr;
    ts->k_errorvalue = nulldesc;
    argv[0] = nulldesc;
    return A_Continue;
}
