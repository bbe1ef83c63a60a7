/*
 * The window builtins that read the event machinery.  Pending answers a
 * window's event queue itself, the list the window procedure appends to,
 * so a program may look at, take from or add to the events.
 */
#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

/* The window argument: argument 1 when it is a file, else &window. */
static dptr window_arg(int nargs, dptr argv, int *first)
{
    dptr w = &argv[1];
    *first = 2;
    if (nargs < 1 || w->dword != D_File) {
        w = &curpstate->k_window;
        *first = 1;
    }
    if (w->dword != D_File || !(BlkLoc(*w)->file.status & Fs_Window)) {
        err_msg(140, w);
        return nullptr;
    }
    return w;
}

static struct wstate *state_of_file(dptr w)
{
    struct wbinding *b = static_cast<struct wbinding *>(BlkLoc(*w)->file.fd.fp);
    return b != nullptr ? b->state : nullptr;
}

int ZPending(int nargs, dptr argv)
{
    int first;
    dptr w = window_arg(nargs, argv, &first);
    if (w == nullptr)
        return A_Resume;
    /* A closed window has given up its queue: it answers a list of its
       own, with the values given. */
    if (state_of_file(w) == nullptr) {
        struct b_list *l = alclist(0, 8);
        if (l == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_List, reinterpret_cast<union block *>(l), &argv[0]);
        for (int i = first; i <= nargs; i++)
            c_put(&argv[0], &argv[i]);
        return A_Continue;
    }
    /* The state is looked up afresh after every append, as an append may
       collect and the queue may move. */
    winrsc_lock();
    for (int i = first; i <= nargs; i++) {
        struct wstate *ws = state_of_file(w);
        if (ws != nullptr)
            c_put(&ws->eventqueue, &argv[i]);
    }
    winrsc_unlock();
    wpoll(true);
    winrsc_lock();
    struct wstate *ws = state_of_file(w);
    if (ws != nullptr)
        argv[0] = ws->eventqueue;
    winrsc_unlock();
    if (ws == nullptr)
        return A_Resume;
    return A_Continue;
}
