/*
 * The rasteriser's inner layer, shared by its files: a canvas clipped once
 * per primitive, inks (a colour through a raster operation) and the span
 * and pixel writers every shape ends in.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_RASTER_RSPAINT_H
#define VEQENT_RUNTIME_GRAPHICS_RASTER_RSPAINT_H

#include <algorithm>
#include <cstdint>

#include "runtime/graphics/raster/raster.h"

/*
 * With the pen colour fixed, each bit of a raster operation's result is
 * 0, 1, the destination bit or its complement, so every one of the 16
 * operations is ((d & m) ^ f) for two masks made once per colour.
 */
struct rs_ink {
    uint32_t m, f;
    bool copy;
};

inline rs_ink rs_make_ink(int op, uint32_t colour)
{
    unsigned t = unsigned(op - 1) & 15u;
    uint32_t p = colour & 0xFFFFFFu, np = ~colour & 0xFFFFFFu;
    /* the result where the destination bit is 0, and where it is 1 */
    uint32_t f0 = ((t & 4) ? p : 0) | ((t & 1) ? np : 0);
    uint32_t f1 = ((t & 8) ? p : 0) | ((t & 2) ? np : 0);
    return rs_ink{f0 ^ f1, f0, t == 12};
}

inline uint32_t rs_apply(const rs_ink &k, uint32_t d)
{
    return ((d & k.m) ^ k.f) & 0xFFFFFFu;
}

struct rs_paint {
    uint32_t *const *rows;
    int x0, y0, x1, y1;   /* the clip: x0 <= x < x1 */
    rs_box *touched;
    int tx0, ty0, tx1, ty1;
};

/* The canvas clipped by the context's clip rectangle. */
void rs_paint_begin(rs_paint *p, const rs_canvas *c, const rs_gc *gc, rs_box *touched);
/* Report the touched pixels. */
void rs_paint_end(rs_paint *p);

inline bool rs_inside(const rs_paint *p, int x, int y)
{
    return x >= p->x0 && x < p->x1 && y >= p->y0 && y < p->y1;
}

inline void rs_touch(rs_paint *p, int x0, int y0, int x1, int y1)
{
    p->tx0 = std::min(p->tx0, x0);
    p->ty0 = std::min(p->ty0, y0);
    p->tx1 = std::max(p->tx1, x1);
    p->ty1 = std::max(p->ty1, y1);
}

inline void rs_plot(rs_paint *p, int x, int y, const rs_ink &k)
{
    if (!rs_inside(p, x, y))
        return;
    uint32_t *d = p->rows[y] + x;
    *d = rs_apply(k, *d);
    rs_touch(p, x, y, x + 1, y + 1);
}

/* Pixels xa..xb (inclusive) of row y in one ink. */
void rs_span(rs_paint *p, int y, int xa, int xb, const rs_ink &k);

/* A brush: solid, or a pattern tiled 8 x 8 from the canvas origin, whose
   0 bits take the back ink when opaque and are left alone otherwise. */
struct rs_brush {
    rs_ink pen, back;
    bool pattern, opaque;
    uint8_t rows[8];
};

void rs_make_brush(rs_brush *b, const rs_gc *gc);
void rs_brush_span(rs_paint *p, int y, int xa, int xb, const rs_brush &b);

/* The pen of a line: its ink, its dash pattern and where along it we are. */
struct rs_pen {
    rs_ink ink, gap;
    bool gaps;            /* opaque background mode: gaps drawn in back */
    const uint8_t *dash;  /* lengths on, off, on, ...; null for solid */
    int ndash;
    int phase, left;      /* index into dash and pixels left of it */
};

void rs_make_pen(rs_pen *pen, const rs_gc *gc);
/* One pixel of a line, in the pen's dash. */
inline void rs_pen_plot(rs_paint *p, rs_pen *pen, int x, int y)
{
    if (pen->dash == nullptr) {
        rs_plot(p, x, y, pen->ink);
        return;
    }
    if (pen->phase % 2 == 0)
        rs_plot(p, x, y, pen->ink);
    else if (pen->gaps)
        rs_plot(p, x, y, pen->gap);
    if (--pen->left == 0) {
        pen->phase = (pen->phase + 1) % pen->ndash;
        pen->left = pen->dash[pen->phase];
    }
}

/* A one-pixel line from a towards b, b itself left out. */
void rs_line1(rs_paint *p, rs_pen *pen, int ax, int ay, int bx, int by);
/* A wide line through the points with round ends and joins: each pixel
   whose centre lies within width / 2 of the path is drawn once. */
void rs_wide_path(rs_paint *p, const rs_ink &k, int width, const rs_point *pts, int n, bool closed);

#endif
