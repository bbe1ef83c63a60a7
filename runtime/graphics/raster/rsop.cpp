/*
 * Clipping, inks, spans and brushes: the layer below every shape of the
 * rasteriser.  A primitive clips once (rs_paint_begin) and then writes
 * only spans and single pixels, so the clip test is a compare per span.
 */
#include <cstring>

#include "runtime/graphics/raster/rspaint.h"

// Sets up clipping, inks, brushes and pens from a graphics context and writes rows of pixels with
// them. A primitive calls rs_paint_begin, draws through rs_span or rs_brush_span, which clip and
// record what they touch, and finishes with rs_paint_end; without that last call the pixels change
// but the caller's box does not grow. Boxes are half-open: an empty addition is ignored, and an
// empty target is replaced rather than merged, so its old coordinates never count.
void rs_box_add(rs_box *b, int x0, int y0, int x1, int y1)
{
    if (x0 >= x1 || y0 >= y1)
        return;
    if (b->x0 >= b->x1) {
        *b = rs_box{x0, y0, x1, y1};
        return;
    }
    b->x0 = std::min(b->x0, x0);
    b->y0 = std::min(b->y0, y0);
    b->x1 = std::max(b->x1, x1);
    b->y1 = std::max(b->y1, y1);
}

void rs_gc_init(rs_gc *gc, uint32_t pen, uint32_t back)
{
    gc->clipx = gc->clipy = 0;
    // A negative clipw alone switches clipping off; a width of 0 is a real clip that admits no
    // pixel.
    gc->clipw = gc->cliph = -1;
    gc->op = Rop_Copy;
    gc->pen = pen;
    gc->back = back;
    gc->linewidth = 1;
    gc->linestyle = Ls_Solid;
    gc->bkmode = Bk_Transparent;
    gc->fillstyle = Fs_SolidBrush;
    // With all bits set, a pattern brush paints solid pen until a pattern is stored.
    memset(gc->pattern, 0xFF, sizeof gc->pattern);
}

uint32_t rs_rop(int op, uint32_t pen, uint32_t dest)
{
    // Op 7, for example, has truth table 6 (binary 0110): the result bit is 1 where pen and
    // destination differ, an xor.
    return rs_apply(rs_make_ink(op, pen), dest);
}

// Bounds start as the whole canvas and can only shrink, so rows and columns inside them are valid
// indices. A clip at -5 of width 20 on a canvas 100 wide leaves columns 0 to 14.
void rs_paint_begin(rs_paint *p, const rs_canvas *c, const rs_gc *gc, rs_box *touched)
{
    p->rows = c->rows;
    p->x0 = 0;
    p->y0 = 0;
    p->x1 = c->w;
    p->y1 = c->h;
    if (gc != nullptr && gc->clipw >= 0) {
        /* 64-bit sums: a clip rectangle near the integer limits must not
           wrap round to a small one */
        p->x0 = std::max(p->x0, gc->clipx);
        p->y0 = std::max(p->y0, gc->clipy);
        p->x1 = int(std::min<int64_t>(p->x1, int64_t(gc->clipx) + gc->clipw));
        p->y1 = int(std::min<int64_t>(p->y1, int64_t(gc->clipy) + gc->cliph));
    }
    // A clip beyond the canvas would give reversed bounds (x0 = 120, x1 = 100); they become an
    // empty range instead.
    if (p->x0 > p->x1)
        p->x1 = p->x0;
    if (p->y0 > p->y1)
        p->y1 = p->y0;
    p->touched = touched;
    // Inverted extremes mean nothing touched yet, which rs_paint_end recognises by tx0 >= tx1.
    p->tx0 = p->ty0 = INT32_MAX;
    p->tx1 = p->ty1 = INT32_MIN;
}

void rs_paint_end(rs_paint *p)
{
    if (p->touched != nullptr && p->tx0 < p->tx1)
        rs_box_add(p->touched, p->tx0, p->ty0, p->tx1, p->ty1);
}

// Both xa and xb are inclusive here, while the clip bounds and the touched box exclude their far
// edge, hence the - 1 and + 1.
void rs_span(rs_paint *p, int y, int xa, int xb, const rs_ink &k)
{
    if (y < p->y0 || y >= p->y1)
        return;
    xa = std::max(xa, p->x0);
    xb = std::min(xb, p->x1 - 1);
    if (xa > xb)
        return;
    uint32_t *d = p->rows[y];
    if (k.copy)
        std::fill(d + xa, d + xb + 1, k.f);
    else
        for (int x = xa; x <= xb; x++)
            d[x] = rs_apply(k, d[x]);
    rs_touch(p, xa, y, xb + 1, y + 1);
}

void rs_make_brush(rs_brush *b, const rs_gc *gc)
{
    b->pen = rs_make_ink(gc->op, gc->pen);
    // Background bits go through the raster operation too, not just pen bits.
    b->back = rs_make_ink(gc->op, gc->back);
    b->pattern = gc->fillstyle == Fs_PatternBrush;
    b->opaque = gc->bkmode == Bk_Opaque;
    memcpy(b->rows, gc->pattern, sizeof b->rows);
}

void rs_brush_span(rs_paint *p, int y, int xa, int xb, const rs_brush &b)
{
    if (!b.pattern) {
        rs_span(p, y, xa, xb, b.pen);
        return;
    }
    if (y < p->y0 || y >= p->y1)
        return;
    xa = std::max(xa, p->x0);
    xb = std::min(xb, p->x1 - 1);
    if (xa > xb)
        return;
    uint32_t *d = p->rows[y];
    // The pattern is anchored to the canvas, not the shape, so neighbouring fills join without a
    // seam: pixel (10, 9) uses bit 2 of row 1.
    unsigned row = b.rows[y & 7];
    for (int x = xa; x <= xb; x++) {
        if ((row >> (x & 7)) & 1)
            d[x] = rs_apply(b.pen, d[x]);
        else if (b.opaque)
            d[x] = rs_apply(b.back, d[x]);
    }
    // The whole span counts as touched, even where a transparent brush skipped pixels.
    rs_touch(p, xa, y, xb + 1, y + 1);
}

/* The dashes' lengths are ours; only their order of on and off counts. */
static const uint8_t dash_dash[] = {18, 6};
static const uint8_t dash_dot[] = {3, 3};
static const uint8_t dash_dashdot[] = {9, 6, 3, 6};
static const uint8_t dash_dashdotdot[] = {9, 3, 3, 3, 3, 3};

void rs_make_pen(rs_pen *pen, const rs_gc *gc)
{
    pen->ink = rs_make_ink(gc->op, gc->pen);
    pen->gap = rs_make_ink(gc->op, gc->back);
    pen->gaps = gc->bkmode == Bk_Opaque;
    pen->dash = nullptr;
    pen->ndash = 0;
    // Dashes apply to thin lines only; a wider pen, or an unknown style, is solid. Each ndash must
    // match the length of its table.
    switch (gc->linewidth <= 1 ? gc->linestyle : Ls_Solid) {
    case Ls_Dash:
        pen->dash = dash_dash, pen->ndash = 2;
        break;
    case Ls_Dot:
        pen->dash = dash_dot, pen->ndash = 2;
        break;
    case Ls_DashDot:
        pen->dash = dash_dashdot, pen->ndash = 4;
        break;
    case Ls_DashDotDot:
        pen->dash = dash_dashdotdot, pen->ndash = 6;
        break;
    default:
        break;
    }
    // A new pen starts at the beginning of its first dash, so a caller that wants dashes to run on
    // across joints must keep one pen, as rs_lines does.
    pen->phase = 0;
    pen->left = pen->dash != nullptr ? pen->dash[0] : 0;
}

/*
 * Points ignore the raster operation and the pen style: each is its
 * colour, as a single pixel set on the device would be.
 */
void rs_points(const rs_canvas *c, const rs_gc *gc, const rs_point *pts, int n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_ink k = rs_make_ink(Rop_Copy, gc->pen);
    for (int i = 0; i < n; i++)
        rs_plot(&p, pts[i].x, pts[i].y, k);
    rs_paint_end(&p);
}

void rs_fillrects(const rs_canvas *c, const rs_gc *gc, const rs_rect *r, int n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_brush b;
    rs_make_brush(&b, gc);
    for (int i = 0; i < n; i++) {
        int ya = std::max(r[i].y, p.y0);
        int yb = int(std::min<int64_t>(int64_t(r[i].y) + r[i].h, p.y1));
        int64_t xb = int64_t(r[i].x) + r[i].w - 1;
        // Clamping to one pixel outside the clip is enough, since rs_brush_span clips exactly. A
        // rectangle at x = 5 of width 0 gives xa = 5 and xe = 4, which draws nothing.
        int xa = std::max(r[i].x, p.x0 - 1);
        int xe = int(std::min<int64_t>(xb, p.x1));
        for (int y = ya; y < yb; y++)
            rs_brush_span(&p, y, xa, xe, b);
    }
    rs_paint_end(&p);
}

void rs_erase(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    // Erasing always copies, whatever operation the context holds.
    rs_ink k = rs_make_ink(Rop_Copy, gc->back);
    int ya = std::max(y, p.y0);
    int yb = int(std::min<int64_t>(int64_t(y) + h, p.y1));
    int xa = std::max(x, p.x0 - 1);
    int xe = int(std::min<int64_t>(int64_t(x) + w - 1, p.x1));
    for (int yy = ya; yy < yb; yy++)
        rs_span(&p, yy, xa, xe, k);
    rs_paint_end(&p);
}
