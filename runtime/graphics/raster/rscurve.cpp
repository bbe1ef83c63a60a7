/*
 * Smooth curves: a Catmull-Rom spline through the points, each run of
 * four points giving the segment from its second to its third point.  The
 * segment is stepped by forward differences in single precision, as the
 * curves the language has always drawn were, so that the points (and the
 * lists DrawCurve answers without a window) stay the same.
 */
#include <cstdlib>

#include "runtime/graphics/raster/raster.h"

void rs_gencurve(const rs_point *p, int n, void (*emit)(void *ctx, const rs_point *p, int n), void *ctx,
                 std::vector<rs_point> *buf)
{
    for (int i = 0; i + 3 < n; i++) {
        const rs_point &p0 = p[i], &p1 = p[i + 1], &p2 = p[i + 2], &p3 = p[i + 3];
        long steps = std::max(std::labs(long(p2.x) - p1.x), std::labs(long(p2.y) - p1.y)) + 10;
        if (buf->size() < size_t(steps + 4))
            buf->resize(size_t(steps + 4));
        float d = 1.0f / float(steps), d2 = d * d, d3 = d2 * d;
        float ax = float(-p0.x + 3 * p1.x - 3 * p2.x + p3.x), ay = float(-p0.y + 3 * p1.y - 3 * p2.y + p3.y);
        float bx = float(2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x), by = float(2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y);
        float cx = float(p2.x - p0.x), cy = float(p2.y - p0.y);
        float x = float(p1.x), y = float(p1.y);
        float dx = ax * d3 / 2 + bx * d2 / 2 + cx * d / 2, dy = ay * d3 / 2 + by * d2 / 2 + cy * d / 2;
        float ddx = bx * d2 + 3 * ax * d3, ddy = by * d2 + 3 * ay * d3;
        float dddx = 3 * ax * d3, dddy = 3 * ay * d3;
        rs_point *out = buf->data();
        out[0] = p1;
        for (long k = 1; k <= steps; k++) {
            x += dx;
            y += dy;
            dx += ddx;
            dy += ddy;
            ddx += dddx;
            ddy += dddy;
            out[k] = rs_point{int(x), int(y)};
        }
        emit(ctx, out, int(steps + 1));
    }
}
