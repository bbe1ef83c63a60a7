/*
 * Element generation, !x: the characters of a string, the integers 1 to n,
 * the fields of a record and the elements of a list (as variables, so that
 * every !x := y assigns through them), or the characters of any value that
 * converts to a string.
 *
 * The generator reads its structure afresh at every step and holds it only
 * in Tended slots, since the expression it suspends to may change the
 * structure and may collect: a string variable is dereferenced again after
 * each resumption, so that changes to the string are seen, and a list's
 * blocks and used counts are re-read, so that elements put at the back
 * while the generation runs are produced too.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/sys/filehooks.h"
#include "runtime/hash.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/sys/msgfile.h"

static inline void bang_event(int code, dptr v)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event(code, v);
}

static inline void bang_event_int(int code, word n)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event_int(code, n);
}

/* The characters of the string in the variable argv[1], each as a
   substring trapped variable of length 1. */
static int bang_string_var(dptr argv, dptr X)
{
    if (StrLen(*X) == 0)
        return A_Resume;
    for (word i = 1;; i++) {
        struct b_tvsubs *tp;
        if (argv[1].dword == D_Tvsubs)
            tp = alcsubstrtv(1, BlkLoc(argv[1])->tvsubs.sspos + i - 1, &BlkLoc(argv[1])->tvsubs.ssvar);
        else
            tp = alcsubstrtv(1, i, &argv[1]);
        if (tp == nullptr) {
            err_msg(307, nullptr);
            return A_Resume;
        }
        MakeDesc(D_Tvsubs, reinterpret_cast<union block *>(tp), &argv[0]);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
        deref(&argv[1], X);
        if (!Qual(*X)) {
            err_msg(103, X);
            return A_Resume;
        }
        if (i + 1 > StrLen(*X))
            return A_Resume;
    }
}

static int bang_record(dptr argv, dptr X)
{
    bang_event(E_RecBang, X);
    word nf = BlkLoc(*X)->record.recdesc->proc.nparam;
    for (word k = 0; k < nf; k++) {
        bang_event_int(E_RecIndex, k + 1);
        argv[0].dword = D_Var + uword(offsetof(b_record, fields) / 8 + 2 * k);
        argv[0].vword.bptr = BlkLoc(*X);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

/*
 * The elements of a list as variables.  A packed list's elements are
 * produced from the array it had when the generation began (held in
 * cursor), up to the size it had then: should the list become ordinary
 * meanwhile, the array and the variables into it stay valid, and
 * assignment through them finds the element in the list's new blocks.
 */
static int bang_list(dptr argv, dptr X, dptr cursor)
{
    bang_event(E_ListBang, X);
    struct b_list *lp = &BlkLoc(*X)->list;
    if (lp->listtail == nullptr) {
        word n = lp->size;
        union block *arr = lp->listhead;
        MakeDesc(arr->title == T_Intarray ? D_Intarray : D_Realarray, arr, cursor);
        for (word k = 0; k < n; k++) {
            bang_event_int(E_ListIndex, k + 1);
            argv[0].dword = D_Var + uword(ArrayElemWord(k));
            argv[0].vword.bptr = BlkLoc(*cursor);
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
        }
        return A_Resume;
    }
    MakeDesc(D_Lelem, lp->listhead, cursor);
    word count = 0;
    for (;;) {
        for (word j = 0; j < BlkLoc(*cursor)->lelem.nused; j++) {
            struct b_lelem *bp = &BlkLoc(*cursor)->lelem;
            word s = bp->first + j;
            if (s >= bp->nslots)
                s -= bp->nslots;
            bang_event_int(E_ListIndex, ++count);
            argv[0].dword = D_Var + uword(LelemSlotWord(s));
            argv[0].vword.bptr = BlkLoc(*cursor);
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
        }
        union block *next = BlkLoc(*cursor)->lelem.listnext;
        if (next->title != T_Lelem)
            return A_Resume;
        MakeDesc(D_Lelem, next, cursor);
    }
}

int operator_bang(dptr argv)
{
    Tended<2> t;
    dptr X = &t[0];
    deref(&argv[1], X);
    if (Var(argv[1]) && Qual(*X))
        return bang_string_var(argv, X);

    switch (X->dword) {
    case D_Integer:
        for (word k = 1; k <= IntVal(*X); k++) {
            MakeInt(k, &argv[0]);
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
        }
        return A_Resume;
    case D_Lrgint:
        /* Counts as 0: no machine integer is that large. */
        return A_Resume;
    case D_Record:
        return bang_record(argv, X);
    case D_List:
        return bang_list(argv, X, &t[1]);
    case D_Set:
    case D_Table:
        return bang_hashed(argv, X);
    case D_File:
        if (BlkLoc(*X)->file.status & Fs_Dbm)
            return bang_dbm(argv, X);
        if (BlkLoc(*X)->file.status & Fs_Messaging)
            return bang_message(argv, X);
        if (!(BlkLoc(*X)->file.status & Fs_Read)) {
            err_msg(212, X);
            return A_Resume;
        }
        return bang_file(argv, X);
    default:
        break;
    }

    /* Any other value: the characters of its text, as the shared
       one-character strings; the text stays tended across suspensions. */
    char buf[MaxCvtLen];
    if (!cnv_tstr(buf, X, X)) {
        err_msg(116, X);
        return A_Resume;
    }
    for (word k = 0; k < StrLen(*X); k++) {
        MakeStr(&allchars[static_cast<unsigned char>(StrLoc(*X)[k])], 1, &argv[0]);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}
