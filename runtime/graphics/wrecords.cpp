/*
 * The window records' allocators, releases and lists, the resource lock
 * that guards them, and the collector roots they hold (see wrecords.h).
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/hooks.h"
#include "runtime/threads.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wmedia.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/wtext.h"
#include "runtime/graphics/widgets/wcontrols.h"

struct wbinding *wbndngs = nullptr;
struct wstate *wstates = nullptr;
struct wcontext *wcntxts = nullptr;
struct wdisplay *wdsplys = nullptr;

/* Serial numbers count from 1 and are never reused in a run. */
static std::atomic<int> context_serial{0}, canvas_serial{0};

/* The controlled lock: it blocks outside the running count, so a thread
   waiting for it never holds up a collection. */
void winrsc_lock() { mutex_lock(MtxWindows); }
void winrsc_unlock() { mutex_unlock(MtxWindows); }

/* Linking at the head of a doubly linked list, newest first. */
template <typename T>
static void link_head(T **head, T *r)
{
    r->previous = nullptr;
    r->next = *head;
    if (*head != nullptr)
        (*head)->previous = r;
    *head = r;
}

template <typename T>
static void unlink(T **head, T *r)
{
    if (r->previous != nullptr)
        r->previous->next = r->next;
    else if (*head == r)
        *head = r->next;
    if (r->next != nullptr)
        r->next->previous = r->previous;
    r->previous = r->next = nullptr;
}

struct wbinding *alc_wbinding()
{
    struct wbinding *w = new (std::nothrow) wbinding();
    if (w == nullptr)
        return nullptr;
    w->refcount = 1;
    winrsc_lock();
    link_head(&wbndngs, w);
    winrsc_unlock();
    return w;
}

struct wstate *alc_winstate()
{
    struct wstate *ws = new (std::nothrow) wstate();
    if (ws == nullptr)
        return nullptr;
    ws->refcount = 1;
    ws->serial = ++canvas_serial;
    ws->status.fetch_or(Ws_Echo | Ws_TitleBar);
    ws->linkedfile = nulldesc;
    ws->eventqueue = nulldesc;
    ws->displaylist = nulldesc;
    ws->pointername = strdup("arrow");
    ws->kind = 1;
    ws->textureindex = -1;
    winrsc_lock();
    link_head(&wstates, ws);
    winrsc_unlock();
    return ws;
}

/* Every context starts with the fixed font, unmeasured: until its window
   measures it, rows and columns count 8-pixel columns and 16-pixel lines
   with ascent and descent 0, so a size given in them is the same on every
   machine whatever face it has. */
struct wcontext *alc_context(struct wbinding *w)
{
    struct wcontext *wc = new (std::nothrow) wcontext();
    struct wfont *f = new (std::nothrow) wfont();
    if (wc == nullptr || f == nullptr) {
        delete wc;
        delete f;
        return nullptr;
    }
    wc->refcount = 1;
    wc->serial = ++context_serial;
    wc->clipx = wc->clipy = 0;
    wc->clipw = wc->cliph = -1;
    wc->display = w->state != nullptr ? w->state->display : nullptr;
    wc->fg = 0x000000;
    wc->bg = 0xFFFFFF;
    wc->fgname = strdup("black");
    wc->bgname = strdup("white");
    wc->drawop = 13;
    wc->rgbmode = 2;
    wc->gamma = 2.2;
    f->name = strdup("fixed");
    f->ascent = 0;
    f->descent = 0;
    f->height = 16;
    f->maxwidth = 8;
    wc->font = f;
    wc->leading = 16;
    wc->fgpen = wc->fg;
    wc->linewidth = 1;
    wc->bkmode = 2;
    std::fill(std::begin(wc->patternbits), std::end(wc->patternbits), 0xFF);
    winrsc_lock();
    link_head(&wcntxts, wc);
    winrsc_unlock();
    return wc;
}

struct wdisplay *alc_display(const char *name)
{
    char buf[256] = "";
    if (name == nullptr) {
        const char *d = getenv("DISPLAY");
        if (d != nullptr)
            snprintf(buf, sizeof buf, "%s", d);
        name = buf;
    }
    if (strlen(name) >= 128)
        syserr("Environment variable DISPLAY is too long");
    winrsc_lock();
    for (struct wdisplay *d = wdsplys; d != nullptr; d = d->next) {
        if (strcmp(d->name, name) == 0) {
            d->refcount++;
            winrsc_unlock();
            return d;
        }
    }
    struct wdisplay *d = new (std::nothrow) wdisplay();
    if (d != nullptr) {
        d->refcount = 1;
        strcpy(d->name, name);
        link_head(&wdsplys, d);
    }
    winrsc_unlock();
    return d;
}

/* The native window goes with the state; the caller holds the lock. */
static void release_state(struct wstate *ws)
{
    free_initimage(ws);
    if (ws->shownwindow != nullptr && ws->shownwindow != ws->nativewindow)
        window_backend()->destroy(ws->shownwindow);
    if (ws->nativewindow != nullptr)
        window_backend()->destroy(ws->nativewindow);
    ws->shownwindow = ws->nativewindow = nullptr;
    free_3dsurface(ws);
    free(ws->windowlabel);
    free(ws->iconlabel);
    free(ws->pointername);
    free_controls(ws);
    unlink(&wstates, ws);
    delete ws;
}

static void release_context(struct wcontext *wc)
{
    free_3dcontext(wc);
    free(wc->fgname);
    free(wc->bgname);
    free(wc->patternname);
    if (wc->font != nullptr) {
        free(wc->font->name);
        delete wc->font;
    }
    unlink(&wcntxts, wc);
    delete wc;
}

void free_window(struct wstate *ws)
{
    winrsc_lock();
    if (--ws->refcount == 0)
        release_state(ws);
    winrsc_unlock();
}

void free_context(struct wcontext *wc)
{
    winrsc_lock();
    if (--wc->refcount == 0)
        release_context(wc);
    winrsc_unlock();
}

void free_binding(struct wbinding *w)
{
    winrsc_lock();
    if (--w->refcount == 0) {
        if (w->state != nullptr && --w->state->refcount == 0)
            release_state(w->state);
        if (w->context != nullptr && --w->context->refcount == 0)
            release_context(w->context);
        w->state = nullptr;
        w->context = nullptr;
        unlink(&wbndngs, w);
        delete w;
    }
    winrsc_unlock();
}

bool live_state(struct wstate *ws)
{
    for (struct wstate *s = wstates; s != nullptr; s = s->next)
        if (s == ws)
            return true;
    return false;
}

void wfreersc()
{
    /* Only the end of the run frees the records, after the other threads
       were stopped.  One stopped while it held the resource lock (an
       append to an event queue that had to collect) never lets it go, and
       its records may be half changed: they are left to the process's end
       instead of waiting for a lock that never comes. */
    if (is_concurrent && pthread_mutex_trylock(pool_mutex(MtxWindows)) != 0)
        return;
    while (wbndngs != nullptr) {
        struct wbinding *w = wbndngs;
        unlink(&wbndngs, w);
        delete w;
    }
    while (wstates != nullptr)
        release_state(wstates);
    while (wcntxts != nullptr)
        release_context(wcntxts);
    winrsc_unlock();
    media_close_all();
    wfont_release_all();
    palfree();
}

void wstate_dirty(struct wstate *ws, int x, int y, int w, int h)
{
    int x1 = std::min(x + w, ws->pixmapwidth), y1 = std::min(y + h, ws->pixmapheight);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= x1 || y >= y1)
        return;
    if (ws->dirtyx0 >= ws->dirtyx1) {
        ws->dirtyx0 = x;
        ws->dirtyy0 = y;
        ws->dirtyx1 = x1;
        ws->dirtyy1 = y1;
        return;
    }
    ws->dirtyx0 = std::min(ws->dirtyx0, x);
    ws->dirtyy0 = std::min(ws->dirtyy0, y);
    ws->dirtyx1 = std::max(ws->dirtyx1, x1);
    ws->dirtyy1 = std::max(ws->dirtyy1, y1);
}

uint32_t *const *canvas_rows(struct wstate *ws)
{
    if (ws->pixmap.empty() || ws->pixmapheight <= 0)
        return nullptr;
    size_t h = size_t(ws->pixmapheight), w = size_t(ws->pixmapwidth);
    if (ws->pixrows.size() != h || ws->pixrowsbase != ws->pixmap.data() || ws->pixrowswidth != ws->pixmapwidth) {
        ws->pixrows.resize(h);
        for (size_t r = 0; r < h; r++)
            ws->pixrows[r] = ws->pixmap.data() + r * w;
        ws->pixrowsbase = ws->pixmap.data();
        ws->pixrowswidth = ws->pixmapwidth;
    }
    return ws->pixrows.data();
}

void canvas_grow(struct wstate *ws, int w, int h)
{
    int nw = std::max(w, ws->pixmapwidth), nh = std::max(h, ws->pixmapheight);
    if (nw == ws->pixmapwidth && nh == ws->pixmapheight)
        return;
    std::vector<uint32_t> p(size_t(nw) * size_t(nh), 0xFFFFFF);
    if (uint32_t *const *rows = canvas_rows(ws))
        for (int r = 0; r < ws->pixmapheight; r++)
            std::copy_n(rows[r], ws->pixmapwidth, p.begin() + ptrdiff_t(r) * nw);
    ws->pixmap.swap(p);
    ws->pixmapwidth = nw;
    ws->pixmapheight = nh;
    canvas_rows(ws);
}

void canvas_rotate_rows(struct wstate *ws, int n, int k)
{
    uint32_t *const *rows = canvas_rows(ws);
    if (rows == nullptr || n > ws->pixmapheight || k <= 0 || k >= n)
        return;
    std::rotate(ws->pixrows.begin(), ws->pixrows.begin() + k, ws->pixrows.begin() + n);
}

/*
 * The event queues and linked files of every window state are language
 * values: the collector marks them, and updates them when it moves their
 * blocks.  It runs with every other thread stopped, so the list holds
 * still without the lock.
 */
static void mark_window_roots(void (*mark)(dptr))
{
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next) {
        mark(&ws->linkedfile);
        mark(&ws->eventqueue);
        mark(&ws->displaylist);
    }
}

static const vq_hook_filler fill_window_records([] { vq_hooks.mark_window_roots = mark_window_roots; });
