/*
 * Opening and closing windows: `open` with a window mode makes a binding
 * over a new window state and context through wopen, and `close` ends it
 * through wclose.  A window is made hidden, given its size and canvas,
 * created natively, shown and filled with the background.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/hooks.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wevents.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/wtext.h"

/* Set once the first window chose its back end; read without a lock by
   every poll. */
std::atomic<const plat_backend *> the_backend{nullptr};

const plat_backend *window_backend()
{
    return the_backend.load(std::memory_order_acquire);
}

/* A closed binding, or a file whose window was released: no state. */
static struct wbinding *file_binding(struct b_file *f)
{
    return static_cast<struct wbinding *>(f->fd.fp);
}

/* Set by wopengl around its wopen: the new window is a 3D one. */
static thread_local bool opening_gl = false;

struct wbinding *wopen(const char *name, dptr eventlist, dptr attrs, int nattrs, int *err)
{
    const plat_backend *b = plat_choose();
    if (b == nullptr) {
        set_errortext(144);
        *err = -1;
        return nullptr;
    }
    the_backend.store(b, std::memory_order_release);

    struct wbinding *w = alc_wbinding();
    if (w == nullptr) {
        *err = -2;
        return nullptr;
    }
    struct wstate *ws = alc_winstate();
    struct wdisplay *d = alc_display(nullptr);
    if (ws == nullptr || d == nullptr) {
        free_binding(w);
        *err = -2;
        return nullptr;
    }
    winrsc_lock();
    w->state = ws;
    winrsc_unlock();
    ws->display = d;
    struct wcontext *wc = alc_context(w);
    if (wc == nullptr) {
        free_binding(w);
        *err = -2;
        return nullptr;
    }
    winrsc_lock();
    w->context = wc;
    winrsc_unlock();
    /* A 3D context's defaults come before the attribute texts, which then
       hold over them. */
    if (opening_gl && gl3d_new_context(w) != -7) {
        free_binding(w);
        *err = -2;
        return nullptr;
    }
    winrsc_lock();
    ws->eventqueue = *eventlist;
    ws->height = ws->width = 0;
    ws->windowlabel = strdup(name);
    ws->iconlabel = strdup(name);
    winrsc_unlock();

    /* The attributes, in order, before the native window exists: they
       only record what the window is to be. */
    Tended<2> t;
    char abuf[256];
    for (int i = 0; i < nattrs; i++) {
        if (!cnv_str(&attrs[i], &t[1])) {
            free_binding(w);
            set_pending_error(109);
            *err = i;
            return nullptr;
        }
        t[0] = nulldesc;
        int r = wattrib(w, StrLoc(t[1]), long(StrLen(t[1])), &t[0], abuf, sizeof abuf);
        if (r == -8 || r == -5) {
            free_binding(w);
            if (r == -5)
                set_errortext(145);
            *err = r == -8 ? i : -1;
            return nullptr;
        }
    }

    winrsc_lock();
    ws->posx = std::max(ws->posx, 0);
    ws->posy = std::max(ws->posy, 0);
    /* Measured once the attributes are in, whichever font they chose;
       the leading becomes the font's height even if one was given. */
    wfont_measure(wc);
    wc->leading = wc->font->height;
    ws->x = wc->dx;
    ws->y = wc->font->ascent + wc->dy;
    /* The default client area: 80 columns by 12 lines of the font. */
    if (ws->width == 0)
        ws->width = 80 * wc->font->maxwidth;
    if (ws->height == 0)
        ws->height = 12 * wc->font->height;
    ws->pixmapwidth = ws->width;
    ws->pixmapheight = ws->height;
    ws->pixmap.assign(size_t(ws->width) * size_t(ws->height), 0);
    /* The canvas holds 0x00RRGGBB; a context's colours are 0x00BBGGRR. */
    uint32_t bg = ((wc->bg & 0xFF) << 16) | (wc->bg & 0xFF00) | ((wc->bg >> 16) & 0xFF);
    std::fill(ws->pixmap.begin(), ws->pixmap.end(), bg);
    int serial = ws->serial;
    winrsc_unlock();
    draw_initimage(w);

    /* A native window that cannot be made is an open that fails. */
    void *cookie = reinterpret_cast<void *>(intptr_t(serial));
    plat_window *pw = opening_gl ? gl3d_create_window(b, cookie, name, ws->posx, ws->posy, ws->width, ws->height)
                                 : b->create(cookie, name, ws->posx, ws->posy, ws->width, ws->height);
    if (pw == nullptr) {
        free_binding(w);
        set_errortext(144);
        *err = -1;
        return nullptr;
    }
    winrsc_lock();
    ws->nativewindow = pw;
    if (opening_gl && gl3d_make_canvas(w) != -7) {
        winrsc_unlock();
        free_binding(w);
        set_errortext(144);
        *err = -1;
        return nullptr;
    }
    if (!(ws->status.load() & Ws_HiddenCanvas)) {
        ws->shownwindow = pw;
        b->map(pw);
        if (ws->canvas == 1)
            b->iconify(pw);
        else if (ws->canvas == 2 || ws->fullscreen)
            b->set_state(pw, ws->fullscreen != 0, true);
    }
    if (ws->pointername != nullptr && strcmp(ws->pointername, "arrow") != 0)
        b->set_cursor(pw, ws->pointername);

    wstate_dirty(ws, 0, 0, ws->width, ws->height);
    if (ws->shownwindow != nullptr) {
        b->present(ws->shownwindow, canvas_rows(ws), ws->pixmapwidth, ws->pixmapheight, 0, 0, ws->width,
                   ws->height);
        ws->dirtyx0 = ws->dirtyx1 = 0;
    }
    winrsc_unlock();
    return w;
}

struct wbinding *wopengl(const char *name, dptr eventlist, dptr attrs, int nattrs, int *err)
{
    opening_gl = true;
    struct wbinding *w = wopen(name, eventlist, attrs, nattrs, err);
    opening_gl = false;
    return w;
}

int wclose(struct wbinding *w)
{
    wpoll(true);
    winrsc_lock();
    struct wstate *ws = w->state;
    if (ws != nullptr) {
        /* A window the program closes queues no close event, and its
           destruction never ends the program: the native window goes at
           once, before any message could name it. */
        ws->inputmask &= ~Im_Close;
        if (ws->refcount > 1 && ws->nativewindow != nullptr) {
            window_backend()->destroy(ws->nativewindow);
            ws->nativewindow = ws->shownwindow = nullptr;
            ws->status.fetch_or(Ws_Destroyed);
            ws->refcount--;
            w->state = nullptr;
        }
    }
    winrsc_unlock();
    free_binding(w);
    return 1;
}

struct b_file *open_window_file(dptr name, word status, int nargs, dptr argv)
{
    /* The event list lives in the result slot, where the collector sees
       it, until the window state holds it. */
    struct b_list *l = alclist(0, 8);
    if (l == nullptr) {
        err_msg(0, nullptr);
        return nullptr;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &argv[0]);
    std::string cname(StrLoc(*name), size_t(StrLen(*name)));
    int err = 0;
    int nattrs = nargs > 2 ? nargs - 2 : 0;
    struct wbinding *w = (status & Fs_Window3D) ? wopengl(cname.c_str(), &argv[0], &argv[3], nattrs, &err)
                                                : wopen(cname.c_str(), &argv[0], &argv[3], nattrs, &err);
    if (w == nullptr) {
        if (err >= 0) {
            /* The attribute's own error, naming the argument unless it
               named its value. */
            struct threadstate *ts = get_curtstate();
            if (ts->pend_hasval)
                err_msg(0, nullptr);
            else
                err_msg(ts->pend_errnum != 0 ? ts->pend_errnum : 145, &argv[3 + err]);
        }
        else if (err == -2)
            err_msg(305, nullptr);
        return nullptr;
    }
    struct b_file *fb = alcfile(w, status & (Fs_Window | Fs_Window3D | Fs_Read | Fs_Write), name);
    if (fb == nullptr) {
        wclose(w);
        err_msg(0, nullptr);
        return nullptr;
    }
    linkfiletowindow(w, fb);
    return fb;
}

/*
 * The file keeps its window bit alone, and gives up the binding: nothing
 * can reach the records that wclose released through it.
 */
void close_window_file(struct b_file *f)
{
    struct wbinding *w = file_binding(f);
    f->status = Fs_Window;
    f->fd.fp = nullptr;
    if (w == nullptr)
        return;
    winrsc_lock();
    if (w->state != nullptr)
        w->state->linkedfile = nulldesc;
    winrsc_unlock();
    wclose(w);
}

static const char *window_label(struct b_file *f)
{
    struct wbinding *w = file_binding(f);
    if (w == nullptr || w->state == nullptr)
        return nullptr;
    return w->state->windowlabel;
}

static int window_serials(struct b_file *f, word *canvas, word *context)
{
    struct wbinding *w = file_binding(f);
    if (w == nullptr || w->state == nullptr || w->context == nullptr)
        return 0;
    *canvas = w->state->serial;
    *context = w->context->serial;
    return 1;
}

static const vq_hook_filler fill_window_files([] {
    vq_hooks.window_label = window_label;
    vq_hooks.window_serials = window_serials;
});
