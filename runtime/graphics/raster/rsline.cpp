/*
 * Lines: one-pixel Bresenham lines that leave out their end point (so a
 * polyline draws each joint once and a raster operation such as xor does
 * not cancel itself there), dashes, the rule that gives a polyline its
 * last pixel, rectangle outlines, and wide lines with round ends and
 * joins.
 */
#include <cmath>
#include <vector>

#include "runtime/graphics/raster/rspaint.h"

void rs_line1(rs_paint *p, rs_pen *pen, int ax, int ay, int bx, int by)
{
    int64_t dx = int64_t(bx) - ax, dy = int64_t(by) - ay;
    if (dy == 0 && pen->dash == nullptr) {
        if (dx > 0)
            rs_span(p, ay, ax, bx - 1, pen->ink);
        else if (dx < 0)
            rs_span(p, ay, bx + 1, ax, pen->ink);
        return;
    }
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int x = ax, y = ay;
    if (adx >= ady) {
        int64_t err = 2 * ady - adx;
        for (int64_t i = 0; i < adx; i++) {
            rs_pen_plot(p, pen, x, y);
            if (err > 0) {
                y += sy;
                err -= 2 * adx;
            }
            err += 2 * ady;
            x += sx;
        }
    } else {
        int64_t err = 2 * adx - ady;
        for (int64_t i = 0; i < ady; i++) {
            rs_pen_plot(p, pen, x, y);
            if (err > 0) {
                x += sx;
                err -= 2 * ady;
            }
            err += 2 * adx;
            y += sy;
        }
    }
}

/*
 * The last pixel of a thin polyline: drawn unless the last point is one
 * of the points up to the third-last, since a closed figure must not get
 * its starting pixel twice.
 */
void rs_lastpoint(const rs_canvas *c, const rs_gc *gc, const rs_point *pts, int n, rs_box *touched)
{
    if (n < 1 || gc->linewidth > 1)
        return;
    const rs_point &last = pts[n - 1];
    for (int i = 0; i + 2 < n; i++)
        if (pts[i].x == last.x && pts[i].y == last.y)
            return;
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_plot(&p, last.x, last.y, rs_make_ink(gc->op, gc->pen));
    rs_paint_end(&p);
}

void rs_lines(const rs_canvas *c, const rs_gc *gc, const rs_point *pts, int n, rs_box *touched)
{
    if (n < 1)
        return;
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    if (gc->linewidth > 1) {
        rs_wide_path(&p, rs_make_ink(gc->op, gc->pen), gc->linewidth, pts, n, false);
        rs_paint_end(&p);
        return;
    }
    rs_pen pen;
    rs_make_pen(&pen, gc);
    for (int i = 0; i + 1 < n; i++)
        rs_line1(&p, &pen, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    rs_paint_end(&p);
    rs_lastpoint(c, gc, pts, n, touched);
}

void rs_segments(const rs_canvas *c, const rs_gc *gc, const rs_segment *s, int n, rs_box *touched)
{
    for (int i = 0; i < n; i++) {
        rs_point two[2] = {{s[i].x1, s[i].y1}, {s[i].x2, s[i].y2}};
        rs_lines(c, gc, two, 2, touched);
    }
}

/*
 * A thin outline visits every pixel of its border once, also when the
 * rectangle is a line or a point: a closed polyline would go over a
 * degenerate side twice and an xor pen would undo it.
 */
void rs_rectangles(const rs_canvas *c, const rs_gc *gc, const rs_rect *r, int n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    for (int i = 0; i < n; i++) {
        int x0 = r[i].x, y0 = r[i].y, x1 = r[i].x + r[i].w, y1 = r[i].y + r[i].h;
        if (gc->linewidth > 1) {
            rs_point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            rs_wide_path(&p, rs_make_ink(gc->op, gc->pen), gc->linewidth, corners, 4, true);
            continue;
        }
        rs_pen pen;
        rs_make_pen(&pen, gc);
        if (x0 == x1 || y0 == y1) {
            rs_line1(&p, &pen, x0, y0, x1, y1);
            rs_pen_plot(&p, &pen, x1, y1);
            continue;
        }
        rs_line1(&p, &pen, x0, y0, x1, y0);
        rs_line1(&p, &pen, x1, y0, x1, y1);
        rs_line1(&p, &pen, x1, y1, x0, y1);
        rs_line1(&p, &pen, x0, y1, x0, y0);
    }
    rs_paint_end(&p);
}

namespace {

struct interval {
    int a, b;
};

/* x range of the pixel centres of row y within r of the segment a-b. */
bool capsule_row(double ax, double ay, double bx, double by, double r, double y, double *lo, double *hi)
{
    bool any = false;
    auto take = [&](double l, double h) {
        if (l > h)
            return;
        if (!any) {
            *lo = l, *hi = h, any = true;
        } else {
            *lo = std::min(*lo, l), *hi = std::max(*hi, h);
        }
    };
    auto disc = [&](double cx, double cy) {
        double d = y - cy;
        if (std::fabs(d) <= r) {
            double h = std::sqrt(r * r - d * d);
            take(cx - h, cx + h);
        }
    };
    disc(ax, ay);
    disc(bx, by);
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    if (l2 > 0) {
        /* along: 0 <= (P - A).d <= |d|^2; across: |(P - A) x d| <= r |d| */
        double l = -INFINITY, h = INFINITY;
        auto band = [&](double coef, double off, double bmin, double bmax) {
            if (coef == 0) {
                if (off < bmin || off > bmax)
                    l = INFINITY, h = -INFINITY;
                return;
            }
            double u = (bmin - off) / coef, v = (bmax - off) / coef;
            if (u > v)
                std::swap(u, v);
            l = std::max(l, u), h = std::min(h, v);
        };
        band(dx, -ax * dx + (y - ay) * dy, 0, l2);
        double rl = r * std::sqrt(l2);
        band(dy, -ax * dy - (y - ay) * dx, -rl, rl);
        take(l, h);
    }
    return any;
}

} // namespace

/*
 * Row by row, the union of the rows of each segment's capsule, so that
 * every pixel is drawn once however the path folds back on itself.
 */
void rs_wide_path(rs_paint *p, const rs_ink &k, int width, const rs_point *pts, int n, bool closed)
{
    if (n < 1)
        return;
    double r = width / 2.0;
    int ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < n; i++)
        ymin = std::min(ymin, pts[i].y), ymax = std::max(ymax, pts[i].y);
    int ya = std::max(p->y0, int(std::floor(ymin - r))), yb = std::min(p->y1 - 1, int(std::ceil(ymax + r)));
    int nseg = n == 1 ? 1 : (closed ? n : n - 1);
    interval local[16];
    std::vector<interval> heap;
    interval *iv = local;
    if (nseg > 16) {
        heap.resize(nseg);
        iv = heap.data();
    }
    for (int y = ya; y <= yb; y++) {
        int m = 0;
        for (int s = 0; s < nseg; s++) {
            const rs_point &a = pts[s], &b = pts[n == 1 ? 0 : (s + 1) % n];
            double lo, hi;
            if (!capsule_row(a.x, a.y, b.x, b.y, r, y, &lo, &hi))
                continue;
            double fa = std::ceil(lo - 1e-9), fb = std::floor(hi + 1e-9);
            if (fa > fb || fb < p->x0 || fa >= p->x1)
                continue;
            iv[m++] = interval{int(std::max<double>(fa, p->x0)), int(std::min<double>(fb, p->x1 - 1))};
        }
        std::sort(iv, iv + m, [](const interval &u, const interval &v) { return u.a < v.a; });
        for (int i = 0; i < m;) {
            int a = iv[i].a, b = iv[i].b;
            for (i++; i < m && iv[i].a <= b + 1; i++)
                b = std::max(b, iv[i].b);
            rs_span(p, y, a, b, k);
        }
    }
}
