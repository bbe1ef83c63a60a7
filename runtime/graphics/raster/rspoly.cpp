/*
 * Polygons: a scanline fill over edges sorted by their top row, by the
 * even-odd rule at pixel centres (a pixel is inside when a ray from its
 * centre crosses the border an odd number of times), then the outline
 * with the pen.  Each edge holds the rows ymin <= y < ymax, so a vertex
 * shared by two edges is counted once.
 */
#include <cmath>
#include <vector>

#include "runtime/graphics/raster/rspaint.h"

namespace {

struct edge {
    int ymin, ymax;
    double x0, y0, slope;
};

} // namespace

void rs_polygon(const rs_canvas *c, const rs_gc *gc, const rs_point *pts, int n, rs_box *touched)
{
    if (n < 1)
        return;
    rs_paint p;
    rs_paint_begin(&p, c, gc, touched);
    rs_brush brush;
    rs_make_brush(&brush, gc);
    std::vector<edge> edges;
    edges.reserve(n);
    for (int i = 0; i < n; i++) {
        const rs_point &a = pts[i], &b = pts[(i + 1) % n];
        if (a.y == b.y)
            continue;
        const rs_point &t = a.y < b.y ? a : b, &u = a.y < b.y ? b : a;
        edges.push_back(edge{t.y, u.y, double(t.x), double(t.y), double(u.x - t.x) / double(u.y - t.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const edge &e, const edge &f) { return e.ymin < f.ymin; });
    std::vector<const edge *> active;
    std::vector<double> xs;
    size_t next = 0;
    int ya = edges.empty() ? 0 : std::max(edges.front().ymin, p.y0);
    int ylast = p.y1 - 1;
    while (next < edges.size() && edges[next].ymin <= ya)
        active.push_back(&edges[next++]);
    for (int y = ya; !edges.empty() && y <= ylast && (next < edges.size() || !active.empty()); y++) {
        while (next < edges.size() && edges[next].ymin <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const edge *e) { return e->ymax <= y; });
        xs.clear();
        for (const edge *e : active)
            xs.push_back(e->x0 + (y - e->y0) * e->slope);
        /* few crossings a row: insertion sort keeps the common case linear */
        for (size_t i = 1; i < xs.size(); i++)
            for (size_t j = i; j > 0 && xs[j - 1] > xs[j]; j--)
                std::swap(xs[j - 1], xs[j]);
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            double a = std::ceil(xs[i] - 1e-9), b = std::ceil(xs[i + 1] - 1e-9) - 1;
            if (a > b || b < p.x0 || a >= p.x1)
                continue;
            rs_brush_span(&p, y, int(std::max<double>(a, p.x0 - 1)), int(std::min<double>(b, p.x1)), brush);
        }
    }
    if (gc->linewidth > 1) {
        rs_wide_path(&p, rs_make_ink(gc->op, gc->pen), gc->linewidth, pts, n, true);
    } else {
        rs_pen pen;
        rs_make_pen(&pen, gc);
        if (n == 1)
            rs_pen_plot(&p, &pen, pts[0].x, pts[0].y);
        for (int i = 0; i < n && n > 1; i++)
            rs_line1(&p, &pen, pts[i].x, pts[i].y, pts[(i + 1) % n].x, pts[(i + 1) % n].y);
    }
    rs_paint_end(&p);
}
