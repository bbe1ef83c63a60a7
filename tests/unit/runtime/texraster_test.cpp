/*
 * The pixels of texture canvases: the bottom-up buffer, clipping in
 * integers and Bresenham stepping along the major axis.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/graphics/3d/texraster.h"

namespace {

struct Tex {
    std::vector<unsigned char> px;
    texbuf t;
    Tex(int w, int h) : px(size_t(w) * size_t(h) * 3, 0), t{px.data(), w, h} {}
    /* Rows from the top, '#' for a pixel of colour 1. */
    std::string rows() const
    {
        std::string s;
        for (int y = 0; y < t.height; y++) {
            for (int x = 0; x < t.width; x++)
                s += tex_pixel(&t, x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

TEST(TexRaster, PointsLieInTheBottomUpBuffer)
{
    Tex a(4, 3);
    EXPECT_FALSE(tex_draw_point(&a.t, 4, 0, 0xFF));
    EXPECT_FALSE(tex_draw_point(&a.t, 0, -1, 0xFF));
    EXPECT_TRUE(tex_draw_point(&a.t, 0, 0, 0x0000FF));
    /* The top-left pixel is the first of the last row. */
    EXPECT_EQ(a.px[size_t(2 * 4) * 3], 0xFF);
    EXPECT_EQ(a.px[0], 0);
}

TEST(TexRaster, LinesClipAndStepAlongTheMajorAxis)
{
    struct Case {
        int x1, y1, x2, y2;
        bool drawn;
        const char *rows;
    } cases[] = {
        {0, 0, 5, 2, true, "##....\n..##..\n....##\n"},
        {0, 0, 2, 2, true, "#.....\n.#....\n..#...\n"},          /* a tie: x major */
        {1, -2, 1, 9, true, ".#....\n.#....\n.#....\n"},         /* vertical, clipped */
        {-3, 1, 2, 1, true, "......\n###...\n......\n"},         /* horizontal, clipped */
        {-2, -1, 4, 2, true, "#.....\n.##...\n...##.\n"},        /* enters at an edge */
        {7, 0, 9, 2, false, "......\n......\n......\n"},         /* wholly outside */
        {6, 1, 6, 1, false, "......\n......\n......\n"},
    };
    for (const Case &c : cases) {
        Tex a(6, 3);
        EXPECT_EQ(tex_draw_line(&a.t, c.x1, c.y1, c.x2, c.y2, 1), c.drawn) << c.x1 << "," << c.y1;
        EXPECT_EQ(a.rows(), c.rows) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(TexRaster, RectanglesOutlineAndFill)
{
    Tex a(6, 4);
    EXPECT_TRUE(tex_draw_rect(&a.t, 1, 0, 3, 2, 1));
    EXPECT_EQ(a.rows(), ".####.\n.#..#.\n.####.\n......\n");
    Tex b(6, 4);
    /* A negative width turns the corner; the fill stops at the last
       column and row. */
    EXPECT_TRUE(tex_fill_rect(&b.t, 7, 2, -3, 9, 1));
    EXPECT_EQ(b.rows(), "......\n......\n....##\n....##\n");
    EXPECT_FALSE(tex_fill_rect(&b.t, 6, 0, 2, 2, 1));
    EXPECT_FALSE(tex_draw_rect(&b.t, -9, -9, 2, 2, 1));
}

TEST(TexRaster, CopiesClipToBothEntries)
{
    Tex s(4, 4), d(3, 3);
    tex_fill_rect(&s.t, 0, 0, 2, 2, 1);
    EXPECT_TRUE(tex_copy(&s.t, -1, 0, 4, 4, &d.t, 1, 1));
    EXPECT_EQ(d.rows(), "...\n..#\n..#\n");
    EXPECT_FALSE(tex_copy(&s.t, 0, 0, 2, 2, &d.t, 3, 0));
    /* Within one entry, overlapping. */
    Tex o(4, 1);
    tex_draw_point(&o.t, 0, 0, 1);
    tex_draw_point(&o.t, 1, 0, 1);
    EXPECT_TRUE(tex_copy(&o.t, 0, 0, 3, 1, &o.t, 1, 0));
    EXPECT_EQ(o.rows(), "###.\n");
}

} // namespace
