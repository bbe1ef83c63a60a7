/*
 * Ellipses, arcs and pies.  The ellipse of the box x..x+w, y..y+h is the
 * set of pixel centres inside the ellipse grown by half a pixel, so that
 * it touches all four sides of its box (a 0 x 0 box is one pixel); it is
 * found row by row, and its outline is the part of each row that its
 * neighbour rows do not cover.  Arcs and pies keep the pixels in the
 * sector between the radials through their truncated end points, tested
 * with exact integer cross products.
 */
#include <cmath>

#include "runtime/graphics/raster/rspaint.h"

namespace {

constexpr double Two_Pi = 6.283185307179586;

struct ellipse {
    double cx, cy, a, b;
    int top, bottom;
};

ellipse make_ellipse(int x, int y, int w, int h)
{
    return ellipse{x + w / 2.0, y + h / 2.0, w / 2.0 + 0.5, h / 2.0 + 0.5, y, y + h};
}

/* The pixels of row py inside the ellipse; false when there are none. */
bool ellipse_row(const ellipse &e, int py, int *l, int *r)
{
    if (py < e.top || py > e.bottom)
        return false;
    double d = (py - e.cy) / e.b, q = 1 - d * d;
    double hw = q > 0 ? e.a * std::sqrt(q) : 0;
    double fl = std::ceil(e.cx - hw - 1e-9), fr = std::floor(e.cx + hw + 1e-9);
    if (fl > fr)
        return false;
    *l = int(fl);
    *r = int(fr);
    return true;
}

/*
 * The sector that runs counter-clockwise (y up) from the radial through
 * s to the radial through e.  A zero vector, possible for a box of a
 * pixel or two, leaves the angle open: the sector is then everything.
 */
struct sector {
    bool all;
    int64_t sx, sy, ex, ey;
    bool wide;   /* more than half a turn */
    bool ray;    /* start and end on one radial with a short extent */
};

sector make_sector(int64_t sx, int64_t sy, int64_t ex, int64_t ey, double extent, bool same_is_full)
{
    sector s{false, sx, sy, ex, ey, false, false};
    if (extent >= Two_Pi || (sx == 0 && sy == 0) || (ex == 0 && ey == 0)) {
        s.all = true;
        return s;
    }
    int64_t cross = sx * ey - sy * ex, dot = sx * ex + sy * ey;
    if (cross == 0 && dot > 0) {
        if (same_is_full && extent > M_PI)
            s.all = true;
        else
            s.ray = true;
        return s;
    }
    double sweep = std::atan2(double(ey), double(ex)) - std::atan2(double(sy), double(sx));
    if (sweep < 0)
        sweep += Two_Pi;
    s.wide = sweep > M_PI;
    return s;
}

bool in_sector(const sector &s, int64_t px, int64_t py)
{
    if (s.all || (px == 0 && py == 0))
        return true;
    int64_t sp = s.sx * py - s.sy * px, pe = px * s.ey - py * s.ex;
    if (s.ray)
        return sp == 0 && s.sx * px + s.sy * py > 0;
    if (!s.wide)
        return sp >= 0 && pe >= 0;
    int64_t ep = s.ex * py - s.ey * px, ps = px * s.sy - py * s.sx;
    return !(ep > 0 && ps > 0);
}

/* A span of row y, only the pixels in the sector around (cx, cy). */
void sector_span(rs_paint *p, int y, int xa, int xb, const sector &s, int cx, int cy, const rs_ink *ink,
                 const rs_brush *brush)
{
    if (s.all) {
        if (ink != nullptr)
            rs_span(p, y, xa, xb, *ink);
        else
            rs_brush_span(p, y, xa, xb, *brush);
        return;
    }
    xa = std::max(xa, p->x0);
    xb = std::min(xb, p->x1 - 1);
    int run = -1;
    for (int x = xa; x <= xb + 1; x++) {
        bool in = x <= xb && in_sector(s, int64_t(x) - cx, int64_t(cy) - y);
        if (in && run < 0)
            run = x;
        else if (!in && run >= 0) {
            if (ink != nullptr)
                rs_span(p, y, run, x - 1, *ink);
            else
                rs_brush_span(p, y, run, x - 1, *brush);
            run = -1;
        }
    }
}

/* Truncation toward zero of the end point's offset from the centre. */
void end_offset(double angle, int rx, int ry, int64_t *ox, int64_t *oy)
{
    *ox = int64_t(std::cos(angle) * rx);
    *oy = int64_t(std::sin(angle) * ry);
}

} // namespace

void rs_arcs(const rs_canvas *c, const rs_gc *gc, const rs_arc *arcs, int n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_ink ink = rs_make_ink(gc->op, gc->pen);
    for (int i = 0; i < n; i++) {
        const rs_arc &a = arcs[i];
        if (a.w < 0 || a.h < 0)
            continue;
        ellipse e = make_ellipse(a.x, a.y, a.w, a.h);
        int rx = a.w >> 1, ry = a.h >> 1, cx = a.x + rx, cy = a.y + ry;
        double s = -a.angle1 - a.angle2;
        int64_t sx, sy, ex, ey;
        end_offset(s, rx, ry, &sx, &sy);
        end_offset(s + a.angle2, rx, ry, &ex, &ey);
        sector sec = make_sector(sx, sy, ex, ey, a.angle2, true);
        int ya = std::max(e.top, p.y0), yb = std::min(e.bottom, p.y1 - 1);
        for (int y = ya; y <= yb; y++) {
            int l, r, lu, ru, ld, rd;
            if (!ellipse_row(e, y, &l, &r))
                continue;
            bool up = ellipse_row(e, y - 1, &lu, &ru), down = ellipse_row(e, y + 1, &ld, &rd);
            if (!up || !down) {
                sector_span(&p, y, l, r, sec, cx, cy, &ink, nullptr);
                continue;
            }
            int le = std::max(l, std::max(lu, ld) - 1);
            int rs = std::min(r, std::min(ru, rd) + 1);
            if (le + 1 >= rs) {
                sector_span(&p, y, l, r, sec, cx, cy, &ink, nullptr);
            } else {
                sector_span(&p, y, l, le, sec, cx, cy, &ink, nullptr);
                sector_span(&p, y, rs, r, sec, cx, cy, &ink, nullptr);
            }
        }
    }
    rs_paint_end(&p);
}

/*
 * A pie's end points use the radii (w + 1) >> 1 and h >> 1 around
 * (x + (w >> 1), y + (h >> 1)); when they fall on one pixel the pie is
 * empty.
 */
void rs_fillarcs(const rs_canvas *c, const rs_gc *gc, const rs_arc *arcs, int n, rs_box *touched)
{
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_brush brush;
    rs_make_brush(&brush, gc);
    for (int i = 0; i < n; i++) {
        const rs_arc &a = arcs[i];
        if (a.w < 0 || a.h < 0)
            continue;
        ellipse e = make_ellipse(a.x, a.y, a.w, a.h);
        int cx = a.x + (a.w >> 1), cy = a.y + (a.h >> 1);
        sector sec{true, 0, 0, 0, 0, false, false};
        if (a.angle2 < Two_Pi) {
            double s = -a.angle1 - a.angle2;
            int64_t sx, sy, ex, ey;
            end_offset(s, (a.w + 1) >> 1, a.h >> 1, &sx, &sy);
            end_offset(s + a.angle2, (a.w + 1) >> 1, a.h >> 1, &ex, &ey);
            if (sx == ex && sy == ey)
                continue;
            sec = make_sector(sx, sy, ex, ey, a.angle2, false);
        }
        int ya = std::max(e.top, p.y0), yb = std::min(e.bottom, p.y1 - 1);
        for (int y = ya; y <= yb; y++) {
            int l, r;
            if (ellipse_row(e, y, &l, &r))
                sector_span(&p, y, l, r, sec, cx, cy, nullptr, &brush);
        }
    }
    rs_paint_end(&p);
}
