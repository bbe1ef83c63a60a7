/*
 * Text output on windows (see wtext.h).  Text is drawn straight onto the
 * window state's canvas with the face's glyph bitmaps, a run of printable
 * bytes at a time, and marked as not shown, so the message loop presents
 * it with its next poll: a program writing many lines pays for one present
 * per poll, not one per line.  A line feed at the bottom turns the
 * canvas's table of rows rather than moving its pixels.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "runtime/builtin.h"
#include "runtime/hooks.h"
#include "runtime/threads.h"
#include "runtime/graphics/raster/wdraw.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wtext.h"

/* The canvas holds 0x00RRGGBB; a context's colours are 0x00BBGGRR. */
static uint32_t canvas_rgb(uint32_t c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void wfont_measure(struct wcontext *wc)
{
    struct wfont *f = wc->font;
    if (f == nullptr || f->face != nullptr)
        return;
    const struct wface *face = wfont_face(f->name != nullptr ? f->name : "fixed");
    if (face == nullptr)
        face = wfont_face("fixed");
    if (face == nullptr)
        return;
    f->face = face;
    f->ascent = wfont_ascent(face);
    f->descent = wfont_descent(face);
    f->height = wfont_height(face);
    f->maxwidth = wfont_maxwidth(face);
    wc->leading = f->height;
}

/* The part of the canvas a context may draw in. */
static void clip_box(const struct wstate *ws, const struct wcontext *wc, int *x0, int *y0, int *x1, int *y1)
{
    *x0 = 0;
    *y0 = 0;
    *x1 = ws->pixmapwidth;
    *y1 = ws->pixmapheight;
    if (wc->clipw >= 0) {
        *x0 = std::max(*x0, wc->clipx);
        *y0 = std::max(*y0, wc->clipy);
        *x1 = std::min(*x1, wc->clipx + wc->clipw);
        *y1 = std::min(*y1, wc->clipy + wc->cliph);
    }
}

/* Fill a rectangle of the canvas with the background, within the clip;
   the caller holds the resource lock. */
static void fill_background(struct wstate *ws, struct wcontext *wc, int x, int y, int w, int h)
{
    int x0, y0, x1, y1;
    clip_box(ws, wc, &x0, &y0, &x1, &y1);
    x0 = std::max(x0, x);
    y0 = std::max(y0, y);
    x1 = std::min(x1, x + w);
    y1 = std::min(y1, y + h);
    if (x0 >= x1 || y0 >= y1)
        return;
    uint32_t bg = canvas_rgb(wc->bg);
    uint32_t *const *rows = canvas_rows(ws);
    for (int r = y0; r < y1; r++)
        std::fill(rows[r] + x0, rows[r] + x1, bg);
    wstate_dirty(ws, x0, y0, x1 - x0, y1 - y0);
}

/*
 * A run is drawn only when its box lies within the canvas vertically and
 * starts no further right than its right edge; the cursor advances in any
 * case, so text past the edge is lost rather than wrapped.
 */
void xdis(struct wbinding *w, const char *s, size_t n)
{
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    wfont_measure(wc);
    const struct wface *face = wc->font->face;
    if (face == nullptr || n == 0)
        return;
    int tw = wfont_textwidth(face, s, n);
    int left = ws->x, right = ws->x + tw, top = ws->y - wc->font->ascent, bottom = ws->y + wc->font->descent;
    winrsc_lock();
    if (left <= ws->width && right >= 0 && top >= 0 && bottom <= ws->height && canvas_rows(ws) != nullptr) {
        fill_background(ws, wc, left, top, tw, bottom - top);
        rs_canvas c{canvas_rows(ws), ws->pixmapwidth, ws->pixmapheight};
        rs_gc gc;
        rs_gc_init(&gc, canvas_rgb(wc->fg), canvas_rgb(wc->bg));
        gc.clipx = wc->clipx;
        gc.clipy = wc->clipy;
        gc.clipw = wc->clipw;
        gc.cliph = wc->cliph;
        canvas_text(&c, &gc, face, ws->x, ws->y, s, n, nullptr);
    }
    winrsc_unlock();
    ws->x += tw;
}

static void spaces(struct wbinding *w, int count)
{
    static const char blanks[] = "        ";
    while (count > 0) {
        int k = std::min(count, 8);
        xdis(w, blanks, size_t(k));
        count -= k;
    }
}

/*
 * The line feed at the bottom: the lines move up by one and the freed
 * rows take the background; the cursor stays on the last line.  Rows up
 * to the cursor line's bottom (at most the canvas less a line) show the
 * rows a line below them, and rows from the cursor line's top to the
 * window's bottom are cleared.  Where those moves stay within the window
 * and leave no row between unmoved and uncleared, as they do whenever the
 * last line was at the bottom, turning the window's rows in the table is
 * the same; otherwise (a cursor put below the window, a leading taller
 * than the line) the rows are copied.
 */
static void scroll_up(struct wstate *ws, struct wcontext *wc)
{
    ws->y -= wc->leading;
    int bottom = ws->y + wc->font->descent;
    winrsc_lock();
    uint32_t *const *rows = canvas_rows(ws);
    int width = ws->pixmapwidth, lead = wc->leading, height = std::min(ws->height, ws->pixmapheight);
    int keep = std::min(bottom, ws->pixmapheight - lead);
    int from = std::max(0, bottom - wc->font->height);
    if (rows != nullptr && keep > 0 && lead > 0) {
        if (lead < height && from <= keep && keep <= height && from <= height - lead)
            canvas_rotate_rows(ws, height, lead);
        else
            for (int r = 0; r < keep; r++)
                memcpy(rows[r], rows[r + lead], size_t(width) * sizeof **rows);
    }
    uint32_t bg = canvas_rgb(wc->bg);
    for (int r = from; rows != nullptr && r < height; r++)
        std::fill(rows[r], rows[r] + width, bg);
    wstate_dirty(ws, 0, 0, ws->pixmapwidth, ws->pixmapheight);
    winrsc_unlock();
}

/* The erase of a backspace or delete: the typed ring tells which
   character it removes, so echoed input can be taken back. */
static void erase_typed(struct wbinding *w, int c)
{
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    /* typedindex is where the next typed byte goes: -1 is the latest. */
    int base = ws->typedindex;
    int i = 1;
    while (i < 256 && ws->typed[(base - i) & 255] != c)
        i++;
    if (i == 256)
        return;
    for (i++; i < 256; i++) {
        unsigned char &t = ws->typed[(base - i) & 255];
        if (isprint(t) && t < 128) {
            char ch = char(t);
            int back = wfont_textwidth(wc->font->face, &ch, 1);
            t = static_cast<unsigned char>(c);
            int oldx = ws->x;
            ws->x -= back;
            int newx = ws->x;
            while (ws->x < oldx) {
                int before = ws->x;
                spaces(w, 1);
                if (ws->x == before)
                    break;
            }
            ws->x = newx;
            return;
        }
    }
}

int wputc(int c, struct wbinding *w)
{
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    if (ws == nullptr || wc == nullptr)
        return 0;
    wfont_measure(wc);
    switch (c) {
    case 8:
    case 127:
        if (wc->font->face != nullptr)
            erase_typed(w, c);
        break;
    case 7:
        break;
    case 9: {
        int mw = wc->font->maxwidth;
        int col = mw != 0 ? ws->x / mw : ws->x;
        spaces(w, 8 - col % 8);
        break;
    }
    case 10:
        ws->y += wc->leading;
        if (ws->y + wc->font->descent > ws->height)
            scroll_up(ws, wc);
        ws->x = wc->dx;
        break;
    case 13:
        ws->x = wc->dx;
        break;
    default: {
        char ch = char(c);
        xdis(w, &ch, 1);
        break;
    }
    }
    return 0;
}

/* Bytes of 128 and more are characters of their own (Latin-1) but not
   printable in the C library's sense: they are drawn one by one. */
void wputstr(struct wbinding *w, const char *s, size_t n)
{
    if (w->state == nullptr || w->context == nullptr)
        return;
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 128 && isprint(c))
            continue;
        if (i > start)
            xdis(w, s + start, i - start);
        wputc(c, w);
        start = i + 1;
    }
    if (n > start)
        xdis(w, s + start, n - start);
}

void gotorc(struct wbinding *w, int row, int col)
{
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    wfont_measure(wc);
    ws->y = (row - 1) * wc->leading + wc->font->ascent + wc->dy;
    ws->x = (col - 1) * wc->font->maxwidth + wc->dx;
}

void gotoxy(struct wbinding *w, int x, int y)
{
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    ws->x = x + wc->dx;
    ws->y = y + wc->dy;
}

/*
 * write, writes and stop on a window file.  Waiting for the resource lock
 * lets a collection move the string region, so a concurrent program's
 * text is copied first.
 */
static int window_write(struct b_file *f, const char *s, word n)
{
    struct wbinding *w = static_cast<struct wbinding *>(f->fd.fp);
    if (w == nullptr || w->state == nullptr || w->context == nullptr ||
        (w->state->status.load() & Ws_Destroyed))
        return -1;
    std::string copy;
    if (is_concurrent) {
        copy.assign(s, size_t(n));
        s = copy.data();
    }
    wputstr(w, s, size_t(n));
    return 0;
}

static const vq_hook_filler fill_text_output([] { vq_hooks.window_write = window_write; });
