/*
 * The rasteriser's pixels: raster operations by their truth tables, the
 * end pixels of lines and outlines, the boxes and end points of arcs and
 * pies, the even-odd rule, brushes, dashes, clipping, copies, image
 * strings and curve points.  Rows are written as text: '.' white, 'R'
 * red, '?' anything else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/graphics/raster/raster.h"

namespace {

constexpr uint32_t White = 0xFFFFFF, Red = 0xFF0000, Blue = 0x0000FF;

/* A canvas whose row r lies in storage row (r + turn) mod h, as on a
   window that scrolled; px is the storage. */
struct Canvas {
    std::vector<uint32_t> px;
    std::vector<uint32_t *> rows;
    rs_canvas c;
    rs_gc gc;
    rs_box box{0, 0, 0, 0};
    Canvas(int w, int h, int turn = 0) : px(size_t(w) * h, White), rows(size_t(h)), c{nullptr, w, h}
    {
        for (int r = 0; r < h; r++)
            rows[size_t(r)] = px.data() + size_t((r + turn) % h) * size_t(w);
        c.rows = rows.data();
        rs_gc_init(&gc, Red, White);
    }
    uint32_t at(int x, int y) const { return rows[size_t(y)][x]; }
    std::string row(int y, int x0 = 0, int x1 = -1) const
    {
        if (x1 < 0)
            x1 = c.w - 1;
        std::string s;
        for (int x = x0; x <= x1; x++)
            s += at(x, y) == White ? '.' : at(x, y) == Red ? 'R' : '?';
        return s;
    }
    int count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t v : px)
            n += v == colour;
        return n;
    }
};

TEST(Raster, EveryOperationIsItsTruthTable)
{
    /* Pen 1100 and destination 1010 in every nibble give the truth table
       itself as the result: bit 2 * pen + destination. */
    for (int op = 1; op <= 16; op++)
        EXPECT_EQ(rs_rop(op, 0xCCCCCC, 0xAAAAAA), uint32_t(op - 1) * 0x111111u) << "op " << op;
    /* A few by their meaning, on a fill. */
    struct {
        int op;
        uint32_t want;
    } named[] = {
        {5, 0x0F0F00 & ~0x00FFF0u},   /* pen AND NOT destination */
        {3, ~0x0F0F00u & 0x00FFF0u},  /* NOT pen AND destination */
        {7, 0x0F0F00 ^ 0x00FFF0u},    /* xor */
        {11, 0x00FFF0},               /* noop */
        {6, ~0x00FFF0u & 0xFFFFFF},   /* invert */
        {1, 0}, {16, 0xFFFFFF}, {13, 0x0F0F00},
    };
    for (auto &t : named) {
        Canvas k(4, 4);
        std::fill(k.px.begin(), k.px.end(), 0x00FFF0u);
        k.gc.pen = 0x0F0F00;
        k.gc.op = t.op;
        rs_rect r{1, 1, 2, 2};
        rs_fillrects(&k.c, &k.gc, &r, 1, &k.box);
        EXPECT_EQ(k.at(1, 1), t.want) << "op " << t.op;
        EXPECT_EQ(k.at(0, 0), 0x00FFF0u);
    }
}

TEST(Raster, LinesLeaveOutTheirEndAndGetTheLastPixel)
{
    Canvas k(20, 10);
    rs_point line[2] = {{2, 3}, {8, 3}};
    rs_lines(&k.c, &k.gc, line, 2, &k.box);
    EXPECT_EQ(k.row(3, 1, 9), ".RRRRRRR.");
    EXPECT_EQ(k.box.x0, 2);
    EXPECT_EQ(k.box.x1, 9);

    /* A closed figure in xor: its start pixel is drawn once, not cancelled;
       a one-point polyline is its pixel. */
    Canvas x(20, 20);
    x.gc.op = Rop_Xor;
    x.gc.pen = 0xFFFFFF;
    rs_point tri[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 2}};
    rs_lines(&x.c, &x.gc, tri, 4, &x.box);
    EXPECT_EQ(x.at(2, 2), 0u);
    EXPECT_EQ(x.at(12, 2), 0u);
    EXPECT_EQ(x.at(7, 7), 0u);
    EXPECT_EQ(x.count(0), 30);
    rs_point one = {15, 3};
    rs_lines(&x.c, &x.gc, &one, 1, &x.box);
    EXPECT_EQ(x.at(15, 3), 0u);

    /* Segments each get their end pixel. */
    Canvas s(10, 4);
    rs_segment seg[2] = {{0, 0, 3, 0}, {5, 2, 5, 2}};
    rs_segments(&s.c, &s.gc, seg, 2, &s.box);
    EXPECT_EQ(s.row(0), "RRRR......");
    EXPECT_EQ(s.row(2), ".....R....");
}

TEST(Raster, RectanglesOutlineInclusiveAndFillExclusive)
{
    Canvas k(20, 10);
    rs_rect zero{5, 5, 0, 0}, fill{0, 6, 3, 2}, out{10, 1, 4, 2};
    rs_rectangles(&k.c, &k.gc, &zero, 1, &k.box);
    EXPECT_EQ(k.row(5, 4, 6), ".R.");
    EXPECT_EQ(k.count(Red), 1);
    rs_fillrects(&k.c, &k.gc, &fill, 1, &k.box);
    EXPECT_EQ(k.row(5, 0, 3), "....");
    EXPECT_EQ(k.row(6, 0, 3), "RRR.");
    EXPECT_EQ(k.row(7, 0, 3), "RRR.");
    EXPECT_EQ(k.row(8, 0, 3), "....");
    rs_rectangles(&k.c, &k.gc, &out, 1, &k.box);
    EXPECT_EQ(k.row(0, 9, 15), ".......");
    EXPECT_EQ(k.row(1, 9, 15), ".RRRRR.");
    EXPECT_EQ(k.row(2, 9, 15), ".R...R.");
    EXPECT_EQ(k.row(3, 9, 15), ".RRRRR.");
    rs_rect none{0, 0, 0, 0};
    int before = k.count(Red);
    rs_fillrects(&k.c, &k.gc, &none, 1, &k.box);
    EXPECT_EQ(k.count(Red), before);

    /* A degenerate outline in xor is each pixel once. */
    Canvas x(6, 6);
    x.gc.op = Rop_Xor;
    x.gc.pen = 0xFFFFFF;
    rs_rect bar{2, 1, 0, 3};
    rs_rectangles(&x.c, &x.gc, &bar, 1, &x.box);
    EXPECT_EQ(x.count(0), 4);
}

TEST(Raster, ArcsKeepTheirBoxAndEndPoints)
{
    /* The full ellipse of box 0..20 touches all four sides at their middles. */
    Canvas k(24, 24);
    rs_arc full{0, 0, 20, 20, 0, 2 * M_PI};
    rs_arcs(&k.c, &k.gc, &full, 1, &k.box);
    EXPECT_EQ(k.at(0, 10), Red);
    EXPECT_EQ(k.at(20, 10), Red);
    EXPECT_EQ(k.at(10, 0), Red);
    EXPECT_EQ(k.at(10, 20), Red);
    EXPECT_EQ(k.at(21, 10), White);
    EXPECT_EQ(k.at(10, 10), White);
    EXPECT_EQ(k.box.x0, 0);
    EXPECT_EQ(k.box.x1, 21);
    EXPECT_EQ(k.box.y1, 21);

    /* Angles run clockwise on the screen from theta: 0 to pi/2 is the
       quarter from the right end down to the bottom. */
    Canvas q(24, 24);
    rs_arc quarter{0, 0, 20, 20, 0, M_PI / 2};
    rs_arcs(&q.c, &q.gc, &quarter, 1, &q.box);
    EXPECT_EQ(q.at(20, 10), Red);
    EXPECT_EQ(q.at(10, 20), Red);
    EXPECT_EQ(q.at(0, 10), White);
    EXPECT_EQ(q.at(10, 0), White);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++)
            if (q.at(x, y) == Red)
                ASSERT_TRUE(x >= 10 && y >= 10) << x << "," << y;

    /* A pie of the same quarter fills only that quadrant; one whose end
       points truncate to the same pixel is nothing. */
    Canvas p(24, 24);
    rs_fillarcs(&p.c, &p.gc, &quarter, 1, &p.box);
    EXPECT_EQ(p.at(15, 15), Red);
    EXPECT_EQ(p.at(5, 5), White);
    EXPECT_EQ(p.at(5, 15), White);
    rs_arc sliver{0, 0, 20, 20, 1.0, 0.001};
    int before = p.count(Red);
    rs_fillarcs(&p.c, &p.gc, &sliver, 1, &p.box);
    EXPECT_EQ(p.count(Red), before);
    /* A filled 0 x 0 ellipse is one pixel. */
    rs_arc dot{2, 22, 0, 0, 0, 2 * M_PI};
    rs_fillarcs(&p.c, &p.gc, &dot, 1, &p.box);
    EXPECT_EQ(p.row(22, 1, 3), ".R.");
}

TEST(Raster, PolygonsFillEvenOdd)
{
    /* A five-pointed star drawn through every second vertex: its centre
       is crossed twice and stays empty, its points are filled. */
    Canvas k(41, 41);
    rs_point star[5];
    for (int i = 0; i < 5; i++) {
        double a = M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = rs_point{int(std::lround(20 + 20 * std::cos(a))), int(std::lround(20 - 20 * std::sin(a)))};
    }
    rs_polygon(&k.c, &k.gc, star, 5, &k.box);
    EXPECT_EQ(k.at(20, 21), White);
    EXPECT_EQ(k.at(20, 5), Red);
    EXPECT_EQ(k.at(star[0].x, star[0].y), Red);
    /* a square fills and outlines its whole box */
    Canvas s(8, 8);
    rs_point sq[4] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    rs_polygon(&s.c, &s.gc, sq, 4, &s.box);
    EXPECT_EQ(s.count(Red), 25);
}

TEST(Raster, PatternsTileFromTheCanvasOrigin)
{
    const uint8_t gray[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    for (bool opaque : {true, false}) {
        Canvas k(12, 4);
        std::fill(k.px.begin(), k.px.end(), Blue);
        k.gc.fillstyle = Fs_PatternBrush;
        k.gc.bkmode = opaque ? Bk_Opaque : Bk_Transparent;
        memcpy(k.gc.pattern, gray, 8);
        rs_rect r{1, 1, 10, 2};
        rs_fillrects(&k.c, &k.gc, &r, 1, &k.box);
        /* row 1 is AA: odd columns pen; row 2 is 55: even columns */
        for (int x = 1; x <= 10; x++) {
            EXPECT_EQ(k.at(x, 1), x % 2 ? Red : opaque ? White : Blue) << x;
            EXPECT_EQ(k.at(x, 2), x % 2 ? (opaque ? White : Blue) : Red) << x;
        }
        EXPECT_EQ(k.at(0, 1), Blue);
        EXPECT_EQ(k.at(11, 1), Blue);
    }
    /* bit 0 is the leftmost pixel of its 8 */
    Canvas k(16, 1);
    k.gc.fillstyle = Fs_PatternBrush;
    const uint8_t left[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    memcpy(k.gc.pattern, left, 8);
    rs_rect r{0, 0, 16, 1};
    rs_fillrects(&k.c, &k.gc, &r, 1, &k.box);
    EXPECT_EQ(k.row(0), "R.......R.......");
}

TEST(Raster, DashesAndWideLines)
{
    /* Gaps of a dotted line: back colour when opaque, untouched when not. */
    for (int mode : {Bk_Opaque, Bk_Transparent}) {
        Canvas k(30, 2);
        std::fill(k.px.begin(), k.px.end(), Blue);
        k.gc.linestyle = Ls_Dot;
        k.gc.bkmode = mode;
        rs_point l[2] = {{0, 0}, {29, 0}};
        rs_lines(&k.c, &k.gc, l, 2, &k.box);
        EXPECT_EQ(k.at(0, 0), Red);
        int gaps = 0, blue = 0;
        for (int x = 0; x < 29; x++) {
            gaps += k.at(x, 0) == White;
            blue += k.at(x, 0) == Blue;
        }
        EXPECT_GT(mode == Bk_Opaque ? gaps : blue, 5);
        EXPECT_EQ(mode == Bk_Opaque ? blue : gaps, 0);
    }
    /* A wide line has round ends and covers each pixel once, also where
       the path turns back over itself. */
    Canvas w(30, 20);
    w.gc.linewidth = 5;
    w.gc.op = Rop_Xor;
    w.gc.pen = 0xFFFFFF;
    rs_point path[3] = {{5, 10}, {20, 10}, {8, 10}};
    rs_lines(&w.c, &w.gc, path, 3, &w.box);
    for (int x = 5; x <= 20; x++)
        EXPECT_EQ(w.at(x, 10), 0u) << x;
    EXPECT_EQ(w.at(3, 10), 0u);
    EXPECT_EQ(w.at(3, 8), White);   /* rounded off at the corner */
    EXPECT_EQ(w.at(12, 12), 0u);
    EXPECT_EQ(w.at(12, 13), White);
}

TEST(Raster, ClippingBoundsEveryPrimitive)
{
    rs_point pts[4] = {{-5, -5}, {40, 3}, {3, 40}, {30, 30}};
    rs_segment seg = {-10, 15, 50, 15};
    rs_rect rect = {-2, -2, 40, 40};
    rs_arc arc = {-5, -5, 45, 45, 0, 2 * M_PI};
    const char *bits = "FFFFFFFF";
    uint32_t colours[256] = {};
    uint8_t kinds[256] = {};
    kinds['r'] = 1;
    colours['r'] = Red;
    std::string pal(32 * 32, 'r');
    std::vector<unsigned char> bgr(32 * 32 * 3, 0);
    for (int prim = 0; prim < 10; prim++) {
        Canvas k(32, 32);
        k.gc.clipx = 8, k.gc.clipy = 6, k.gc.clipw = 10, k.gc.cliph = 12;
        k.gc.linewidth = prim == 1 ? 7 : 1;
        switch (prim) {
        case 0: case 1: rs_lines(&k.c, &k.gc, pts, 4, &k.box); rs_segments(&k.c, &k.gc, &seg, 1, &k.box); break;
        case 2: rs_rectangles(&k.c, &k.gc, &rect, 1, &k.box); rs_fillrects(&k.c, &k.gc, &rect, 1, &k.box); break;
        case 3: rs_arcs(&k.c, &k.gc, &arc, 1, &k.box); rs_fillarcs(&k.c, &k.gc, &arc, 1, &k.box); break;
        case 4: rs_polygon(&k.c, &k.gc, pts, 4, &k.box); break;
        case 5: rs_points(&k.c, &k.gc, pts, 4, &k.box); rs_erase(&k.c, &k.gc, 0, 0, 32, 32, &k.box); break;
        case 6: rs_blimage(&k.c, &k.gc, 0, 0, 32, 1, '#', bits, 8, &k.box); break;
        case 7: rs_palimage(&k.c, &k.gc, 0, 0, 32, 32, colours, kinds, pal.data(), pal.size(), &k.box); break;
        case 8: rs_image24(&k.c, &k.gc, -3, -3, 32, 32, bgr.data(), &k.box); break;
        case 9: rs_copyarea(&k.c, &k.c, &k.gc, -20, -20, 60, 60, -20, -20, &k.box); break;
        }
        k.px[0] = 0x123456;   /* a pixel outside the clip that only the copy would move */
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (x < 8 || x >= 18 || y < 6 || y >= 18)
                    ASSERT_EQ(k.at(x, y), (x | y) ? White : 0x123456u) << "primitive " << prim << " at " << x << "," << y;
        if (k.box.x0 < k.box.x1) {
            EXPECT_GE(k.box.x0, 8);
            EXPECT_LE(k.box.x1, 18);
        }
    }
}

TEST(Raster, CopyAreaFillsStripsOutsideTheSource)
{
    Canvas src(10, 10);
    std::fill(src.px.begin(), src.px.end(), Red);
    Canvas dst(10, 10);
    std::fill(dst.px.begin(), dst.px.end(), Blue);
    /* 3 columns left of the source and 2 rows below it */
    rs_copyarea(&src.c, &dst.c, &dst.gc, -3, 6, 6, 6, 1, 1, &dst.box);
    EXPECT_EQ(dst.row(1, 0, 8), "?...RRR??");
    EXPECT_EQ(dst.row(4, 0, 8), "?...RRR??");
    EXPECT_EQ(dst.row(5, 0, 8), "?......??");
    EXPECT_EQ(dst.row(6, 0, 8), "?......??");
    EXPECT_EQ(dst.at(1, 7), Blue);
    /* wholly outside: the whole rectangle is background */
    rs_copyarea(&src.c, &dst.c, &dst.gc, 20, 0, 2, 2, 8, 8, &dst.box);
    EXPECT_EQ(dst.row(8, 7, 9), "?..");
    /* within one canvas, overlapping downwards and to the right */
    Canvas one(6, 6);
    for (int i = 0; i < 36; i++)
        one.px[i] = uint32_t(i);
    rs_copyarea(&one.c, &one.c, &one.gc, 0, 0, 4, 4, 1, 1, &one.box);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(one.at(x + 1, y + 1), uint32_t(y * 6 + x));
}

TEST(Raster, ImageStrings)
{
    /* A row of the single digit 5 at width 3: columns 0 and 2. */
    Canvas k(8, 4);
    std::fill(k.px.begin(), k.px.end(), Blue);
    rs_blimage(&k.c, &k.gc, 1, 0, 3, 1, '#', "5", 1, &k.box);
    EXPECT_EQ(k.row(0, 0, 4), "?R.R?");
    /* width 6: two digits a row, the first holding columns 4 and 5; the
       transparent marker leaves 0 bits alone; blanks and commas skipped */
    rs_blimage(&k.c, &k.gc, 0, 1, 6, 2, '~', "2 1,1F", 6, &k.box);
    EXPECT_EQ(k.row(1, 0, 6), "R????R?");
    EXPECT_EQ(k.row(2, 0, 6), "RRRRR??");

    /* Palette pixels: kind 0 takes no pixel, 2 leaves the pixel. */
    Canvas p(4, 2);
    uint32_t colours[256] = {};
    uint8_t kinds[256] = {};
    colours['r'] = Red, kinds['r'] = 1;
    colours['b'] = Blue, kinds['b'] = 1;
    kinds['~'] = 2;
    const char data[] = "r b~ b,r,~r";
    rs_palimage(&p.c, &p.gc, 0, 0, 4, 2, colours, kinds, data, sizeof data - 1, &p.box);
    EXPECT_EQ(p.row(0), "R?.?");
    EXPECT_EQ(p.row(1), "R.R.");

    /* 24-bit pixels in, red-green-blue bytes out. */
    Canvas t(3, 2);
    const unsigned char bgr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    rs_image24(&t.c, &t.gc, 0, 0, 3, 2, bgr, &t.box);
    EXPECT_EQ(t.at(0, 0), 0x030201u);
    unsigned char out[6];
    rs_getimstr24(&t.c, 1, 1, 2, 1, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), (std::vector<unsigned char>{15, 14, 13, 18, 17, 16}));
}

/* Every primitive reaches pixels through the row table: on a canvas whose
   rows were turned the picture is the same, row by row, as on one in
   storage order, also for copies within the canvas and the pixels read. */
TEST(Raster, TurnedRowsHoldTheSamePicture)
{
    constexpr int W = 23, H = 17;
    auto draw = [](Canvas &k) {
        for (int i = 0; i < W * H; i++)
            k.rows[size_t(i / W)][i % W] = uint32_t(i * 7919) & 0xFFFFFF;
        rs_point pts[4] = {{1, 2}, {20, 15}, {3, 16}, {11, 0}};
        rs_rect rect{2, 3, 9, 11};
        rs_arc arc{4, 1, 15, 14, 0.3, 4.0};
        rs_segment seg{0, 16, 22, 1};
        const unsigned char bgr[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const unsigned char mask[6] = {1, 0, 1, 1, 1, 0};
        k.gc.op = 7;
        k.gc.linewidth = 3;
        rs_lines(&k.c, &k.gc, pts, 4, &k.box);
        k.gc.linewidth = 1;
        k.gc.fillstyle = Fs_PatternBrush;
        memcpy(k.gc.pattern, "\x55\xAA\x0F\xF0\x33\xCC\x81\x18", 8);
        rs_fillrects(&k.c, &k.gc, &rect, 1, &k.box);
        k.gc.fillstyle = Fs_SolidBrush;
        k.gc.op = Rop_Copy;
        rs_fillarcs(&k.c, &k.gc, &arc, 1, &k.box);
        rs_polygon(&k.c, &k.gc, pts, 4, &k.box);
        rs_segments(&k.c, &k.gc, &seg, 1, &k.box);
        rs_blimage(&k.c, &k.gc, 14, 12, 6, 3, '~', "2A1F07", 6, &k.box);
        rs_image24(&k.c, &k.gc, 18, 14, 2, 2, bgr, &k.box);
        rs_glyph(&k.c, &k.gc, 5, 13, mask, 3, 2, 3, &k.box);
        rs_erase(&k.c, &k.gc, 19, 0, 3, 4, &k.box);
        /* within the canvas, overlapping both ways */
        rs_copyarea(&k.c, &k.c, &k.gc, 0, 0, 12, 10, 5, 6, &k.box);
        rs_copyarea(&k.c, &k.c, &k.gc, 6, 7, 14, 9, 2, 1, &k.box);
    };
    Canvas straight(W, H);
    draw(straight);
    std::vector<unsigned char> want(size_t(W) * H * 3), got(want.size());
    rs_getimstr24(&straight.c, 0, 0, W, H, want.data());
    for (int turn : {1, 5, H - 1}) {
        Canvas turned(W, H, turn);
        draw(turned);
        rs_getimstr24(&turned.c, 0, 0, W, H, got.data());
        EXPECT_EQ(got, want) << "turned by " << turn;
        EXPECT_EQ(turned.box.x0 * 1000 + turned.box.y1, straight.box.x0 * 1000 + straight.box.y1);
    }
}

TEST(Raster, CurvePoints)
{
    std::vector<rs_point> got, buf;
    auto emit = [](void *ctx, const rs_point *p, int n) {
        auto *v = static_cast<std::vector<rs_point> *>(ctx);
        v->insert(v->end(), p, p + n);
    };
    rs_point three[3] = {{0, 0}, {5, 5}, {9, 0}};
    rs_gencurve(three, 3, emit, &got, &buf);
    EXPECT_TRUE(got.empty());
    /* four points: one segment from the second to the third, steps + 1 long */
    rs_point four[4] = {{0, 0}, {0, 0}, {3, 0}, {3, 0}};
    rs_gencurve(four, 4, emit, &got, &buf);
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got.front().x, 0);
    EXPECT_EQ(got.back().x, 3);
    for (size_t i = 1; i < got.size(); i++) {
        EXPECT_GE(got[i].x, got[i - 1].x);
        EXPECT_EQ(got[i].y, 0);
    }
    got.clear();
    rs_point five[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    rs_gencurve(five, 5, emit, &got, &buf);
    EXPECT_EQ(got.size(), size_t(10 + 10 + 1) * 2);
    EXPECT_EQ(got[0].x, 10);
    EXPECT_EQ(got[20].y, 10);
}

} // namespace
