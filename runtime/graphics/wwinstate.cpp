/*
 * The window-state settings behind the attributes and the window
 * builtins: how the canvas is shown, its labels, text cursor and pointer
 * shape, the display, the clipboard, the pointer position and the
 * stacking order.  Each works before the native window exists (open
 * applies its attributes first) by recording what the window is to be.
 */
#include <cstring>
#include <string>

#include "runtime/builtin.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

/* Show the native window if it is hidden, with its whole canvas. */
static void show_window(const plat_backend *b, struct wstate *ws)
{
    winrsc_lock();
    if (ws->shownwindow == nullptr && ws->nativewindow != nullptr) {
        ws->shownwindow = ws->nativewindow;
        b->map(ws->shownwindow);
        wstate_dirty(ws, 0, 0, ws->width, ws->height);
    }
    winrsc_unlock();
}

int setcanvas(struct wbinding *w, const char *s)
{
    struct wstate *ws = w->state;
    const plat_backend *b = window_backend();
    bool created = ws->nativewindow != nullptr && b != nullptr;
    if (strcmp(s, "hidden") == 0) {
        ws->status.fetch_or(Ws_HiddenCanvas);
        winrsc_lock();
        if (ws->shownwindow != nullptr) {
            b->unmap(ws->shownwindow);
            ws->shownwindow = nullptr;
        }
        winrsc_unlock();
        return -7;
    }
    int mode = strcmp(s, "normal") == 0 ? 0 : strcmp(s, "iconic") == 0 ? 1 : strcmp(s, "maximal") == 0 ? 2 : -1;
    if (mode < 0)
        return -8;
    bool was_hidden = ws->status.fetch_and(~Ws_HiddenCanvas) & Ws_HiddenCanvas;
    int before = ws->canvas;
    ws->canvas = mode;
    if (!created)
        return -7;
    show_window(b, ws);
    plat_window *pw = ws->nativewindow;
    if (mode == 1)
        b->iconify(pw);
    else if (mode == 2)
        b->set_state(pw, false, true);
    else if (before == 2)
        b->set_state(pw, false, false);
    else if (before == 1)
        b->map(pw);
    if (mode == 0 && was_hidden && ws->fullscreen)
        b->set_state(pw, true, true);
    wpoll(true);
    return -7;
}

const char *getcanvas(struct wbinding *w)
{
    struct wstate *ws = w->state;
    if ((ws->status.load() & Ws_HiddenCanvas) || (ws->nativewindow != nullptr && ws->shownwindow == nullptr))
        return "hidden";
    static const char *const names[] = {"normal", "iconic", "maximal"};
    return names[ws->canvas >= 0 && ws->canvas <= 2 ? ws->canvas : 0];
}

/* A label of any length, replaced under the resource lock. */
static int set_label(struct wbinding *w, char **label, const char *s, size_t len, bool shown)
{
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy == nullptr) {
        set_pending_error(305);
        return -8;
    }
    memcpy(copy, s, len);
    copy[len] = '\0';
    winrsc_lock();
    free(*label);
    *label = copy;
    plat_window *pw = w->state->nativewindow;
    winrsc_unlock();
    if (shown && pw != nullptr)
        window_backend()->set_title(pw, copy);
    return -7;
}

int setwindowlabel(struct wbinding *w, const char *s, size_t len)
{
    return set_label(w, &w->state->windowlabel, s, len, w->state->canvas != 1);
}

int seticonlabel(struct wbinding *w, const char *s, size_t len)
{
    return set_label(w, &w->state->iconlabel, s, len, w->state->canvas == 1);
}

int setcursor(struct wbinding *w, int on)
{
    if (on)
        w->state->status.fetch_or(Ws_Cursor);
    else
        w->state->status.fetch_and(~Ws_Cursor);
    return -7;
}

/* The pointer shapes a program may name. */
static bool known_pointer(const char *s)
{
    static const char *const names[] = {"arrow", "cross", "ibeam", "uparrow", "wait", "starting", "icon",
                                        "size", "sizenesw", "sizens", "sizenwse", "sizewe", "no"};
    for (const char *n : names)
        if (strcmp(n, s) == 0)
            return true;
    return false;
}

int setpointer(struct wbinding *w, const char *s)
{
    struct wstate *ws = w->state;
    if (!known_pointer(s))
        return -5;
    if (ws->nativewindow != nullptr && !window_backend()->set_cursor(ws->nativewindow, s))
        return -5;
    char *copy = strdup(s);
    if (copy == nullptr)
        return -5;
    winrsc_lock();
    free(ws->pointername);
    ws->pointername = copy;
    winrsc_unlock();
    return -7;
}

/* The display in use: the name the window system was reached by, or
   "null" without one. */
const char *getdisplay(struct wbinding *w)
{
    const plat_backend *b = window_backend();
    if (b == nullptr || b == &plat_null_backend || w->state->display == nullptr)
        return "null";
    return w->state->display->name;
}

int setdisplay(struct wbinding *w, const char *s)
{
    return strcmp(s, getdisplay(w)) == 0 ? -7 : -5;
}

int setimage(struct wbinding *)
{
    return -5;
}

int setfullscreen(struct wbinding *w, int on)
{
    struct wstate *ws = w->state;
    if (ws->parent != nullptr)
        return -5;
    if ((ws->fullscreen != 0) == (on != 0))
        return -7;
    ws->fullscreen = on;
    if (ws->shownwindow != nullptr) {
        window_backend()->set_state(ws->shownwindow, true, on != 0);
        wpoll(true);
    }
    return -7;
}

int allowresize(struct wbinding *w, int on)
{
    struct wstate *ws = w->state;
    if (on)
        ws->status.fetch_or(Ws_Resizable);
    else
        ws->status.fetch_and(~Ws_Resizable);
    if (ws->nativewindow != nullptr)
        window_backend()->size_lock(ws->nativewindow, !on, ws->width, ws->height);
    return -7;
}

/* Lines keep their LF on the clipboard, as other programs here expect. */
int setselection(struct wbinding *w, const char *s, size_t len)
{
    plat_window *pw = w->state->nativewindow;
    if (pw == nullptr || !window_backend()->set_selection(pw, s, len))
        return -5;
    return -7;
}

int getselection(struct wbinding *w, dptr answer)
{
    plat_window *pw = w->state->nativewindow;
    std::string t;
    if (pw == nullptr || !window_backend()->get_selection(pw, &t))
        return 0;
    /* Text from a program that ends its lines with CR LF reads as ours. */
    std::string u;
    u.reserve(t.size());
    for (size_t i = 0; i < t.size(); i++)
        if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n'))
            u += t[i];
    char *p = alcstr(u.data(), word(u.size()));
    if (p == nullptr)
        return 0;
    MakeStr(p, word(u.size()), answer);
    return 1;
}

/* A window that is not shown has no pointer of its own: it answers
   where the pointer was last seen in it. */
int query_pointer(struct wbinding *w, int *x, int *y)
{
    struct wstate *ws = w->state;
    int px, py;
    if (ws->shownwindow != nullptr && window_backend()->query_pointer(ws->shownwindow, &px, &py)) {
        ws->pointerx = px;
        ws->pointery = py;
    }
    *x = ws->pointerx;
    *y = ws->pointery;
    return -7;
}

int query_rootpointer(int *x, int *y)
{
    const plat_backend *b = window_backend();
    if (b == nullptr || !b->query_rootpointer(x, y)) {
        *x = *y = 0;
        return -5;
    }
    return -7;
}

int lowerWindow(struct wbinding *w)
{
    if (w->state->nativewindow != nullptr)
        window_backend()->lower(w->state->nativewindow);
    return -7;
}

int raiseWindow(struct wbinding *w)
{
    if (w->state->nativewindow != nullptr)
        window_backend()->raise(w->state->nativewindow);
    return -7;
}

int rebind(struct wbinding *w, struct wbinding *w2)
{
    w->context = w2->context;
    return -7;
}

int walert()
{
    const plat_backend *b = window_backend();
    if (b != nullptr)
        b->bell();
    return -7;
}
