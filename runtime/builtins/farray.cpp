/*
 * array(x), array(n, x): a list backed by one packed block of machine
 * integers or reals, every element holding x's numeric value.  Such a list
 * behaves as any other list; the list operations that change its shape turn
 * it into an ordinary one first (lists.cpp), so nothing here need care.
 */
#include <cstdio>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"

/* The most elements a block can describe: its byte size must still fit a
   word after the header. */
constexpr word MaxArrayElems = 0xfffffffffffffeeLL;

int Zarray(int nargs, dptr argv)
{
    if (nargs > 2) {
        std::fputs("multi-dimensional array support has not been added yet\n", stderr);
        err_msg(101, &argv[3]);
        return A_Resume;
    }
    word n = 1;
    /* array() has nothing to fill its element with: that is &null, which
       is not numeric. */
    dptr x = nargs >= 1 ? &argv[1] : &nulldesc;
    if (nargs == 2) {
        x = &argv[2];
        if (argv[1].dword == D_Integer)
            n = IntVal(argv[1]);
        else if (!cnv_c_int(&argv[1], &n)) {
            err_msg(101, &argv[1]);
            return A_Resume;
        }
        if (n < 0 || n > MaxArrayElems) {
            err_msg(205, &argv[1]);
            return A_Resume;
        }
    }

    word iv = 0;
    double rv = 0.0;
    bool is_int;
    if (x->dword == D_Integer) {
        is_int = true;
        iv = IntVal(*x);
    } else if (x->dword == D_Real) {
        is_int = false;
        rv = RealVal(*x);
    } else if (cnv_c_int_exact(x, &iv)) {
        is_int = true;
    } else if (cnv_c_dbl(x, &rv)) {
        is_int = false;
    } else if (x->dword == D_List) {
        if (list_to_realarray(x, &argv[0], 0, BlkLoc(*x)->list.size, 0) == RunError) {
            /* A non-numeric element is reported against the list the caller
               gave; a storage failure keeps its own pending error. */
            if (get_curtstate()->pend_errnum == 102)
                err_msg(102, x);
            else
                err_msg(0, nullptr);
            return A_Resume;
        }
        return A_Continue;
    } else {
        err_msg(102, x);
        return A_Resume;
    }

    if (reserve(Blocks, 8 * (n > 1 ? n - 1 : 0) + 136) == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    union block *arr;
    if (is_int) {
        struct b_intarray *ap = alcintarray(n);
        if (ap != nullptr)
            for (word k = 0; k < n; k++)
                ap->a[k] = iv;
        arr = reinterpret_cast<union block *>(ap);
    } else {
        struct b_realarray *ap = alcrealarray(n);
        if (ap != nullptr)
            for (word k = 0; k < n; k++)
                ap->a[k] = rv;
        arr = reinterpret_cast<union block *>(ap);
    }
    struct b_list *lp = arr != nullptr ? alclisthdr(n, arr) : nullptr;
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &argv[0]);
    return A_Continue;
}
