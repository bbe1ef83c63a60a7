/*
 * The list builtins: put, push, get, pop, pull and list.
 *
 * A list is a deque: put and push add at the back and the front, get and
 * pop take from the front, pull from the back, each in constant time apart
 * from making a new element block (lists.cpp).  A packed list becomes an
 * ordinary one first, since a deque step stores descriptors.  A shared
 * list is locked for the whole call; these builtins never wait for room or
 * for elements, so a full queue does not stop a put, but they wake the
 * threads asleep on a queue they change, as a send or receive would.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/msgqueue.h"
#include "runtime/sys/msgfile.h"

static inline void list_event(int code, dptr l)
{
    if (curpstate->eventmask.dword != D_Null)
        report_event(code, l);
}

static inline struct b_list *list_of(dptr l) { return &BlkLoc(*l)->list; }

/*
 * put(L, x1, ..., xn) and push(L, x1, ..., xn); with no value, one &null.
 * The values already added stay when a block cannot be had for a later
 * one: the allocation error is raised with the list as it then stands.
 */
static int add_values(int nargs, dptr argv, bool front, int event)
{
    if (argv[1].dword != D_List) {
        err_msg(108, &argv[1]);
        return A_Resume;
    }
    {
        ListLock lock(list_of(&argv[1]));
        if (list_of(&argv[1])->listtail == nullptr && array_to_list(&argv[1]) != Succeeded) {
            lock.release();
            err_msg(0, nullptr);
            return A_Resume;
        }
        int nvals = nargs > 1 ? nargs - 1 : 1;
        for (int k = 0; k < nvals; k++) {
            dptr v = nargs > 1 ? &argv[k + 2] : &nulldesc;
            int ok = front ? list_prepend(&argv[1], v) : list_append(&argv[1], v, nvals - k);
            if (!ok) {
                if (k > 0)
                    queue_added(&argv[1]);
                lock.release();
                err_msg(0, nullptr);
                return A_Resume;
            }
        }
        queue_added(&argv[1]);
    }
    list_event(event, &argv[1]);
    argv[0] = argv[1];
    return A_Continue;
}

int Zput(int nargs, dptr argv)
{
    return add_values(nargs, argv, false, E_ListPut);
}

int Zpush(int nargs, dptr argv)
{
    return add_values(nargs, argv, true, E_ListPush);
}

/*
 * get(L, i) and pop(L, i): remove i elements from the front and produce
 * the last one removed.  A list that runs out first fails, with what was
 * removed gone.  A file can only be a POP mailbox here (its first
 * message, retrieved and deleted); any other file is refused.
 */
static int take_front(dptr argv)
{
    word n;
    if (!def_c_int(&argv[2], 1, &n)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword == D_File)
        return message_get(argv);
    if (argv[1].dword != D_List) {
        err_msg(108, &argv[1]);
        return A_Resume;
    }
    if (n <= 0)
        return A_Resume;
    list_event(E_ListGet, &argv[1]);
    ListLock lock(list_of(&argv[1]));
    if (list_of(&argv[1])->listtail == nullptr && array_to_list(&argv[1]) != Succeeded) {
        lock.release();
        err_msg(0, nullptr);
        return A_Resume;
    }
    word k = 0;
    while (k < n && list_take_front(list_of(&argv[1]), &argv[0]))
        k++;
    if (k > 0)
        queue_taken(&argv[1]);
    return k == n ? A_Continue : A_Resume;
}

int Zget(dptr argv)
{
    return take_front(argv);
}

int Zpop(dptr argv)
{
    return take_front(argv);
}

/* pull(L, i): i elements from the back; the event comes once for every
   element asked for, before the test for an empty list. */
int Zpull(dptr argv)
{
    word n;
    if (!def_c_int(&argv[2], 1, &n)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword != D_List) {
        err_msg(108, &argv[1]);
        return A_Resume;
    }
    if (n <= 0)
        return A_Resume;
    ListLock lock(list_of(&argv[1]));
    if (list_of(&argv[1])->listtail == nullptr && array_to_list(&argv[1]) != Succeeded) {
        lock.release();
        err_msg(0, nullptr);
        return A_Resume;
    }
    word k = 0;
    for (; k < n; k++) {
        list_event(E_ListPull, &argv[1]);
        if (!list_take_back(list_of(&argv[1]), &argv[0]))
            break;
    }
    if (k > 0)
        queue_taken(&argv[1]);
    return k == n ? A_Continue : A_Resume;
}

/*
 * list(i, x): i copies of x.  Copies of an integer or a real are packed,
 * since a packed array of i words costs half the descriptors and is what
 * the numeric builtins want; anything else (a large integer included)
 * fills one element block of exactly i slots.  list(S) of a set is its
 * members, list(L) of a list its packed form when it has one.
 */
int Zlist(dptr argv)
{
    if (argv[1].dword == D_Set) {
        set_to_list(&argv[1], &argv[0]);
        return A_Continue;
    }
    if (argv[1].dword == D_List) {
        list_to_array(&argv[0], &argv[1]);
        return A_Continue;
    }
    word n;
    if (!def_c_int(&argv[1], 0, &n)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (n < 0) {
        err_msg_int(205, n);
        return A_Resume;
    }
    if (n > MaxListSlots) {
        err_msg(307, nullptr);
        return A_Resume;
    }
    if (n > 0 && (argv[2].dword == D_Integer || argv[2].dword == D_Real)) {
        if (reserve(Blocks, 8 * n + 128) == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        union block *arr;
        if (argv[2].dword == D_Integer) {
            struct b_intarray *ap = alcintarray(n);
            if (ap != nullptr)
                for (word k = 0; k < n; k++)
                    ap->a[k] = IntVal(argv[2]);
            arr = reinterpret_cast<union block *>(ap);
        } else {
            struct b_realarray *ap = alcrealarray(n);
            if (ap != nullptr)
                for (word k = 0; k < n; k++)
                    ap->a[k] = RealVal(argv[2]);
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
    struct b_list *lp = alclist(n, n > 0 ? n : 8);
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    if (n > 0) {
        dptr slots = lp->listhead->lelem.lslots;
        for (word k = 0; k < n; k++)
            slots[k] = argv[2];
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &argv[0]);
    list_event(E_ListCopy, &argv[0]);
    return A_Continue;
}
