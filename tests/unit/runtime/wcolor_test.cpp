/*
 * Colour texts, device colours and the image palettes, and the context
 * settings that parse texts of their own (patterns, drawing operations,
 * line styles), on a context that belongs to no window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

namespace {

struct Colour {
    const char *text;
    int rgbmode;   /* 0 auto, 1 "24", 2 "48", 3 normalized */
    int is3d;
    long r, g, b, a;   /* r < 0: refused */
};

TEST(ColourText, ParsesNumbersHexAndPhrases)
{
    const Colour cases[] = {
        {"red", 2, 0, 65535, 0, 0, 65535},
        {"dark red", 2, 0, 43690, 0, 0, 65535},        /* lightness 1/3 */
        {"very dark red", 2, 0, 21845, 0, 0, 65535},   /* lightness 1/6 */
        {"reddish blue", 2, 0, 32767, 0, 65535, 65535}, /* hue 270 */
        /* Lightness 2/3: high = L + S - L S falls just short of 1. */
        {"Light-Blue", 2, 0, 21845, 21845, 65534, 65535},
        {"light blue   ", 2, 0, 21845, 21845, 65534, 65535},
        {"translucent green", 2, 0, 0, 65535, 0, 32767},
        {"  #f00", 2, 0, 65535, 0, 0, 65535},
        {"#ff000080", 2, 0, 65535, 0, 0, 0x80 * 0x101},
        {"#123456789", 2, 0, 0x1230, 0x4560, 0x7890, 65535},
        {"255,0,0", 0, 0, 65535, 0, 0, 65535},
        {"1,1,1", 0, 0, 257, 257, 257, 65535},
        {"1,1,1", 0, 1, 65535, 65535, 65535, 65535},
        {"0.5,0,0", 3, 0, 32767, 0, 0, 65535},
        {"10,20,30,40", 1, 0, 2570, 5140, 7710, 10280},
        {"pale", 2, 0, -1, 0, 0, 0},
        {"very red", 2, 0, -1, 0, 0, 0},
        {"transparent", 2, 0, -1, 0, 0, 0},
        {"#f0000", 2, 0, -1, 0, 0, 0},
        {"#ggg", 2, 0, -1, 0, 0, 0},
        {"-1,0,0", 2, 0, -1, 0, 0, 0},
        {"70000,0,0", 2, 0, -1, 0, 0, 0},
        {"red blue green", 2, 0, -1, 0, 0, 0},
        {"very very dark red", 2, 0, -1, 0, 0, 0},
        {"transparent very dark moderate reddish red", 2, 0, -1, 0, 0, 0},   /* 40 characters or more */
    };
    for (const Colour &c : cases) {
        wcontext wc{};
        wc.rgbmode = c.rgbmode;
        wc.is3d = c.is3d;
        wbinding w{};
        w.context = &wc;
        long r, g, b, a;
        int rc = parsecolor(&w, c.text, &r, &g, &b, &a);
        if (c.r < 0) {
            EXPECT_EQ(rc, -5) << c.text;
            continue;
        }
        ASSERT_EQ(rc, -7) << c.text;
        EXPECT_EQ(r, c.r) << c.text;
        EXPECT_EQ(g, c.g) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(a, c.a) << c.text;
    }
}

/* In auto mode one large component switches the context to 48-bit
   colours for good. */
TEST(ColourText, AutoModeSwitchesToFortyEightBits)
{
    wcontext wc{};
    wc.rgbmode = 0;
    wbinding w{};
    w.context = &wc;
    long r, g, b, a;
    ASSERT_EQ(parsecolor(&w, "300,0,0", &r, &g, &b, &a), -7);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(wc.rgbmode, 2);
    ASSERT_EQ(parsecolor(&w, "255,0,0", &r, &g, &b, &a), -7);
    EXPECT_EQ(r, 255);
}

TEST(DeviceColour, GammaAndTrueColour)
{
    EXPECT_EQ(mscolor_gamma(2.2, 65535, 0, 0), 0x0000FFu);
    EXPECT_EQ(mscolor_gamma(1.0, 0, 0x8000, 0xFFFF), 0xFF8000u);
    /* (0.5 ^ (1 / 2.2)) * 65535 = 47823, its high byte 186. */
    EXPECT_EQ(mscolor_gamma(2.2, 0, 0, 32768) >> 16, 186u);
    /* linear1 undoes mscolor's gamma on the 8-bit value. */
    for (long c : {0L, 0x1234L, 0x8000L, 0xFFFFL})
        EXPECT_EQ(mscolor_gamma(2.2, linear1(c, 2.2), 0, 0), uint32_t(c >> 8)) << c;
    wbinding w{};
    EXPECT_EQ(alc_rgb(&w, 0x123456), -7);
    int n = 0;
    EXPECT_EQ(mutable_color(&w, nullptr, 0, &n), -5);
}

TEST(ImagePalette, NumbersKeysAndTables)
{
    auto num = [](const char *s) {
        descrip d;
        MakeStr(const_cast<char *>(s), word(strlen(s)), &d);
        return palnum(&d);
    };
    EXPECT_EQ(num("c1"), 1);
    EXPECT_EQ(num("c6"), 6);
    EXPECT_EQ(num("c7"), 0);
    EXPECT_EQ(num("g1"), 0);
    EXPECT_EQ(num("g256"), -256);
    EXPECT_EQ(num("g2x"), 0);
    descrip null = nulldesc;
    EXPECT_EQ(palnum(&null), 1);

    EXPECT_EQ(rgbkey(2, 1, 0, 0), 'r');
    EXPECT_EQ(rgbkey(-16, 1, 1, 1), 'F');
    EXPECT_EQ(rgbkey(1, 0, 0, 0), '0');
    EXPECT_EQ(rgbkey(1, 1, 1, 1), '6');

    struct palentry *g = palsetup(-256);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g[0].red, 0);
    EXPECT_EQ(g[255].blue, 65535);
    EXPECT_TRUE(g[255].valid && !g[255].transparent);
    EXPECT_EQ(g[128].green, 128 * 65535 / 255);
    EXPECT_EQ(palsetup(-256), g);   /* built once */
    EXPECT_EQ(palsetup(0), nullptr);
    EXPECT_EQ(palsetup(7), nullptr);

    /* Every key of each colour palette has a colour; "~" stays
       transparent where it is no key (c5 and c6 key by byte value). */
    for (int p : {1, 2, 3, 4, 5, 6}) {
        struct palentry *e = palsetup(p);
        ASSERT_NE(e, nullptr);
        int valid = 0;
        for (int i = 0; i < 256; i++)
            valid += e[i].valid;
        int want = p == 1 ? 90 : p * p * p + p * (p - 1) - 1 - (p - 2);
        EXPECT_EQ(valid, want) << "c" << p;
        EXPECT_EQ(e['~'].transparent, p <= 4) << "c" << p;
    }
    /* The keys that rgbkey answers are keys of the palette. */
    struct palentry *c1 = palsetup(1);
    for (double r : {0.0, 0.3, 1.0})
        for (double gr : {0.0, 0.6, 1.0})
            for (double b : {0.1, 0.9})
                EXPECT_TRUE(c1[rgbkey(1, r, gr, b)].valid);
}

/* A context of no window, for the setters that parse texts. */
struct Ctx {
    wcontext wc{};
    wbinding w{};
    Ctx()
    {
        wc.fg = 0x000000;
        wc.bg = 0xFFFFFF;
        wc.fgname = strdup("black");
        wc.bgname = strdup("white");
        wc.drawop = 13;
        wc.rgbmode = 2;
        wc.gamma = 2.2;
        memset(wc.patternbits, 0xFF, sizeof wc.patternbits);
        w.context = &wc;
    }
    ~Ctx()
    {
        free(wc.fgname);
        free(wc.bgname);
        free(wc.patternname);
    }
    std::string pattern()
    {
        char buf[64];
        getpattern(&w, buf, sizeof buf);
        return buf;
    }
};

TEST(ContextSettings, PatternsAreKeptOnlyWhenAccepted)
{
    struct Case {
        const char *text;
        int rc;
        uint8_t row0, row1;
    };
    const Case cases[] = {
        {"4,#5A5A", -7, 0x55, 0xAA},
        {"8,#FF", -5, 0, 0},          /* one row for width 8 */
        {"8,1,2,3", -5, 0, 0},        /* three rows */
        {"3,#1", -5, 0, 0},
        {"40,1", -5, 0, 0},           /* decimal rows hold at most 32 bits */
        {"8,1,a", -8, 0, 0},
        {"8,", -8, 0, 0},
        {"8;1", -8, 0, 0},
        {"nosuch", -8, 0, 0},
        {"8,1,2,,4,5,6,7,8,", -7, 1, 2},
        {"grid", -7, 0x10, 0x10},
    };
    Ctx c;
    EXPECT_EQ(c.pattern(), "black");
    std::string last = "black";
    for (const Case &k : cases) {
        EXPECT_EQ(SetPattern(&c.w, k.text, int(strlen(k.text))), k.rc) << k.text;
        if (k.rc == -7) {
            last = k.text;
            EXPECT_EQ(c.wc.patternbits[0], k.row0) << k.text;
            EXPECT_EQ(c.wc.patternbits[1], k.row1) << k.text;
        }
        EXPECT_EQ(c.pattern(), last) << k.text;
    }
    /* A 4 x 4 pattern is doubled across and down the 8 x 8 brush. */
    ASSERT_EQ(SetPattern(&c.w, "4,#1248", 7), -7);
    const uint8_t want[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    EXPECT_EQ(memcmp(c.wc.patternbits, want, 8), 0);
}

TEST(ContextSettings, DrawopsLineStylesAndReverse)
{
    Ctx c;
    EXPECT_EQ(setdrawop(&c.w, "xor"), -7);
    EXPECT_STREQ(getdrawop(&c.w), "xor");
    EXPECT_EQ(setdrawop(&c.w, "sideways"), -8);
    EXPECT_STREQ(getdrawop(&c.w), "copy");

    EXPECT_EQ(setlinestyle(&c.w, "striped"), -7);
    EXPECT_STREQ(getlinestyle(&c.w), "dashed");
    EXPECT_EQ(c.wc.bkmode, 2);
    EXPECT_EQ(setlinestyle(&c.w, "dash"), -8);
    EXPECT_EQ(setfillstyle(&c.w, "masked"), -7);
    EXPECT_STREQ(getfillstyle(&c.w), "masked");
    EXPECT_EQ(c.wc.bkmode, 1);
    EXPECT_EQ(setfillstyle(&c.w, "plaid"), -8);

    /* Reverse drawing keeps drawing with fg XOR bg across colour changes. */
    ASSERT_EQ(setdrawop(&c.w, "reverse"), -7);
    EXPECT_STREQ(getdrawop(&c.w), "reverse");
    ASSERT_EQ(setfg(&c.w, "#f00"), -7);
    EXPECT_EQ(c.wc.fgpen, 0xFFFFFFu ^ 0x0000FFu);
    ASSERT_EQ(setdrawop(&c.w, "copy"), -7);
    EXPECT_EQ(c.wc.fgpen, 0x0000FFu);

    /* Colour names answer as given; a refused text changes nothing. */
    EXPECT_EQ(setbg(&c.w, "pale"), -5);
    char buf[32];
    getbg(&c.w, buf, sizeof buf);
    EXPECT_STREQ(buf, "white");
    getfg(&c.w, buf, sizeof buf);
    EXPECT_STREQ(buf, "#f00");
    EXPECT_EQ(toggle_fgbg(&c.w), -7);
    EXPECT_EQ(getreverse(&c.w), 1);
    EXPECT_EQ(c.wc.fg, 0xFFFFFFu);
}

} // namespace
