/*
 * Pixels moved as blocks: copying between canvases (or within one, where
 * the rectangles may overlap), bilevel and palette images, 24-bit images,
 * reading pixels back and glyph masks.  All of them are copies within
 * memory, clipped once.
 */
#include <cstring>

#include "runtime/graphics/raster/rspaint.h"

/*
 * The part of the source inside src is copied; every other pixel of the
 * destination rectangle takes the back colour, as if the canvas were
 * surrounded by background.
 */
void rs_copyarea(const rs_canvas *src, const rs_canvas *dst, const rs_gc *gc, int x, int y, int w, int h,
                 int x2, int y2, rs_box *touched)
{
    if (w <= 0 || h <= 0)
        return;
    rs_paint p;
    rs_paint_begin(&p, dst, gc, touched);
    rs_ink back = rs_make_ink(Rop_Copy, gc->back);
    /* the source rectangle cut to the source canvas, in source terms */
    int64_t sx0 = std::max<int64_t>(x, 0), sy0 = std::max<int64_t>(y, 0);
    int64_t sx1 = std::min<int64_t>(int64_t(x) + w, src->w), sy1 = std::min<int64_t>(int64_t(y) + h, src->h);
    /* destination rows and columns, clipped */
    int64_t dx0 = std::max<int64_t>(x2, p.x0), dy0 = std::max<int64_t>(y2, p.y0);
    int64_t dx1 = std::min<int64_t>(int64_t(x2) + w, p.x1), dy1 = std::min<int64_t>(int64_t(y2) + h, p.y1);
    if (dx0 >= dx1 || dy0 >= dy1) {
        rs_paint_end(&p);
        return;
    }
    /* the columns of the destination whose source is inside */
    int64_t cx0 = std::max(dx0, sx0 - x + x2), cx1 = std::min(dx1, sx1 - x + x2);
    bool overlap = src->rows == dst->rows;
    /* rows in the order that reads each source row before it is written */
    bool upward = overlap && y2 > y;
    for (int64_t i = 0; i < dy1 - dy0; i++) {
        int64_t dy = upward ? dy1 - 1 - i : dy0 + i;
        int64_t sy = dy - y2 + y;
        uint32_t *drow = dst->rows[dy];
        if (sy < sy0 || sy >= sy1 || cx0 >= cx1) {
            std::fill(drow + dx0, drow + dx1, back.f);
            continue;
        }
        std::fill(drow + dx0, drow + cx0, back.f);
        const uint32_t *srow = src->rows[sy] + (cx0 - x2 + x);
        memmove(drow + cx0, srow, size_t(cx1 - cx0) * sizeof(uint32_t));
        std::fill(drow + std::max(cx1, dx0), drow + dx1, back.f);
    }
    rs_touch(&p, int(dx0), int(dy0), int(dx1), int(dy1));
    rs_paint_end(&p);
}

static int hexval(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

/*
 * A row's digits read as one hex number: its last digit holds columns 0
 * to 3, lowest bit first, and its first digit only the columns left over
 * when the width is not a multiple of 4.
 */
void rs_blimage(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, char marker, const char *digits,
                size_t len, rs_box *touched)
{
    if (w <= 0 || h <= 0)
        return;
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    uint32_t fg = gc->pen & 0xFFFFFF, bg = gc->back & 0xFFFFFF;
    bool opaque = marker != '~';
    int per = (w + 3) / 4;
    size_t at = 0;
    for (int row = 0; row < h; row++) {
        for (int k = 0; k < per; k++) {
            int v = -1;
            while (at < len && (v = hexval(digits[at++])) < 0)
                ;
            if (v < 0)
                v = 0;
            int col = (per - 1 - k) * 4;
            for (int b = 0; b < 4 && col + b < w; b++) {
                int px = x + col + b, py = y + row;
                if (!rs_inside(&p, px, py))
                    continue;
                if ((v >> b) & 1)
                    p.rows[py][px] = fg;
                else if (opaque)
                    p.rows[py][px] = bg;
                else
                    continue;
                rs_touch(&p, px, py, px + 1, py + 1);
            }
        }
    }
    rs_paint_end(&p);
}

void rs_palimage(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, const uint32_t colours[256],
                 const uint8_t kinds[256], const char *data, size_t len, rs_box *touched)
{
    if (w <= 0 || h <= 0)
        return;
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    int64_t i = 0, total = int64_t(w) * h;
    for (size_t at = 0; at < len && i < total; at++) {
        unsigned char ch = static_cast<unsigned char>(data[at]);
        if (kinds[ch] == 0)
            continue;
        int px = x + int(i % w), py = y + int(i / w);
        i++;
        if (kinds[ch] != 1 || !rs_inside(&p, px, py))
            continue;
        p.rows[py][px] = colours[ch] & 0xFFFFFF;
        rs_touch(&p, px, py, px + 1, py + 1);
    }
    rs_paint_end(&p);
}

void rs_image24(const rs_canvas *c, const rs_gc *gc, int x, int y, int w, int h, const unsigned char *bgr,
                rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    int xa = std::max(x, p.x0), xb = int(std::min<int64_t>(int64_t(x) + w, p.x1));
    int ya = std::max(y, p.y0), yb = int(std::min<int64_t>(int64_t(y) + h, p.y1));
    for (int py = ya; py < yb; py++) {
        const unsigned char *s = bgr + (size_t(py - y) * w + (xa - x)) * 3;
        uint32_t *d = p.rows[py];
        for (int px = xa; px < xb; px++, s += 3)
            d[px] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
    if (xa < xb && ya < yb)
        rs_touch(&p, xa, ya, xb, yb);
    rs_paint_end(&p);
}

void rs_getimstr24(const rs_canvas *c, int x, int y, int w, int h, unsigned char *out)
{
    for (int py = y; py < y + h; py++) {
        const uint32_t *s = c->rows[py] + x;
        for (int i = 0; i < w; i++) {
            *out++ = static_cast<unsigned char>(s[i] >> 16);
            *out++ = static_cast<unsigned char>(s[i] >> 8);
            *out++ = static_cast<unsigned char>(s[i]);
        }
    }
}

void rs_glyph(const rs_canvas *c, const rs_gc *gc, int x, int y, const unsigned char *mask, int mw, int mh,
              int pitch, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    uint32_t fg = gc->pen & 0xFFFFFF;
    int xa = std::max(x, p.x0), xb = int(std::min<int64_t>(int64_t(x) + mw, p.x1));
    int ya = std::max(y, p.y0), yb = int(std::min<int64_t>(int64_t(y) + mh, p.y1));
    for (int py = ya; py < yb; py++) {
        const unsigned char *m = mask + size_t(py - y) * pitch;
        uint32_t *d = p.rows[py];
        for (int px = xa; px < xb; px++)
            if (m[px - x] != 0)
                d[px] = fg;
    }
    if (xa < xb && ya < yb)
        rs_touch(&p, xa, ya, xb, yb);
    rs_paint_end(&p);
}
