/*
 * The drawing frame of every primitive on a window: the canvas of the
 * window state, the context's settings turned into the rasteriser's, and
 * afterwards the changed rectangle marked as not yet shown.  Contexts keep
 * colours as 0x00BBGGRR (red lowest) and canvases as 0x00RRGGBB, so every
 * colour is turned round here, once per primitive.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/graphics/raster/rspaint.h"
#include "runtime/graphics/raster/wdraw.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"

namespace {

// Draws on a window's canvas: the drawing functions have begin build a frame from the binding,
// hand its canvas and settings to the rasteriser, and let end pass the touched rectangle to the
// window state. The frame holds a copy of the context's settings, so a function may change the pen
// without altering the context. Further down, pixels are read back or turned into text, and curves
// and circles are broken into calls of the drawing functions. Colours go through a swap of their
// outer bytes, 0x00112233 becoming 0x00332211.
uint32_t canvas_colour(uint32_t bgr)
{
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// Lives on the caller's stack for one primitive. When begin answers false nothing in it has been
// filled, so the caller must return without calling end.
struct frame {
    struct wstate *ws;
    rs_canvas canvas;
    rs_gc gc;
    rs_box touched;
};

/* False when the window has no canvas to draw on. */
bool begin(struct wbinding *w, frame *f)
{
    struct wstate *ws = w != nullptr ? w->state : nullptr;
    struct wcontext *wc = w != nullptr ? w->context : nullptr;
    uint32_t *const *rows = ws != nullptr && wc != nullptr ? canvas_rows(ws) : nullptr;
    if (rows == nullptr)
        return false;
    f->ws = ws;
    f->canvas = rs_canvas{rows, ws->pixmapwidth, ws->pixmapheight};
    rs_gc &gc = f->gc;
    rs_gc_init(&gc, canvas_colour(wc->fgpen), canvas_colour(wc->bg));
    gc.clipx = wc->clipx;
    gc.clipy = wc->clipy;
    gc.clipw = wc->clipw;
    gc.cliph = wc->cliph;
    // rs_make_ink masks op - 1 to four bits, so 17 would quietly act as operation 1; a value
    // outside 1..16 becomes a plain copy instead.
    gc.op = wc->drawop >= 1 && wc->drawop <= 16 ? wc->drawop : Rop_Copy;
    gc.linewidth = wc->linewidth;
    gc.linestyle = wc->linestyle;
    gc.bkmode = wc->bkmode;
    gc.fillstyle = wc->fillstyle;
    memcpy(gc.pattern, wc->patternbits, sizeof gc.pattern);
    // Equal edges stand for nothing touched, and end returns early if the box is still like this
    // after drawing.
    f->touched = rs_box{0, 0, 0, 0};
    return true;
}

/* Under the resource lock: the thread that polls takes the rectangle as
   it shows the canvas. */
void end(frame *f)
{
    const rs_box &b = f->touched;
    if (b.x0 >= b.x1)
        return;
    winrsc_lock();
    // The box leaves out its right and bottom edges, so the differences are the sizes: x0 = 10 and
    // x1 = 14 cover 4 columns.
    wstate_dirty(f->ws, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    winrsc_unlock();
}

} // namespace

void drawpoints(struct wbinding *w, const rs_point *p, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    /* points are the foreground itself, whatever the drawing operation */
    f.gc.pen = canvas_colour(w->context->fg);
    rs_points(&f.canvas, &f.gc, p, n, &f.touched);
    end(&f);
}

void drawlines(struct wbinding *w, const rs_point *p, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_lines(&f.canvas, &f.gc, p, n, &f.touched);
    end(&f);
}

void drawsegments(struct wbinding *w, const rs_segment *s, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_segments(&f.canvas, &f.gc, s, n, &f.touched);
    end(&f);
}

void drawrectangles(struct wbinding *w, const rs_rect *r, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_rectangles(&f.canvas, &f.gc, r, n, &f.touched);
    end(&f);
}

void fillrectangles(struct wbinding *w, const rs_rect *r, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_fillrects(&f.canvas, &f.gc, r, n, &f.touched);
    end(&f);
}

void drawarcs(struct wbinding *w, const rs_arc *a, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_arcs(&f.canvas, &f.gc, a, n, &f.touched);
    end(&f);
}

void fillarcs(struct wbinding *w, const rs_arc *a, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_fillarcs(&f.canvas, &f.gc, a, n, &f.touched);
    end(&f);
}

void fillpolygon(struct wbinding *w, const rs_point *p, int n)
{
    frame f;
    if (!begin(w, &f))
        return;
    // For the square (0,0), (10,0), (10,10), (0,10) the fill covers columns and rows 0 to 9, and
    // the outline then adds column 10 and row 10. With n below 1 the box stays empty and end marks
    // nothing.
    rs_polygon(&f.canvas, &f.gc, p, n, &f.touched);
    end(&f);
}

/*
 * Text is drawn in the foreground colour itself, with a transparent
 * background and whatever the drawing operation, as text always was.
 */
void drawstrng(struct wbinding *w, int x, int y, const char *s, size_t len)
{
    frame f;
    if (!begin(w, &f))
        return;
    struct wfont *font = w->context->font;
    const struct wface *face = font != nullptr ? font->face : nullptr;
    // Leaving without end is fine here, since nothing has been drawn and the box is still empty.
    if (face == nullptr)
        return;
    f.gc.pen = canvas_colour(w->context->fg);
    canvas_text(&f.canvas, &f.gc, face, x, y, s, len, &f.touched);
    end(&f);
}

/* The run is clipped once, then each glyph's mask rows are laid on the
   canvas rows they cover. */
int canvas_text(const rs_canvas *c, const rs_gc *gc, const struct wface *face, int x, int y, const char *s,
                size_t n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    uint32_t fg = gc->pen & 0xFFFFFF;
    for (size_t i = 0; i < n; i++) {
        const wglyph *g = wfont_glyph(face, static_cast<unsigned char>(s[i]));
        // The mask hangs from the baseline: with y = 100 and top = 9 its first row lands on canvas
        // row 91.
        int gx = x + g->left, gy = y - g->top;
        // The far edges are added in 64 bits, so a glyph placed close to the largest int cannot
        // wrap round and slip past the clip.
        int xa = std::max(gx, p.x0), xb = int(std::min<int64_t>(int64_t(gx) + g->width, p.x1));
        int ya = std::max(gy, p.y0), yb = int(std::min<int64_t>(int64_t(gy) + g->height, p.y1));
        for (int py = ya; py < yb; py++) {
            const uint8_t *m = g->bits + size_t(py - gy) * size_t(g->width);
            uint32_t *d = p.rows[py];
            for (int px = xa; px < xb; px++)
                if (m[px - gx] != 0)
                    d[px] = fg;
        }
        // A glyph wholly outside the clip has xa >= xb or ya >= yb; passing such an inverted box
        // to rs_touch would still stretch the touched area. Otherwise the whole clipped cell is
        // reported, including mask pixels that are 0.
        if (xa < xb && ya < yb)
            rs_touch(&p, xa, ya, xb, yb);
        // The pen moves on even for a clipped glyph, so the returned x depends only on the text
        // and the face, not on the clip.
        x += g->advance;
    }
    rs_paint_end(&p);
    return x;
}

void eraseArea(struct wbinding *w, int x, int y, int width, int height)
{
    frame f;
    if (!begin(w, &f))
        return;
    rs_erase(&f.canvas, &f.gc, x, y, width, height, &f.touched);
    end(&f);
}

int copyArea(struct wbinding *src, struct wbinding *dst, int x, int y, int width, int height, int x2, int y2)
{
    frame f;
    uint32_t *const *rows = nullptr;
    // The order matters: src and its state are tested before canvas_rows uses them, and rows is
    // set only when the earlier tests pass.
    if (!begin(dst, &f) || src == nullptr || src->state == nullptr || (rows = canvas_rows(src->state)) == nullptr)
        return Succeeded;
    struct wstate *ss = src->state;
    rs_canvas from{rows, ss->pixmapwidth, ss->pixmapheight};
    rs_copyarea(&from, &f.canvas, &f.gc, x, y, width, height, x2, y2, &f.touched);
    end(&f);
    return Succeeded;
}

int blimage(struct wbinding *w, int x, int y, int width, int height, int marker, const char *digits, size_t len)
{
    frame f;
    if (!begin(w, &f))
        return Succeeded;
    f.gc.pen = canvas_colour(w->context->fg);
    rs_blimage(&f.canvas, &f.gc, x, y, width, height, char(marker), digits, len, &f.touched);
    end(&f);
    return Succeeded;
}

int strimage(struct wbinding *w, int x, int y, int width, int height, const struct palentry *pal, const char *s,
             size_t len)
{
    frame f;
    if (!begin(w, &f))
        return 0;
    if (pal == nullptr) {
        // Three bytes a pixel must all be present, so a 10 x 4 image needs 120; a shorter string
        // is refused before any pixel is written.
        if (len < size_t(width) * size_t(height) * 3)
            return -1;
        rs_image24(&f.canvas, &f.gc, x, y, width, height, reinterpret_cast<const unsigned char *>(s), &f.touched);
        end(&f);
        return 0;
    }
    /* the palette's colours through the gamma, once per image */
    uint32_t colours[256];
    uint8_t kinds[256];
    for (int i = 0; i < 256; i++) {
        // Transparent wins over valid, so an entry with both flags set is kind 2. Only kind 1 gets
        // a colour of its own; the others hold the back colour.
        kinds[i] = pal[i].transparent ? 2 : pal[i].valid ? 1 : 0;
        colours[i] = kinds[i] == 1 ? canvas_colour(mscolor(w, pal[i].red, pal[i].green, pal[i].blue))
                                   : f.gc.back;
    }
    rs_palimage(&f.canvas, &f.gc, x, y, width, height, colours, kinds, s, len, &f.touched);
    end(&f);
    return 0;
}

int getimstr24(struct wbinding *w, int x, int y, int width, int height, unsigned char *buf)
{
    struct wstate *ws = w->state;
    rs_canvas c{canvas_rows(ws), ws->pixmapwidth, ws->pixmapheight};
    if (c.rows != nullptr)
        rs_getimstr24(&c, x, y, width, height, buf);
    return 1;
}

int getpixels(struct wbinding *w, int x, int y, int width, int height, char *out)
{
    struct wstate *ws = w->state;
    // The far edges are summed in 64 bits so that large arguments cannot wrap. A rectangle may end
    // exactly on the edge: x = 10 with width 20 fits a canvas 30 wide.
    if (ws == nullptr || x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > ws->pixmapwidth ||
        int64_t(y) + height > ws->pixmapheight)
        return Failed;
    uint32_t *const *rows = canvas_rows(ws);
    // Rows are copied one at a time because the canvas is reached through row pointers, while out
    // is packed with no gap between rows.
    for (int r = 0; rows != nullptr && r < height; r++)
        memcpy(out + size_t(r) * size_t(width) * 4, rows[y + r] + x, size_t(width) * 4);
    return Succeeded;
}

void pixel_text(uint32_t v, double gamma, char *out, size_t size)
{
    // Scales 0..255 to 0..65535 and rounds to nearest: with gamma 1, pixel 0x00FF8000 gives
    // "65535,32896,0".
    auto comp = [gamma](uint32_t c) { return long(std::floor(65535.0 * std::pow(c / 255.0, gamma) + 0.5)); };
    snprintf(out, size, "%ld,%ld,%ld", comp(v >> 16 & 0xFF), comp(v >> 8 & 0xFF), comp(v & 0xFF));
}

namespace {

void curve_helper(void *ctx, const rs_point *p, int n)
{
    // Each polyline handed over is a drawlines call with its own frame, and so marks its own
    // changed rectangle.
    drawlines(static_cast<struct wbinding *>(ctx), p, n);
}

} // namespace

void drawCurve(struct wbinding *w, const rs_point *p, int n)
{
    std::vector<rs_point> buf;
    rs_gencurve(p, n, curve_helper, w, &buf);
}

/*
 * Circles: a negative radius turns the circle round by pi, a negative
 * extent runs the other way from theta, and theta ends in (-2pi, 0] so
 * that the arc's start angle lands where the program means.
 */
int docircles(struct wbinding *w, int n, dptr argv, int filled)
{
    constexpr double Two_Pi = 6.283185307179586;
    struct wcontext *wc = w->context;
    rs_arc batch[8];
    int nb = 0;
    // Arcs are gathered so that up to 8 share one frame and one marking. Every return has to flush
    // first, or circles accepted before a bad argument would be lost.
    auto flush = [&] {
        if (nb > 0)
            filled ? fillarcs(w, batch, nb) : drawarcs(w, batch, nb);
        nb = 0;
    };
    for (int i = 0; i < n; i += 5) {
        double v[5];
        /* a group without its radius fails at the radius */
        if (i + 2 >= n) {
            flush();
            return i + 2;
        }
        for (int k = 0; k < 3; k++) {
            if (!cnv_c_dbl(&argv[i + k], &v[k])) {
                flush();
                return i + k;
            }
        }
        double r = v[2], theta = 0, alpha = Two_Pi;
        bool full = true;
        // A missing or null theta keeps the default 0; only a value that will not convert is an
        // error.
        if (i + 3 < n && argv[i + 3].dword != D_Null && !cnv_c_dbl(&argv[i + 3], &theta)) {
            flush();
            return i + 3;
        }
        if (i + 4 < n && argv[i + 4].dword != D_Null) {
            if (!cnv_c_dbl(&argv[i + 4], &alpha)) {
                flush();
                return i + 4;
            }
            // The arc is restated from its other end: theta 0 with alpha -pi/2 becomes theta -pi/2
            // with alpha pi/2. The test for a full circle has to come before the sign is dropped.
            if (alpha < 0) {
                full = alpha <= -Two_Pi;
                alpha = -alpha;
                theta -= alpha;
            } else {
                full = alpha >= Two_Pi;
            }
        }
        if (r < 0) {
            r = -r;
            theta += M_PI;
        }
        // fmod keeps the sign of theta, leaving it strictly between -2pi and 2pi; taking a turn
        // off the positive values gives the final range, so pi/2 becomes -3pi/2.
        theta = std::fmod(theta, Two_Pi);
        if (theta > 0)
            theta -= Two_Pi;
        // The centre and radius become the enclosing square: centre (50, 40) with r = 10 and no
        // offset gives corner (40, 30) and size 20. An extent beyond a full turn is cut to exactly
        // one.
        batch[nb++] = rs_arc{int(wc->dx + v[0] - r), int(wc->dy + v[1] - r), int(2 * r), int(2 * r), theta,
                             full ? Two_Pi : alpha};
        if (nb == 8)
            flush();
    }
    flush();
    return -1;
}
