/*
 * The builtins that manage windows as objects: WAttrib sets and queries
 * attributes, Clone and Couple make window values that share a canvas or
 * a graphics context, Uncouple gives one up; Raise, Lower, WFlush, WSync,
 * Alert, WDefault and WindowContents act on a window or ask of it.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wevents.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/wtext.h"

/* Raise the error wattrib left pending: its value when it named one,
   else the argument. */
static void raise_attrib_error(dptr arg)
{
    struct threadstate *ts = get_curtstate();
    if (ts->pend_hasval)
        err_msg(0, nullptr);
    else
        err_msg(ts->pend_errnum != 0 ? ts->pend_errnum : 145, arg);
}

/* Which native changes an assignment asks for: 1 move, 2 resize. */
static int config_bits(const char *s, word len)
{
    static const struct {
        const char *prefix;
        int bits;
    } prefixes[] = {
        {"pos=", 1},   {"posx=", 1},  {"posy=", 1},   {"rows=", 2},    {"size=", 2},     {"width=", 2},
        {"lines=", 2}, {"height=", 2}, {"resize=", 2}, {"columns=", 2}, {"geometry=", 3},
    };
    for (const auto &p : prefixes) {
        word n = word(strlen(p.prefix));
        if (len > n && memcmp(s, p.prefix, size_t(n)) == 0)
            return p.bits;
    }
    return 0;
}

/*
 * WAttrib(w, a1, ...): first every assignment, in order, then the value
 * of every argument, generated in order.  Sizes and positions the
 * assignments set are applied to the native windows once, between the
 * two passes.
 */
int ZWAttrib(int nargs, dptr argv)
{
    struct wargs a;
    int r = window_or_texture_arg(nargs, argv, &a);
    if (r <= 0)
        return A_Resume;
    if (a.texture >= 0)
        return texture_wattrib(nargs, argv, &a);
    Tended<1> t;
    static thread_local char buf[4096];
    struct wbinding *cur = a.w;
    int bits = 0;
    for (int i = a.first; i <= nargs; i++) {
        dptr arg = &argv[i];
        int kind = wattrib_arg(arg);
        if (kind < 0)
            return A_Resume;
        if (kind == 0) {
            cur = file_wbinding(arg);
            continue;
        }
        if (memchr(StrLoc(*arg), '=', size_t(StrLen(*arg))) == nullptr)
            continue;
        if (cur == nullptr || cur->state == nullptr)
            return A_Resume;
        t[0] = nulldesc;
        r = wattrib(cur, StrLoc(*arg), long(StrLen(*arg)), &t[0], buf, sizeof buf);
        if (r == -8) {
            raise_attrib_error(arg);
            return A_Resume;
        }
        if (r == -5) {
            *arg = nulldesc;
            continue;
        }
        bits |= config_bits(StrLoc(*arg), StrLen(*arg));
    }

    if (bits != 0)
        do_config(a.w, bits);
    if (a.nown == 0)
        return A_Resume;
    /* The window is found again from its file after every value: while
       the value was suspended the program may have closed it. */
    dptr curfile = a.file;
    for (int i = a.first; i <= nargs; i++) {
        dptr arg = &argv[i];
        if (arg->dword == D_Null)
            continue;
        if (arg->dword == D_File) {
            curfile = arg;
            cur = file_wbinding(arg);
            if (bits != 0 && cur != nullptr && cur->state != nullptr)
                do_config(cur, bits);
            continue;
        }
        cur = file_wbinding(curfile);
        if (cur == nullptr || cur->state == nullptr)
            return A_Resume;
        const char *s = StrLoc(*arg);
        const char *eq = static_cast<const char *>(memchr(s, '=', size_t(StrLen(*arg))));
        long namelen = eq != nullptr ? long(eq - s) : long(StrLen(*arg));
        t[0] = nulldesc;
        r = wattrib(cur, s, namelen, &t[0], buf, sizeof buf);
        if (r == -8) {
            raise_attrib_error(arg);
            return A_Resume;
        }
        if (r == -5)
            continue;
        /* A text in the buffer goes to the string region; a longer one
           is there already. */
        if (Qual(t[0]) && StrLoc(t[0]) >= buf && StrLoc(t[0]) < buf + sizeof buf) {
            char *p = alcstr(StrLoc(t[0]), StrLen(t[0]));
            if (p == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            MakeStr(p, StrLen(t[0]), &t[0]);
        }
        argv[0] = t[0];
        int rc = interp_slot(G_Func, argv);
        if (rc != A_Resume)
            return rc;
    }
    return A_Resume;
}

/* A new window value over the binding: open for reading and writing. */
static bool new_window_value(struct wbinding *w, dptr result)
{
    word status = Fs_Window | Fs_Read | Fs_Write;
    if (w->context != nullptr && w->context->is3d)
        status |= Fs_Window3D;
    struct b_file *f = alcfile(w, status, &emptystr);
    if (f == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    MakeDesc(D_File, reinterpret_cast<union block *>(f), result);
    return true;
}

/*
 * A subwindow of parent: a canvas of its own inside the parent's native
 * window, with its own context and event queue.  The native window is
 * made once its attributes are set (make_subwindow).
 */
static bool child_window(struct wbinding *nw, struct wbinding *parent)
{
    struct wstate *ws = alc_winstate();
    if (ws == nullptr)
        return false;
    winrsc_lock();
    nw->state = ws;
    ws->display = parent->state->display;
    if (ws->display != nullptr)
        ws->display->refcount++;
    winrsc_unlock();
    ws->status.fetch_and(~Ws_TitleBar);
    struct wcontext *wc = alc_context(nw);
    if (wc == nullptr)
        return false;
    struct b_list *l = alclist(0, 8);
    if (l == nullptr)
        return false;
    winrsc_lock();
    nw->context = wc;
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &ws->eventqueue);
    ws->parent = parent;
    parent->refcount++;
    ws->childid = ++parent->state->childid;
    ws->x = wc->dx;
    ws->y = wc->dy;
    winrsc_unlock();
    return true;
}

static bool make_subwindow(struct wbinding *nw)
{
    struct wstate *ws = nw->state;
    struct wstate *ps = ws->parent->state;
    const plat_backend *b = window_backend();
    if (ps == nullptr || ps->nativewindow == nullptr || b == nullptr)
        return false;
    /* As for a top-level window, the font is measured only after the
       attributes, which count rows and columns in unmeasured cells. */
    struct wcontext *wc = nw->context;
    winrsc_lock();
    wfont_measure(wc);
    wc->leading = wc->font->height;
    ws->x = wc->dx;
    ws->y = wc->font->ascent + wc->dy;
    if (ws->width <= 0)
        ws->width = ps->width;
    if (ws->height <= 0)
        ws->height = ps->height;
    ws->pixmapwidth = ws->width;
    ws->pixmapheight = ws->height;
    ws->pixmap.assign(size_t(ws->width) * size_t(ws->height), 0xFFFFFF);
    int serial = ws->serial;
    winrsc_unlock();
    plat_window *pw = b->create_child(ps->nativewindow, reinterpret_cast<void *>(intptr_t(serial)), ws->posx,
                                      ws->posy, ws->width, ws->height);
    if (pw == nullptr)
        return false;
    winrsc_lock();
    ws->nativewindow = pw;
    if (!(ws->status.load() & Ws_HiddenCanvas)) {
        ws->shownwindow = pw;
        b->map(pw);
    }
    wstate_dirty(ws, 0, 0, ws->width, ws->height);
    winrsc_unlock();
    wpoll(true);
    return true;
}

/*
 * Clone(w, [w2,] attributes...): a new binding over w's canvas with a
 * copy of w's (or w2's) context, or with "g" a subwindow of w.
 */
int ZClone(int nargs, dptr argv)
{
    struct wargs a;
    int r = window_or_texture_arg(nargs, argv, &a);
    if (r <= 0)
        return A_Resume;
    int i = a.first;
    dptr second = nullptr;
    if (i <= nargs && argv[i].dword == D_File) {
        second = &argv[i];
        i++;
    }
    for (int k = i; k <= nargs; k++) {
        if (!Qual(argv[k])) {
            err_msg(103, &argv[k]);
            return A_Resume;
        }
    }
    int kind = 0;
    for (int k = i; k <= nargs && kind == 0; k++)
        if (StrLen(argv[k]) == 2 && (memcmp(StrLoc(argv[k]), "gl", 2) == 0 || memcmp(StrLoc(argv[k]), "gt", 2) == 0)) {
            kind = StrLoc(argv[k])[1] == 'l' ? 2 : 3;
            argv[k] = nulldesc;
        }
    /* A texture as the source is a canvas over that texture. */
    if (a.texture >= 0)
        kind = a.texture + 3;

    for (int k = i; k <= nargs && kind == 0; k++) {
        if (StrLen(argv[k]) == 1 && StrLoc(argv[k])[0] == 'g') {
            argv[k] = nulldesc;
            kind = 1;
        }
    }
    if (second != nullptr) {
        if (!is_window(second)) {
            err_msg(140, second);
            return A_Resume;
        }
        if (!window_usable(second)) {
            err_msg(142, second);
            return A_Resume;
        }
    }
    struct wbinding *nw = alc_wbinding();
    if (nw == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    if (kind == 0) {
        struct wbinding *src = second != nullptr ? file_wbinding(second) : a.w;
        winrsc_lock();
        nw->state = a.w->state;
        nw->state->refcount++;
        winrsc_unlock();
        struct wcontext *wc = clone_context(nw, src->context);
        if (wc == nullptr) {
            free_binding(nw);
            err_msg(305, nullptr);
            return A_Resume;
        }
        winrsc_lock();
        nw->context = wc;
        winrsc_unlock();
    } else if (kind >= 3) {
        if (make_texture_canvas(nw, a.w, kind - 3) != Succeeded) {
            free_binding(nw);
            return A_Resume;
        }
    } else if (!child_window(nw, a.w) || (kind == 2 && gl3d_new_context(nw) != Succeeded)) {
        /* A 3D subwindow has the 3D context and display list of its own
           before its attributes are applied, as a 3D window has. */
        free_binding(nw);
        err_msg(305, nullptr);
        return A_Resume;
    }
    Tended<1> t;
    char buf[128];
    for (int k = i; k <= nargs; k++) {
        if (argv[k].dword == D_Null)
            continue;
        r = wattrib(nw, StrLoc(argv[k]), long(StrLen(argv[k])), &t[0], buf, sizeof buf);
        if (r == -8 || r == -5) {
            free_binding(nw);
            if (r == -8)
                raise_attrib_error(&argv[k]);
            return A_Resume;
        }
    }
    if ((kind == 1 || kind == 2) && !make_subwindow(nw)) {
        free_binding(nw);
        return A_Resume;
    }
    if (kind == 2 && gl3d_make_canvas(nw) != Succeeded) {
        free_binding(nw);
        return A_Resume;
    }
    if (!new_window_value(nw, &argv[0])) {
        free_binding(nw);
        return A_Resume;
    }
    if (kind == 1 || kind == 2)
        linkfiletowindow(nw, &BlkLoc(argv[0])->file);
    return A_Continue;
}

/* Couple(w1, w2): a new binding over w1's canvas using w2's context. */
int ZCouple(dptr argv)
{
    if (!is_window(&argv[1])) {
        err_msg(140, &argv[1]);
        return A_Resume;
    }
    if (!is_window(&argv[2])) {
        err_msg(140, &argv[2]);
        return A_Resume;
    }
    struct wbinding *w1 = file_wbinding(&argv[1]), *w2 = file_wbinding(&argv[2]);
    if (w1 == nullptr || w1->state == nullptr || w2 == nullptr || w2->context == nullptr)
        return A_Resume;
    struct wbinding *nw = alc_wbinding();
    if (nw == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    winrsc_lock();
    nw->state = w1->state;
    rebind(nw, w2);
    nw->context->refcount++;
    nw->state->refcount++;
    winrsc_unlock();
    if (!new_window_value(nw, &argv[0])) {
        free_binding(nw);
        return A_Resume;
    }
    return A_Continue;
}

/* Uncouple(w): the window value is closed and gives up its binding; the
   canvas lives on while another binding uses it. */
int ZUncouple(dptr argv)
{
    if (!is_window(&argv[1])) {
        err_msg(140, &argv[1]);
        return A_Resume;
    }
    struct b_file *f = &BlkLoc(argv[1])->file;
    if (!(f->status & (Fs_Read | Fs_Write))) {
        err_msg(142, &argv[1]);
        return A_Resume;
    }
    struct wbinding *w = file_wbinding(&argv[1]);
    f->status = Fs_Window;
    f->fd.fp = nullptr;
    if (w != nullptr) {
        winrsc_lock();
        struct wstate *ws = w->state;
        if (ws != nullptr && ws->linkedfile.dword == D_File && &BlkLoc(ws->linkedfile)->file == f)
            ws->linkedfile = nulldesc;
        winrsc_unlock();
        free_binding(w);
    }
    argv[0] = argv[1];
    return A_Continue;
}

int ZRaise(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    raiseWindow(a.w);
    return window_result(&a, argv);
}

int ZLower(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    lowerWindow(a.w);
    return window_result(&a, argv);
}

/* Drawing reaches the screen at every poll: a flush polls now. */
int ZWFlush(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    wpoll(true);
    return window_result(&a, argv);
}

int ZWSync(dptr argv)
{
    wpoll(true);
    argv[0] = argv[1];
    return A_Continue;
}

int ZAlert(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    word volume;
    if (a.first <= nargs && !def_int_warg(&argv[a.first], 0, &volume))
        return A_Resume;
    walert();
    return window_result(&a, argv);
}

/* There is no store of per-program defaults here: WDefault checks its
   arguments and fails. */
int ZWDefault(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown < 2) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    Tended<2> t;
    for (int k = 0; k < 2; k++) {
        if (!cnv_str(&argv[a.first + k], &t[k])) {
            err_msg(103, &argv[a.first + k]);
            return A_Resume;
        }
    }
    return A_Resume;
}
