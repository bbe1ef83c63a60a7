/*
 * Drawing on texture canvases (texraster.h).
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/graphics/3d/texraster.h"

// Draws points, lines, rectangles and copies straight into a texture's RGB bytes. Coordinates are
// turned into addresses in one place, at, which like put checks no bounds, so each routine clips
// its shape first and writes afterwards. Upright and level lines and rectangle outlines share
// vline and hline; slanted lines pass through clip_line and then a stepping loop. Nothing is kept
// between calls except the pixels.
static inline unsigned char *at(texbuf *t, int x, int y)
{
    // In a 10 x 4 texture, pixel (2, 1) lies in stored row 2, at byte (2 * 10 + 2) * 3 = 66.
    // Widening before the multiplication keeps the product out of int.
    return t->pixels + (size_t(t->height - 1 - y) * size_t(t->width) + size_t(x)) * 3;
}

static inline void put(texbuf *t, int x, int y, tex_rgb c)
{
    unsigned char *p = at(t, x, y);
    p[0] = c & 0xFF;
    p[1] = (c >> 8) & 0xFF;
    p[2] = (c >> 16) & 0xFF;
}

tex_rgb tex_pixel(const texbuf *t, int x, int y)
{
    // The 0 for a point outside is also the value of a black pixel, so a caller that must tell
    // them apart has to check the bounds itself.
    if (x < 0 || y < 0 || x >= t->width || y >= t->height)
        return 0;
    const unsigned char *p = at(const_cast<texbuf *>(t), x, y);
    return tex_rgb(p[0]) | tex_rgb(p[1]) << 8 | tex_rgb(p[2]) << 16;
}

bool tex_draw_point(texbuf *t, int x, int y, tex_rgb c)
{
    if (x < 0 || y < 0 || x >= t->width || y >= t->height)
        return false;
    put(t, x, y, c);
    return true;
}

/* A run of one column (or row) between two ends, clipped. */
static bool vline(texbuf *t, int x, int y1, int y2, tex_rgb c)
{
    if (x < 0 || x >= t->width)
        return false;
    // The ends may come in either order: 7 and -2 in a texture 5 high become 0 to 4. A run wholly
    // above or below leaves lo > hi.
    int lo = std::max(std::min(y1, y2), 0), hi = std::min(std::max(y1, y2), t->height - 1);
    if (lo > hi)
        return false;
    for (int y = lo; y <= hi; y++)
        put(t, x, y, c);
    return true;
}

static bool hline(texbuf *t, int y, int x1, int x2, tex_rgb c)
{
    if (y < 0 || y >= t->height)
        return false;
    int lo = std::max(std::min(x1, x2), 0), hi = std::min(std::max(x1, x2), t->width - 1);
    if (lo > hi)
        return false;
    for (int x = lo; x <= hi; x++)
        put(t, x, y, c);
    return true;
}

/* Cohen-Sutherland clipping in integers: each intersection is the product
   of the offset and the other extent divided with truncation. */
static int outcode(const texbuf *t, long x, long y)
{
    // One bit for each side: 1 left, 2 right, 4 above, 8 below. A corner region sets two, and a
    // bit common to both ends means the line lies wholly beyond that side.
    int code = 0;
    if (x < 0)
        code |= 1;
    else if (x > t->width - 1)
        code |= 2;
    if (y < 0)
        code |= 4;
    else if (y > t->height - 1)
        code |= 8;
    return code;
}

static bool clip_line(const texbuf *t, long *x1, long *y1, long *x2, long *y2)
{
    int c1 = outcode(t, *x1, *y1), c2 = outcode(t, *x2, *y2);
    const long xmax = t->width - 1, ymax = t->height - 1;
    // Each round moves one end to one edge and recomputes its code; the guard bounds the number of
    // rounds.
    for (int guard = 0; guard < 8; guard++) {
        if ((c1 | c2) == 0)
            return true;
        if (c1 & c2)
            return false;
        int c = c1 != 0 ? c1 : c2;
        long x = 0, y = 0, dx = *x2 - *x1, dy = *y2 - *y1;
        // The divisor cannot be zero: the other end lacks this bit, or the test above would have
        // rejected the line. From (0, 0) to (10, 20) with ymax 10, x becomes 0 + 10 * 10 / 20 = 5.
        // Later rounds start from the truncated point, so the order of the edges affects which
        // pixels are drawn.
        if (c & 8) {
            x = *x1 + dx * (ymax - *y1) / dy;
            y = ymax;
        } else if (c & 4) {
            x = *x1 + dx * (0 - *y1) / dy;
            y = 0;
        } else if (c & 2) {
            y = *y1 + dy * (xmax - *x1) / dx;
            x = xmax;
        } else {
            y = *y1 + dy * (0 - *x1) / dx;
            x = 0;
        }
        // Equal nonzero codes were rejected above, so this comparison identifies the end being
        // moved.
        if (c == c1) {
            *x1 = x;
            *y1 = y;
            c1 = outcode(t, x, y);
        } else {
            *x2 = x;
            *y2 = y;
            c2 = outcode(t, x, y);
        }
    }
    return (c1 | c2) == 0;
}

bool tex_draw_line(texbuf *t, int x1, int y1, int x2, int y2, tex_rgb c)
{
    if (x1 == x2)
        return vline(t, x1, y1, y2, c);
    if (y1 == y2)
        return hline(t, y1, x1, x2, c);
    long ax = x1, ay = y1, bx = x2, by = y2;
    if (!clip_line(t, &ax, &ay, &bx, &by))
        return false;
    // The slope is taken from the clipped ends, and both lie inside, so put needs no further
    // check.
    long dx = std::labs(bx - ax), dy = std::labs(by - ay);
    long sx = bx >= ax ? 1 : -1, sy = by >= ay ? 1 : -1;
    bool xmajor = dx >= dy;
    long major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
    long x = ax, y = ay, err = 0;
    for (long i = 0; i <= major; i++) {
        put(t, int(x), int(y), c);
        // From (0, 0) to (5, 2), err grows by 2 a step and y advances after columns 1 and 3,
        // giving rows 0, 0, 1, 1, 2, 2.
        err += minor;
        if (2 * err >= major) {
            if (xmajor)
                y += sy;
            else
                x += sx;
            err -= major;
        }
        if (xmajor)
            x += sx;
        else
            y += sy;
    }
    return true;
}

/* A negative extent makes the corner the right or bottom edge. */
static void turn(int *x, int *w)
{
    if (*w < 0) {
        *x += *w;
        *w = -*w;
    }
}

bool tex_draw_rect(texbuf *t, int x, int y, int w, int h, tex_rgb c)
{
    turn(&x, &w);
    turn(&y, &h);
    bool any = vline(t, x, y, y + h, c);
    // The |= evaluates its right side even when any is already true; a short-circuiting || would
    // leave sides undrawn.
    any |= vline(t, x + w, y, y + h, c);
    any |= hline(t, y, x, x + w, c);
    any |= hline(t, y + h, x, x + w, c);
    return any;
}

bool tex_fill_rect(texbuf *t, int x, int y, int w, int h, tex_rgb c)
{
    turn(&x, &w);
    turn(&y, &h);
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, t->width), y1 = std::min(y + h, t->height);
    // The far bounds are exclusive, so a zero width or height fills nothing, while tex_draw_rect
    // still draws a line for it.
    if (x0 >= x1 || y0 >= y1)
        return false;
    for (int yy = y0; yy < y1; yy++)
        for (int xx = x0; xx < x1; xx++)
            put(t, xx, yy, c);
    return true;
}

bool tex_copy(const texbuf *src, int sx, int sy, int w, int h, texbuf *dst, int dx, int dy)
{
    // Only the source corner moves for a negative extent; dx and dy remain the top-left of the
    // placed rectangle.
    turn(&sx, &w);
    turn(&sy, &h);
    /* Clip to the source, then, placed, to the destination. */
    if (sx < 0) {
        // What is cut from the source shifts the destination equally: sx = -3, w = 10, dx = 5
        // become 0, 7 and 8.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    w = std::min(w, src->width - sx);
    h = std::min(h, src->height - sy);
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min(w, dst->width - dx);
    h = std::min(h, dst->height - dy);
    // Clipping can drive w and h below zero, so this must precede their conversion to size_t.
    if (w <= 0 || h <= 0)
        return false;
    /* Through a copy of the rows, so a source overlapping its destination
       reads only its own earlier pixels. */
    size_t rowbytes = size_t(w) * 3;
    std::vector<unsigned char> rows(rowbytes * size_t(h));
    for (int r = 0; r < h; r++)
        std::memcpy(&rows[size_t(r) * rowbytes], at(const_cast<texbuf *>(src), sx, sy + r), rowbytes);
    for (int r = 0; r < h; r++)
        std::memcpy(at(dst, dx, dy + r), &rows[size_t(r) * rowbytes], rowbytes);
    return true;
}
