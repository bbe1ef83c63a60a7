/*
 * Font texts and the faces they give: parsing, the family mapping, the
 * cell-height sizing and the glyph cache, with the test font
 * configuration (the core DejaVu faces only).
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/graphics/wfont.h"

namespace {

class Fonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VQ_TEST_FONTS_CONF, 1); }
    static void TearDownTestSuite() { wfont_release_all(); }
};

TEST_F(Fonts, ParsesFontTexts)
{
    struct Case {
        const char *text;
        int ok;
        const char *family;
        int flags, size, kind;
    };
    const Case cases[] = {
        {"Helvetica,bold,italic,14", 1, "helvetica", 0x820, 14, 5},
        {"sans,12", 1, "sans", 0, 12, 5},
        {"Mono", 1, "mono", 0, -1, 5},
        {" serif , 10 ", 1, "serif", 0, 10, 5},
        {"sans,bold,bold", 1, "sans", 0x800, -1, 5},
        {"sans,12,12", 1, "sans", 0, 12, 5},
        {"sans,demibold", 1, "sans", 0xC00, -1, 5},
        {"sans,outline", 1, "sans", 0, -1, 0},
        {"sans,flowery", 1, "sans", 0, -1, 0},
        {"serif,10,12", 0, "", 0, 0, 0},
        {"sans,demi,bold", 0, "", 0, 0, 0},
        {"sans,italic,oblique", 0, "", 0, 0, 0},
        {"", 0, "", 0, 0, 0},
        {",,,", 0, "", 0, 0, 0},
        {"a-family-name-of-forty-characters-or-more", 0, "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        char family[40];
        int flags, size, kind;
        int ok = parsefont(c.text, family, &flags, &size, &kind);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok || !c.ok)
            continue;
        EXPECT_STREQ(family, c.family) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
}

/* The size is the cell: ascent and descent add up to it. */
TEST_F(Fonts, SizesFacesByTheirCell)
{
    for (const char *t : {"sans,12", "serif,10", "mono,20", "fixed", "Helvetica,bold,italic,14"}) {
        const wface *f = wfont_face(t);
        ASSERT_NE(f, nullptr) << t;
        int want = std::string(t) == "fixed" ? 14 : std::stoi(std::string(t).substr(std::string(t).rfind(',') + 1));
        EXPECT_EQ(wfont_height(f), want) << t;
        EXPECT_EQ(wfont_ascent(f) + wfont_descent(f), want) << t;
        EXPECT_GT(wfont_ascent(f), wfont_descent(f)) << t;
    }
    EXPECT_EQ(wfont_face("serif,10,12"), nullptr);
}

/* "fixed" and the other mono families keep their columns; the faces are
   cached, so one face serves every text that matches it. */
TEST_F(Fonts, FixedFamiliesKeepTheirColumns)
{
    const wface *fixed = wfont_face("fixed");
    const wface *mono = wfont_face("Mono,14");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed, mono);
    EXPECT_EQ(fixed, wfont_face("typewriter"));
    EXPECT_EQ(wfont_textwidth(fixed, "iiii", 4), 4 * wfont_maxwidth(fixed));
    EXPECT_EQ(wfont_textwidth(fixed, "WWWW", 4), 4 * wfont_maxwidth(fixed));

    const wface *sans = wfont_face("sans,14");
    ASSERT_NE(sans, nullptr);
    EXPECT_NE(sans, fixed);
    EXPECT_LT(wfont_textwidth(sans, "iiii", 4), wfont_textwidth(sans, "WWWW", 4));
    EXPECT_NE(wfont_face("sans,bold,14"), sans);
}

/* QENTFONT chooses the face of the default font alone: "fixed" follows
   it while it is set, "mono" never does. */
TEST_F(Fonts, QentfontNamesTheFixedFace)
{
    const wface *mono = wfont_face("mono");
    ASSERT_NE(mono, nullptr);
    setenv("QENTFONT", "DejaVu Serif", 1);
    const wface *fixed = wfont_face("fixed");
    const wface *mono_then = wfont_face("mono");
    unsetenv("QENTFONT");
    ASSERT_NE(fixed, nullptr);
    EXPECT_NE(fixed, mono);
    EXPECT_EQ(fixed, wfont_face("serif,14"));
    EXPECT_EQ(mono_then, mono);
    EXPECT_EQ(wfont_face("fixed"), mono);
}

/* A byte is the Latin-1 character of its code: 0xE9 is an e with an
   accent above it, one cell wide in the fixed face. */
TEST_F(Fonts, BytesAreLatin1Characters)
{
    const wface *f = wfont_face("fixed");
    ASSERT_NE(f, nullptr);
    const wglyph *e = wfont_glyph(f, 'e'), *acute = wfont_glyph(f, 0xE9);
    ASSERT_GT(e->height, 0);
    EXPECT_EQ(acute->advance, wfont_maxwidth(f));
    /* Below the accent it is the e itself. */
    ASSERT_GT(acute->top, e->top);
    ASSERT_EQ(acute->left, e->left);
    ASSERT_EQ(acute->width, e->width);
    int shift = acute->top - e->top;
    ASSERT_EQ(acute->height, e->height + shift);
    for (int i = 0; i < e->width * e->height; i++)
        ASSERT_EQ(acute->bits[shift * e->width + i], e->bits[i]) << i;
    const char s[] = "\xE9\xE9";
    EXPECT_EQ(wfont_textwidth(f, s, 2), 2 * wfont_maxwidth(f));
}

/* Glyphs are bitmaps of 0 and 1, drawn in one colour, clipped. */
TEST_F(Fonts, DrawsMonochromeGlyphsWithinTheClip)
{
    const wface *f = wfont_face("sans,20");
    ASSERT_NE(f, nullptr);
    const wglyph *g = wfont_glyph(f, 'H');
    ASSERT_GT(g->width * g->height, 0);
    int ink = 0;
    for (int i = 0; i < g->width * g->height; i++) {
        ASSERT_LE(g->bits[i], 1);
        ink += g->bits[i];
    }
    EXPECT_GT(ink, 0);
    const wglyph *sp = wfont_glyph(f, ' ');
    for (int i = 0; i < sp->width * sp->height; i++)
        EXPECT_EQ(sp->bits[i], 0);

    const int w = 40, h = 30;
    std::vector<uint32_t> canvas(w * h, 0xFFFFFF);
    int end = wfont_draw(f, canvas.data(), w, h, 2, 20, "HH", 2, 0x123456, 0, 0, 10, h);
    EXPECT_EQ(end, 2 + 2 * wfont_glyph(f, 'H')->advance);
    int drawn = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = canvas[y * w + x];
            ASSERT_TRUE(p == 0xFFFFFF || p == 0x123456);
            if (p == 0x123456) {
                drawn++;
                EXPECT_LT(x, 10);
            }
        }
    EXPECT_GT(drawn, 0);
    /* Text starting far outside the canvas draws nothing and still ends
       where its advances take it. */
    EXPECT_EQ(wfont_draw(f, canvas.data(), w, h, -1000, -1000, "H", 1, 0, 0, 0, w, h), -1000 + g->advance);
}

} // namespace
