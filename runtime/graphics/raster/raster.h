/*
 * The 2D rasteriser: every drawing primitive of the window system, done in
 * plain C++ on a window's canvas (32-bit pixels 0x00RRGGBB, reached row by
 * row through a table of rows, which need not follow each other in memory:
 * scrolling turns the table).
 * Both back ends only show the canvas, so X11 and the null back end hold
 * the same pixels and a test can compare them exactly.
 *
 * Nothing here knows about windows, contexts or language values: the
 * drawing builtins turn a graphics context into an rs_gc and call these.
 * Every primitive clips once, to the clip rectangle and the canvas, and
 * widens *touched to the pixels it may have changed, so that the caller
 * can show just that part.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_RASTER_RASTER_H
#define VEQENT_RUNTIME_GRAPHICS_RASTER_RASTER_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct rs_canvas {
    uint32_t *const *rows;   /* h rows from the top, w pixels each */
    int w, h;
};

/* The row table of a plain buffer of w x h pixels, for the canvases that
   never scroll (controls, menus, dialogs); it lives as long as it is named. */
struct rs_rows {
    std::vector<uint32_t *> rows;
    rs_rows(uint32_t *px, int w, int h) : rows(size_t(h > 0 ? h : 0))
    {
        for (size_t r = 0; r < rows.size(); r++)
            rows[r] = px + r * size_t(w);
    }
    uint32_t *const *data() const { return rows.data(); }
};

struct rs_point {
    int x, y;
};

struct rs_segment {
    int x1, y1, x2, y2;
};

struct rs_rect {
    int x, y, w, h;
};

/* The bounding box x, y, w, h, the start angle and the extent (radians,
   counter-clockwise with y up, as the language gives them). */
struct rs_arc {
    int x, y, w, h;
    double angle1, angle2;
};

/* Raster-operation codes: code - 1 is the truth table over pen and
   destination, bit 2 * pen + destination. */
constexpr int Rop_Clear = 1, Rop_Xor = 7, Rop_Noop = 11, Rop_Copy = 13, Rop_Set = 16;
/* Pen styles and background modes. */
constexpr int Ls_Solid = 0, Ls_Dash = 1, Ls_Dot = 2, Ls_DashDot = 3, Ls_DashDotDot = 4;
constexpr int Bk_Transparent = 1, Bk_Opaque = 2;
constexpr int Fs_SolidBrush = 0, Fs_PatternBrush = 3;

/* What a primitive needs of the graphics context, already in canvas
   colours.  pen is the colour of lines and of the 1 bits of a pattern
   brush, back that of dash gaps, 0 bits and erasing. */
struct rs_gc {
    int clipx, clipy, clipw, cliph;   /* clipw < 0: no clip rectangle */
    int op;                           /* 1 to 16 */
    uint32_t pen, back;
    int linewidth;
    int linestyle;
    int bkmode;
    int fillstyle;
    uint8_t pattern[8];               /* rows; bit 0 the leftmost pixel, 1 = pen */
};

/* A touched area, empty while x0 >= x1. */
struct rs_box {
    int x0, y0, x1, y1;
};

void rs_gc_init(rs_gc *gc, uint32_t pen, uint32_t back);
uint32_t rs_rop(int op, uint32_t pen, uint32_t dest);

void rs_points(const rs_canvas *c, const rs_gc *gc, const rs_point *p, int n, rs_box *touched);
/* A polyline without its end point, then its end point by the rule of
   rs_lastpoint. */
void rs_lines(const rs_canvas *c, const rs_gc *gc, const rs_point *p, int n, rs_box *touched);
void rs_lastpoint(const rs_canvas *c, const rs_gc *gc, const rs_point *p, int n, rs_box *touched);
void rs_segments(const rs_canvas *c, const rs_gc *gc, const rs_segment *s, int n, rs_box *touched);
/* Outlines cover x..x+w and y..y+h; fills x..x+w-1 and y..y+h-1. */
void rs_rectangles(const rs_canvas *c, const rs_gc *gc, const rs_rect *r, int n, rs_box *touched);
void rs_fillrects(const rs_canvas *c, const rs_gc *gc, const rs_rect *r, int n, rs_box *touched);
/* A solid fill in the back colour, as a background brush paints. */
void rs_erase(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, rs_box *touched);
void rs_arcs(const rs_canvas *c, const rs_gc *gc, const rs_arc *a, int n, rs_box *touched);
void rs_fillarcs(const rs_canvas *c, const rs_gc *gc, const rs_arc *a, int n, rs_box *touched);
/* Filled even-odd with the brush, then outlined with the pen. */
void rs_polygon(const rs_canvas *c, const rs_gc *gc, const rs_point *p, int n, rs_box *touched);

/* Copy the source rectangle to (x2, y2) of dst; the strips whose source
   lies outside src take the back colour.  src may be dst. */
void rs_copyarea(const rs_canvas *src, const rs_canvas *dst, const rs_gc *gc, int x, int y, int w, int h,
                 int x2, int y2, rs_box *touched);
/* A bilevel image: ceil(w / 4) hex digits a row (other characters are
   skipped), 1 bits in pen, 0 bits in back or, with marker '~', untouched. */
void rs_blimage(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, char marker, const char *digits,
                size_t len, rs_box *touched);
/* A palette image: each character is an index into colours; characters
   whose kind is 0 take no pixel, kind 2 (transparent) a pixel left as it
   is, kind 1 a pixel of its colour. */
void rs_palimage(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, const uint32_t colours[256],
                 const uint8_t kinds[256], const char *data, size_t len, rs_box *touched);
/* 3 bytes a pixel, blue, green, red, row after row. */
void rs_image24(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, const unsigned char *bgr,
                rs_box *touched);
/* Red, green, blue bytes of the rectangle, which must lie inside. */
void rs_getimstr24(const rs_canvas *c, int x, int y, int w, int h, unsigned char *out);
/* One glyph: pen where the mask byte is not 0; mask rows are pitch apart. */
void rs_glyph(const rs_canvas *c, const rs_gc *gc, int x, int y, const unsigned char *mask, int mw, int mh,
              int pitch, rs_box *touched);

/* The smooth curve through the points (at least 4): each run of steps + 1
   points from P1 to P2 of four goes to emit.  buf is reused between runs. */
void rs_gencurve(const rs_point *p, int n, void (*emit)(void *ctx, const rs_point *p, int n), void *ctx,
                 std::vector<rs_point> *buf);

void rs_box_add(rs_box *b, int x0, int y0, int x1, int y1);

#endif
