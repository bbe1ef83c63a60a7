/*
 * The drawing primitives on a window binding: each takes the window's
 * canvas and its graphics context, draws through the rasteriser and marks
 * what it changed as not yet shown, so the message loop puts just that on
 * the screen.  Coordinates are window coordinates: the builtins have
 * already added the context's dx and dy.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_RASTER_WDRAW_H
#define VEQENT_RUNTIME_GRAPHICS_RASTER_WDRAW_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/graphics/raster/raster.h"
#include "runtime/value.h"

struct wbinding;
struct palentry;
struct wface;

void drawpoints(struct wbinding *w, const rs_point *p, int n);
void drawlines(struct wbinding *w, const rs_point *p, int n);
void drawsegments(struct wbinding *w, const rs_segment *s, int n);
void drawrectangles(struct wbinding *w, const rs_rect *r, int n);
void fillrectangles(struct wbinding *w, const rs_rect *r, int n);
void drawarcs(struct wbinding *w, const rs_arc *a, int n);
void fillarcs(struct wbinding *w, const rs_arc *a, int n);
void fillpolygon(struct wbinding *w, const rs_point *p, int n);
/* Text in the context's font with its baseline at y. */
void drawstrng(struct wbinding *w, int x, int y, const char *s, size_t len);
/* n bytes of the face with the baseline at (x, y), glyph by glyph, in the
   pen colour itself within gc's clip; answers the pen x after them. */
int canvas_text(const rs_canvas *c, const rs_gc *gc, const struct wface *face, int x, int y, const char *s,
                size_t n, rs_box *touched);
void eraseArea(struct wbinding *w, int x, int y, int width, int height);
/* -7 always: a copy cannot fail. */
int copyArea(struct wbinding *src, struct wbinding *dst, int x, int y, int width, int height, int x2, int y2);
/* A bilevel image; marker '~' leaves 0 bits alone.  -7. */
int blimage(struct wbinding *w, int x, int y, int width, int height, int marker, const char *digits, size_t len);
/* A palette image (pal the 256 entries of its palette, or null for 3 bytes
   a pixel in blue, green, red order).  0, or -1 without memory. */
int strimage(struct wbinding *w, int x, int y, int width, int height, const struct palentry *pal, const char *s,
             size_t len);
/* Red, green, blue bytes of a rectangle inside the canvas.  1. */
int getimstr24(struct wbinding *w, int x, int y, int width, int height, unsigned char *buf);

/* Reading pixels back: the canvas pixels of a rectangle inside the canvas
   copied to out (width x height of them, row by row, 4 bytes each in the
   machine's order; out need not be aligned).  -7, or -5 when the rectangle
   leaves the canvas. */
int getpixels(struct wbinding *w, int x, int y, int width, int height, char *out);
/* The colour text "r,g,b" of a canvas pixel, 16-bit components through the
   gamma. */
void pixel_text(uint32_t pixel, double gamma, char *out, size_t size);

/* Circles from groups of x, y, r, theta, alpha at argv[first..first+n-1]:
   -1 when all are drawn, else the position, counted from first, of the
   argument that cannot be used. */
int docircles(struct wbinding *w, int n, dptr argv, int filled);

/* The smooth curve through p[0..n-1] (with the extra first and last
   points the caller makes) as polylines. */
void drawCurve(struct wbinding *w, const rs_point *p, int n);

#endif
