/*
 * The drawing builtins: argument groups read, checked and offset by the
 * context's dx and dy, then handed to the primitives in batches of 8 from
 * a local array, so that the common calls allocate nothing.  Only
 * FillPolygon and DrawCurve need all their points at once.  A 3D window
 * goes to the 3D code first (fdraw3d.h).  Pixel, which reads the canvas
 * back, is here too: it is how programs and tests see what was drawn.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/fdraw3d.h"
#include "runtime/graphics/raster/wdraw.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wrecords.h"

int (*draw3d_route)(enum draw3d_builtin which, int nargs, dptr argv, const struct wargs *a) = nullptr;

namespace {

constexpr double Two_Pi = 6.283185307179586;
constexpr int Batch = 8;

bool is3d(const struct wargs &a)
{
    return draw3d_route != nullptr && a.w->context != nullptr && a.w->context->is3d;
}

/* The window and, for a texture or a 3D window with a route, its answer
   in *rc.  The texture route comes first. */
bool frame(int nargs, dptr argv, struct wargs *a, enum draw3d_builtin which, bool has3d, int *rc,
           bool hastex = false)
{
    if ((hastex ? window_or_texture_arg(nargs, argv, a) : window_arg(nargs, argv, a)) <= 0) {
        *rc = A_Resume;
        return false;
    }
    if (hastex && a->texture >= 0) {
        *rc = texture_route(which, nargs, argv, a);
        return false;
    }
    if (has3d && is3d(*a)) {
        *rc = draw3d_route(which, nargs, argv, a);
        return false;
    }
    return true;
}

bool read_point(dptr argv, int i, const struct wcontext *wc, rs_point *p)
{
    return coord_warg(&argv[i], wc->dx, &p->x) && coord_warg(&argv[i + 1], wc->dy, &p->y);
}

bool read_rect(const struct wargs &a, int nargs, dptr argv, int i, rs_rect *r)
{
    int bad = rectargs(a.w, nargs, argv, i, &r->x, &r->y, &r->w, &r->h);
    if (bad >= 0) {
        err_msg(101, &argv[bad]);
        return false;
    }
    return true;
}

/* DrawLine and DrawPolygon: batches joined by their shared end points. */
int polyline_builtin(int nargs, dptr argv, bool closed)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, closed ? D3_DrawPolygon : D3_DrawLine, true, &rc, !closed))
        return rc;
    if (!group_args(a.nown, 2, 2))
        return A_Resume;
    const struct wcontext *wc = a.w->context;
    rs_point batch[Batch];
    int nb = 0;
    int last = a.first + a.nown - 2;
    if (closed) {
        if (!read_point(argv, last, wc, &batch[0]))
            return A_Resume;
        nb = 1;
    }
    for (int i = a.first; i <= last; i += 2) {
        if (nb == Batch) {
            drawlines(a.w, batch, Batch);
            batch[0] = batch[Batch - 1];
            nb = 1;
        }
        if (!read_point(argv, i, wc, &batch[nb]))
            return A_Resume;
        nb++;
    }
    drawlines(a.w, batch, nb);
    return window_result(&a, argv);
}

int segment_builtin(int nargs, dptr argv)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, D3_DrawSegment, true, &rc, true))
        return rc;
    if (!group_args(a.nown, 4, 4))
        return A_Resume;
    const struct wcontext *wc = a.w->context;
    rs_segment batch[Batch];
    int nb = 0;
    for (int i = a.first; i < a.first + a.nown; i += 4) {
        rs_point p, q;
        if (!read_point(argv, i, wc, &p) || !read_point(argv, i + 2, wc, &q))
            return A_Resume;
        batch[nb++] = rs_segment{p.x, p.y, q.x, q.y};
        if (nb == Batch) {
            drawsegments(a.w, batch, nb);
            nb = 0;
        }
    }
    if (nb > 0)
        drawsegments(a.w, batch, nb);
    return window_result(&a, argv);
}

enum rect_kind { Outline, Fill, Erase };

/* At least one group, so no coordinates mean the whole canvas; a last
   short group takes defaults for what it lacks. */
int rect_builtin(int nargs, dptr argv, rect_kind kind)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, kind == Erase ? D3_EraseArea : kind == Fill ? D3_FillRectangle : D3_DrawRectangle,
               kind == Erase, &rc, true))
        return rc;
    rs_rect batch[Batch];
    int nb = 0;
    auto flush = [&] {
        if (nb > 0)
            kind == Outline ? drawrectangles(a.w, batch, nb) : fillrectangles(a.w, batch, nb);
        nb = 0;
    };
    int i = a.first;
    do {
        rs_rect r;
        if (!read_rect(a, nargs, argv, i, &r))
            return A_Resume;
        if (kind == Erase) {
            eraseArea(a.w, r.x, r.y, r.w, r.h);
        } else {
            batch[nb++] = r;
            if (nb == Batch)
                flush();
        }
        i += 4;
    } while (i <= nargs);
    flush();
    return window_result(&a, argv);
}

/* An angle argument: absent or null gives the default. */
bool angle_arg(int nargs, dptr argv, int i, double dflt, double *out)
{
    if (i > nargs || argv[i].dword == D_Null) {
        *out = dflt;
        return true;
    }
    if (argv[i].dword == D_Integer) {
        *out = double(IntVal(argv[i]));
        return true;
    }
    return real_warg(&argv[i], out);
}

int arc_builtin(int nargs, dptr argv, bool filled)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    rs_arc batch[Batch];
    int nb = 0;
    auto flush = [&] {
        if (nb > 0)
            filled ? fillarcs(a.w, batch, nb) : drawarcs(a.w, batch, nb);
        nb = 0;
    };
    int i = a.first;
    do {
        rs_rect r;
        double theta, alpha;
        if (!read_rect(a, nargs, argv, i, &r) || !angle_arg(nargs, argv, i + 4, 0, &theta) ||
            !angle_arg(nargs, argv, i + 5, Two_Pi, &alpha))
            return A_Resume;
        theta = (theta < 0 ? -1 : 1) * std::fmod(std::fabs(theta), Two_Pi);
        if (std::fabs(alpha) > 3 * M_PI) {
            err_msg(101, &argv[i + 5]);
            return A_Resume;
        }
        if (std::fabs(alpha) >= Two_Pi) {
            alpha = Two_Pi;
        } else if (alpha < 0) {
            theta += alpha;
            alpha = -alpha;
        }
        theta = theta < 0 ? Two_Pi - std::fmod(-theta, Two_Pi) : std::fmod(theta, Two_Pi);
        batch[nb++] = rs_arc{r.x, r.y, r.w, r.h, theta, alpha};
        if (nb == Batch)
            flush();
        i += 6;
    } while (i <= nargs);
    flush();
    return window_result(&a, argv);
}

int circle_builtin(int nargs, dptr argv, bool filled)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    int bad = docircles(a.w, a.nown, &argv[a.first], filled);
    if (bad >= 0) {
        if (bad < a.nown)
            err_msg(102, &argv[a.first + bad]);
        else
            err_msg(146, nullptr);
        return A_Resume;
    }
    return window_result(&a, argv);
}

/* Each curve point onto the list, skipping one equal to the one before. */
struct lister {
    dptr list;
    bool any;
    rs_point last;
};

void curve_lister(void *ctx, const rs_point *p, int n)
{
    lister *l = static_cast<lister *>(ctx);
    for (int i = 0; i < n; i++) {
        if (l->any && p[i].x == l->last.x && p[i].y == l->last.y)
            continue;
        l->any = true;
        l->last = p[i];
        descrip v;
        MakeInt(p[i].x, &v);
        c_put(l->list, &v);
        MakeInt(p[i].y, &v);
        c_put(l->list, &v);
    }
}

} // namespace

int ZDrawLine(int nargs, dptr argv)
{
    return polyline_builtin(nargs, argv, false);
}

int ZDrawPolygon(int nargs, dptr argv)
{
    return polyline_builtin(nargs, argv, true);
}

int ZDrawPoint(int nargs, dptr argv)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, D3_DrawPoint, true, &rc, true))
        return rc;
    if (!group_args(a.nown, 2, 2))
        return A_Resume;
    rs_point batch[Batch];
    int nb = 0;
    for (int i = a.first; i < a.first + a.nown; i += 2) {
        if (!read_point(argv, i, a.w->context, &batch[nb]))
            return A_Resume;
        if (++nb == Batch) {
            drawpoints(a.w, batch, nb);
            nb = 0;
        }
    }
    if (nb > 0)
        drawpoints(a.w, batch, nb);
    return window_result(&a, argv);
}

int ZFillPolygon(int nargs, dptr argv)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, D3_FillPolygon, true, &rc))
        return rc;
    if (!group_args(a.nown, 2, 2))
        return A_Resume;
    int n = a.nown / 2;
    rs_point *pts = static_cast<rs_point *>(malloc(sizeof(rs_point) * size_t(n)));
    if (pts == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    for (int k = 0; k < n; k++)
        if (!read_point(argv, a.first + 2 * k, a.w->context, &pts[k])) {
            free(pts);
            return A_Resume;
        }
    fillpolygon(a.w, pts, n);
    free(pts);
    return window_result(&a, argv);
}

int ZDrawSegment(int nargs, dptr argv)
{
    return segment_builtin(nargs, argv);
}

int ZDrawRectangle(int nargs, dptr argv)
{
    return rect_builtin(nargs, argv, Outline);
}

int ZFillRectangle(int nargs, dptr argv)
{
    return rect_builtin(nargs, argv, Fill);
}

int ZEraseArea(int nargs, dptr argv)
{
    return rect_builtin(nargs, argv, Erase);
}

int ZDrawArc(int nargs, dptr argv)
{
    return arc_builtin(nargs, argv, false);
}

int ZFillArc(int nargs, dptr argv)
{
    return arc_builtin(nargs, argv, true);
}

int ZDrawCircle(int nargs, dptr argv)
{
    return circle_builtin(nargs, argv, false);
}

int ZFillCircle(int nargs, dptr argv)
{
    return circle_builtin(nargs, argv, true);
}

int ZDrawString(int nargs, dptr argv)
{
    struct wargs a;
    int rc;
    if (!frame(nargs, argv, &a, D3_DrawString, true, &rc))
        return rc;
    if (!group_args(a.nown, 3, 3))
        return A_Resume;
    const struct wcontext *wc = a.w->context;
    for (int i = a.first; i < a.first + a.nown; i += 3) {
        word x, y;
        if (!int_warg(&argv[i], &x) || !int_warg(&argv[i + 1], &y))
            return A_Resume;
        Tended<1> s;
        if (!str_warg(&argv[i + 2], &s[0]))
            return A_Resume;
        drawstrng(a.w, int(x + wc->dx), int(y + wc->dy), StrLoc(s[0]), size_t(StrLen(s[0])));
    }
    return window_result(&a, argv);
}

/*
 * DrawCurve also works without any window: with &window not a window it
 * answers the curve's points as a list, which is how programs (and our
 * tests) get the points of a curve.
 */
int ZDrawCurve(int nargs, dptr argv)
{
    struct wargs a;
    bool given = nargs >= 1 && argv[1].dword == D_File;
    dptr kw = &curpstate->k_window;
    bool window = given || (kw->dword == D_File && (BlkLoc(*kw)->file.status & Fs_Window));
    int dx = 0, dy = 0;
    if (window) {
        if (window_arg(nargs, argv, &a) <= 0)
            return A_Resume;
        dx = a.w->context->dx;
        dy = a.w->context->dy;
    } else {
        a.first = 1;
        a.nown = nargs;
    }
    if (!group_args(a.nown, 2, 2))
        return A_Resume;
    int n = a.nown / 2;
    rs_point *pts = static_cast<rs_point *>(malloc(sizeof(rs_point) * size_t(n + 2)));
    if (pts == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    auto finish = [&](int answer) {
        free(pts);
        return answer;
    };
    if (n == 1) {
        if (window)
            return finish(window_result(&a, argv));
        argv[0] = *kw;
        return finish(A_Continue);
    }
    int last = a.first + a.nown - 2;
    word x1, y1, xn, yn;
    if (!int_warg(&argv[a.first], &x1) || !int_warg(&argv[a.first + 1], &y1) || !int_warg(&argv[last], &xn) ||
        !int_warg(&argv[last + 1], &yn))
        return finish(A_Resume);
    for (int k = 0; k < n; k++)
        if (!coord_warg(&argv[a.first + 2 * k], dx, &pts[k + 1].x) ||
            !coord_warg(&argv[a.first + 2 * k + 1], dy, &pts[k + 1].y))
            return finish(A_Resume);
    /* a closed curve runs on through its start, so its ends match */
    if (x1 == xn && y1 == yn) {
        pts[0] = pts[n - 1];
        pts[n + 1] = pts[2];
    } else {
        pts[0] = pts[1];
        pts[n + 1] = pts[n];
    }
    if (window) {
        if (n == 2)
            drawlines(a.w, &pts[1], 2);
        else
            drawCurve(a.w, pts, n + 2);
        return finish(window_result(&a, argv));
    }
    word estimate = n + 2;
    for (int k = 0; k + 1 < n + 2; k++)
        estimate += std::labs(long(pts[k + 1].x) - pts[k].x) + std::labs(long(pts[k + 1].y) - pts[k].y);
    struct b_list *l = alclist(0, std::min<word>(2 * estimate, 65536));
    if (l == nullptr)
        return finish(A_Resume);
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &argv[0]);
    lister ls{&argv[0], false, {0, 0}};
    std::vector<rs_point> buf;
    rs_gencurve(pts, n + 2, curve_lister, &ls, &buf);
    return finish(A_Continue);
}

int ZCopyArea(int nargs, dptr argv)
{
    struct wargs a;
    if (window_or_texture_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    struct wbinding *dst = a.w;
    int i = a.first;
    bool named = a.first == 2;
    if (i <= nargs && is_texture_record(&argv[i]))
        return copyarea_to_texture(nargs, argv, &a, i);
    if (i <= nargs && argv[i].dword == D_File) {
        if (!(BlkLoc(argv[i])->file.status & Fs_Window)) {
            err_msg(140, &argv[i]);
            return A_Resume;
        }
        if (!window_usable(&argv[i]) || (dst = file_wbinding(&argv[i])) == nullptr) {
            err_msg(142, &argv[i]);
            return A_Resume;
        }
        named = true;
        i++;
    }
    rs_rect r;
    if (!read_rect(a, nargs, argv, i, &r))
        return A_Resume;
    /* the destination point is read alone, with its own window's offsets:
       a width defaulted from it could move it */
    const struct wcontext *dc = dst->context;
    word x2, y2;
    if (!def_int_warg(i + 4 <= nargs ? &argv[i + 4] : &nulldesc, -dc->dx, &x2) ||
        !def_int_warg(i + 5 <= nargs ? &argv[i + 5] : &nulldesc, -dc->dy, &y2))
        return A_Resume;
    copyArea(a.w, dst, r.x, r.y, r.w, r.h, int(x2 + dc->dx), int(y2 + dc->dy));
    if (named)
        argv[0] = argv[1];
    else
        argv[0] = curpstate->k_window;
    return A_Continue;
}

/*
 * Pixel reads the part of the rectangle inside the canvas once, before it
 * generates anything; the positions outside answer the background colour,
 * as a copy from there would.  Equal neighbours share one string.
 */
int ZPixel(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    rs_rect r;
    if (!read_rect(a, nargs, argv, a.first, &r))
        return A_Resume;
    struct wstate *ws = a.w->state;
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int w = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(r.x) + r.w, ws->pixmapwidth) - x0));
    int h = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(r.y) + r.h, ws->pixmapheight) - y0));
    if (w == 0 || h == 0)
        w = h = 0;
    /* A generator that is never resumed again never returns, so what it
       holds between values lives in the heap, tended: the pixels as a
       string (t[1], found again after every value, as a collection may
       move it), the last value generated (t[0]); and plain locals. */
    Tended<2> t;
    word n = word(w) * word(h) * 4;
    char *snap = alcstr(nullptr, n);
    if (snap == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(snap, n, &t[1]);
    if (getpixels(a.w, x0, y0, w, h, snap) != Succeeded)
        return A_Resume;
    double gamma = a.w->context->gamma;
    /* the background's text, as a copy from outside the canvas gives it */
    char back[64];
    uint32_t bg = a.w->context->bg;
    pixel_text((bg & 0xFF) << 16 | (bg & 0xFF00) | (bg >> 16 & 0xFF), gamma, back, sizeof back);
    char prevtext[64] = "";
    for (int64_t y = r.y; y < int64_t(r.y) + r.h; y++)
        for (int64_t x = r.x; x < int64_t(r.x) + r.w; x++) {
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            char text[64];
            if (inside) {
                uint32_t v;
                memcpy(&v, StrLoc(t[1]) + (size_t(y - y0) * size_t(w) + size_t(x - x0)) * 4, 4);
                pixel_text(v, gamma, text, sizeof text);
            } else {
                memcpy(text, back, sizeof text);
            }
            if (t[0].dword == D_Placeholder || strcmp(prevtext, text) != 0) {
                word len = word(strlen(text));
                char *s = alcstr(text, len);
                if (s == nullptr) {
                    err_msg(0, nullptr);
                    return A_Resume;
                }
                MakeStr(s, len, &t[0]);
                memcpy(prevtext, text, sizeof prevtext);
            }
            argv[0] = t[0];
            int sig = interp_slot(G_Func, argv);
            if (sig != A_Resume)
                return sig;
        }
    return A_Resume;
}
