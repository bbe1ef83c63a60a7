/*
 * The window builtins that read the event machinery: Event, Pending,
 * Active and QueryPointer, and read, reads and select on windows.
 * Pending answers a window's event queue itself, the list the window
 * procedure appends to, so a program may look at, take from or add to
 * the events.
 */
#include <string>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/hooks.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wevents.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

/* Argument 1 when it is a file, else &window; it must be a window. */
static dptr event_window(int nargs, dptr argv, int *first)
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
    struct wbinding *b = file_wbinding(w);
    return b != nullptr ? b->state : nullptr;
}

static word queue_length(dptr w)
{
    winrsc_lock();
    struct wstate *ws = state_of_file(w);
    word n = ws != nullptr && ws->eventqueue.dword == D_List ? BlkLoc(ws->eventqueue)->list.size : 0;
    winrsc_unlock();
    return n;
}

int ZPending(int nargs, dptr argv)
{
    int first;
    dptr w = event_window(nargs, argv, &first);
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
    /* A thread waiting for this window's input looks again. */
    if (nargs >= first && window_backend() != nullptr)
        window_backend()->wake();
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

/*
 * Event(w, t): the next event, waiting at most t milliseconds (0: not at
 * all; absent or negative: as long as it takes); it fails when none came.
 * A closed window still gives the events queued before it closed.
 */
int ZEvent(int nargs, dptr argv)
{
    int first;
    dptr w = event_window(nargs, argv, &first);
    if (w == nullptr)
        return A_Resume;
    struct b_file *f = &BlkLoc(*w)->file;
    struct wbinding *b = file_wbinding(w);
    if (!(f->status & (Fs_Read | Fs_Write)) || b == nullptr || b->state == nullptr) {
        err_msg(142, w);
        return A_Resume;
    }
    if ((b->state->status.load() & Ws_Destroyed) && queue_length(w) == 0) {
        err_msg(142, w);
        return A_Resume;
    }
    word timeout = -1;
    if (first <= nargs && !def_int_warg(&argv[first], -1, &timeout))
        return A_Resume;
    int ms = timeout < 0 ? -1 : timeout > INT32_MAX ? INT32_MAX : int(timeout);
    /* The binding stays while we wait: the file may be closed by another
       thread meanwhile. */
    winrsc_lock();
    b->refcount++;
    winrsc_unlock();
    int r = wgetevent(b, &argv[0], ms);
    free_binding(b);
    if (r == Ev_Timeout)
        return A_Resume;
    if (r == Ev_Gone) {
        err_msg(141, nullptr);
        return A_Resume;
    }
    if (r != 0) {
        err_msg(143, w);
        return A_Resume;
    }
    dptr kw = &curpstate->k_window;
    if (kw->dword == D_File && file_wbinding(kw) == b)
        set_lasteventwin(kw);
    else
        set_lasteventwin(w);
    if (argv[0].dword == D_Integer && IntVal(argv[0]) == -11 && b->state != nullptr &&
        !(b->state->inputmask & Im_Close))
        f->status &= ~(Fs_Read | Fs_Write);
    return A_Continue;
}

int ZActive(dptr argv)
{
    if (wstates == nullptr)
        return A_Resume;
    struct wstate *ws = getactivewindow();
    if (ws == nullptr)
        return A_Resume;
    winrsc_lock();
    argv[0] = ws->linkedfile;
    winrsc_unlock();
    return argv[0].dword == D_File ? A_Continue : A_Resume;
}

int ZQueryPointer(dptr argv)
{
    pollevent();
    int x, y;
    if (argv[1].dword == D_Null) {
        query_rootpointer(&x, &y);
    } else if (argv[1].dword == D_File && (BlkLoc(argv[1])->file.status & Fs_Window)) {
        struct wbinding *b = file_wbinding(&argv[1]);
        if (b == nullptr || b->state == nullptr)
            return A_Resume;
        query_pointer(b, &x, &y);
    } else {
        err_msg(140, &argv[1]);
        return A_Resume;
    }
    MakeInt(x, &argv[0]);
    int rc = interp_slot(G_Func, argv);
    if (rc != A_Resume)
        return rc;
    MakeInt(y, &argv[0]);
    rc = interp_slot(G_Func, argv);
    if (rc != A_Resume)
        return rc;
    return A_Resume;
}

/*
 * read and reads of a window: typed lines and characters, with line
 * editing.  A line longer than one buffer goes on into the next.
 */
static int window_read(dptr f, word n, dptr result)
{
    struct wbinding *b = file_wbinding(f);
    if (b == nullptr || b->state == nullptr)
        return A_Resume;
    winrsc_lock();
    b->refcount++;
    winrsc_unlock();
    std::string text;
    long r;
    if (n < 0) {
        char buf[512];
        while ((r = wgetstrg(buf, sizeof buf, b)) == Ev_Full)
            text.append(buf, sizeof buf);
        if (r >= 0)
            text.append(buf, size_t(r));
        else if (!text.empty() && r == Ev_Eof)
            r = 0;
    } else {
        text.resize(size_t(n));
        r = wlongread(text.data(), 1, long(n), b);
        text.resize(r > 0 ? size_t(r) : 0);
    }
    free_binding(b);
    if (r == Ev_Gone) {
        err_msg(141, nullptr);
        return A_Resume;
    }
    if (r == Ev_Malformed) {
        err_msg(143, f);
        return A_Resume;
    }
    if (r < 0)
        return A_Resume;
    char *s = alcstr(text.data(), word(text.size()));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, word(text.size()), result);
    return A_Continue;
}

static int window_poll_fd()
{
    const plat_backend *b = window_backend();
    return b != nullptr ? b->connection_fd() : -1;
}

static const vq_hook_filler fill_window_input([] {
    vq_hooks.window_read = window_read;
    vq_hooks.find_active_windows = active_windows_of;
    vq_hooks.window_poll_fd = window_poll_fd;
});
