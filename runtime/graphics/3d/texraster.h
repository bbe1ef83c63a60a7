/*
 * The pixels of texture canvases.  A texture entry keeps its image as a
 * bottom-up buffer of RGB bytes, so pixel (x, y) from the top-left lies in
 * row height - 1 - y.  Drawing into it follows fixed rules (integer
 * clipping, Bresenham stepping along the major axis, x on ties) rather
 * than the 2D rasteriser's, because programs rely on exactly these pixels
 * of their textures.  Every routine answers true when it touched a pixel
 * and false when nothing lies inside the texture.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_3D_TEXRASTER_H
#define VEQENT_RUNTIME_GRAPHICS_3D_TEXRASTER_H

#include <cstdint>

struct texbuf {
    unsigned char *pixels;   /* width x height x 3, bottom row first */
    int width, height;
};

/* A colour as red, green and blue bytes: 0x00BBGGRR. */
typedef uint32_t tex_rgb;

bool tex_draw_point(texbuf *t, int x, int y, tex_rgb c);
/* A line including both end points. */
bool tex_draw_line(texbuf *t, int x1, int y1, int x2, int y2, tex_rgb c);
/* The outline: columns x and x + w, rows y and y + h. */
bool tex_draw_rect(texbuf *t, int x, int y, int w, int h, tex_rgb c);
/* Columns x .. x + w - 1, rows y .. y + h - 1. */
bool tex_fill_rect(texbuf *t, int x, int y, int w, int h, tex_rgb c);
/* A rectangle of src at (sx, sy) to (dx, dy) of dst, clipped to both;
   rows go from the top down, so the two may be the same entry. */
bool tex_copy(const texbuf *src, int sx, int sy, int w, int h, texbuf *dst, int dx, int dy);

/* The colour of a pixel (for tests and readers); 0 outside. */
tex_rgb tex_pixel(const texbuf *t, int x, int y);

#endif
