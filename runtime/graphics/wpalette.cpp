/*
 * The image palettes that key the pixels of image strings: the 90-colour
 * palette c1, the colour cubes c2 to c6 (with greys between their corners)
 * and the grey ramps g2 to g256.  Each is built on first use and kept for
 * the run; building races are settled under one lock.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "runtime/builtin.h"
#include "runtime/graphics/wcolor.h"

/* The keys of c1 in order, and their colours on a scale of 0 to 48. */
static const char c1list[] = "0123456789?!nNAa#@oOBb$%pPCc&|qQDd,.rREe;:sSFf+-tTGg*/uUHh`'vVIi<>wWJj()xXKk[]yYLl{}zZMm^=";
// Row i is the colour of the key c1list[i], so the two tables must keep the same order and length.
// The scale makes 24 half intensity, which build turns into 24 * 65535 / 48 = 32767.
static constexpr unsigned char c1rgb[90][3] = {
    {0, 0, 0}, {8, 8, 8}, {16, 16, 16}, {24, 24, 24}, {32, 32, 32}, {40, 40, 40},
    {48, 48, 48}, {48, 24, 30}, {36, 24, 48}, {48, 36, 24}, {24, 12, 0}, {8, 4, 0},
    {16, 0, 0}, {32, 0, 0}, {48, 0, 0}, {48, 16, 16}, {48, 32, 32}, {30, 18, 18},
    {16, 4, 0}, {32, 8, 0}, {48, 12, 0}, {48, 24, 16}, {48, 36, 32}, {30, 21, 18},
    {16, 8, 0}, {32, 16, 0}, {48, 24, 0}, {48, 32, 16}, {48, 40, 32}, {30, 24, 18},
    {16, 16, 0}, {32, 32, 0}, {48, 48, 0}, {48, 48, 16}, {48, 48, 32}, {30, 30, 18},
    {8, 16, 0}, {16, 32, 0}, {24, 48, 0}, {32, 48, 16}, {40, 48, 32}, {24, 30, 18},
    {0, 16, 0}, {0, 32, 0}, {0, 48, 0}, {16, 48, 16}, {32, 48, 32}, {18, 30, 18},
    {0, 16, 8}, {0, 32, 16}, {0, 48, 24}, {16, 48, 32}, {32, 48, 40}, {18, 30, 24},
    {0, 16, 16}, {0, 32, 32}, {0, 48, 48}, {16, 48, 48}, {32, 48, 48}, {18, 30, 30},
    {0, 8, 16}, {0, 16, 32}, {0, 24, 48}, {16, 32, 48}, {32, 40, 48}, {18, 24, 30},
    {0, 0, 16}, {0, 0, 32}, {0, 0, 48}, {16, 16, 48}, {32, 32, 48}, {18, 18, 30},
    {8, 0, 16}, {16, 0, 32}, {24, 0, 48}, {32, 16, 48}, {40, 32, 48}, {24, 18, 30},
    {16, 0, 16}, {32, 0, 32}, {48, 0, 48}, {48, 16, 48}, {48, 32, 48}, {30, 18, 30},
    {16, 0, 8}, {32, 0, 16}, {48, 0, 24}, {48, 16, 32}, {48, 32, 40}, {30, 18, 24},
};
// A lookup from colour to c1 key, with each component rounded to 0 to 9: red picks the string,
// green the tens and blue the units within it. Pure red reads string 9 at position 0, which is A,
// the key whose row in c1rgb is {48, 0, 0}.
static constexpr const char *c1cube[10] = {
    "00wwwWWWJJ00vvvWWWJJsttvvVVVVJsttuuVVVVIsttuuVVVIISSTTTUUUIISSTTTUUUUISSTTTUUUUHFFTTGGUUHHFFFGGGGHHH",
    "00xxxWWWJJ!11vvWWWJJr11vvVVVjjrrtuuVVVjjrrtuuVVVIISSTTTUUUIISSTTTUUUiiSSTTTUUUiiFFffGGggHHFFffGGggHH",
    "nzxxxXXXXJ!11xxXXXjjp1122)Vjjjrr222)Vjjjrr222>>>jjRR--//>>iiRRRT//'iiiRRff//ggiiRffffggghhFffffggghh",
    "nzzyyXXXXKoozyyXXXjjpp222)Xjjjqq222))jjjqq222>>>jjRR--//>>iiRRR-//''iiRRff//'giiRffffggghhEffffggghh",
    "nzzyyXXXKKoozyyXXXKK???22]]]jjqq222]]]jjqq2233>>jjRR::33>>iiRR:::/''iiRR:::/''iiEEfffggghhEEfffggghh",
    "NNZZZYYYKKOOZZZYYYKK???@=]]]kkPP@@=]]]kkPP%%%3]]kkQQ||3344((QQ:::444((QQ:::444<<EEeee++**<EEeee++**`",
    "NNZZZYYYYKOOZZZYYYkkOOOZ==}kkkPPP@==}}kkPP%%%=}}kkQQ|||444((QQ...444((QQe..444<<Qeeee++**<Eeeee++**`",
    "NNZZZYYYYLOOZZZYYYkkOOOa==mkkkPPaa==}kkkPP%%%=}888QQ|||44888QQc..444[[QQcc99455<Qeeee;;55<Deeee;;;*`",
    "AAZZMMYYLLAAaaMMmmLLBBaaammmllBBaaammmllCCbbb77788CCbbb77^[[Qcccc##^[[Qccc99$55[DDdd9&&556DDddd;;;66",
    "AAAMMMMLLLAAaaMMmmLLBBaaammmllBBaaammmllCCbbb777llCCbbb77^^{Ccccc##^^{Dccc99$$^{DDdd9&&&66DDddd,,,66",
};

static const char c2list[] = "kbgcrmywx";
static const char c3list[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
// The first 64 keys are the cube and the last nine its extra greys. rampkey also takes the keys of
// short grey ramps from the front of this list, so reordering it changes those too.
static const char c4list[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{}$%&*+-/?@";

/* The grey keys of each colour palette, from black to white; c5 and c6
   key by byte value. */
static const unsigned char c5grays[] = {0, 125, 126, 127, 128, 31, 129, 130, 131, 132, 62,
                                        133, 134, 135, 136, 93, 137, 138, 139, 140, 124};
// Every sixth entry is a grey corner of the cube, such as 43 = 1 + 6 * (1 + 6 * 1). The others run
// from 216 in the order in which build adds the extra greys.
static const unsigned char c6grays[] = {0,   216, 217, 218, 219, 220, 43,  221, 222, 223, 224,
                                        225, 86,  226, 227, 228, 229, 230, 129, 231, 232, 233,
                                        234, 235, 172, 236, 237, 238, 239, 240, 215};

/* The key at position i of palette p's list (c5, c6 and the long grey
   ramps key by byte value). */
static int listkey(int p, int i)
{
    switch (p) {
    case 1: return static_cast<unsigned char>(c1list[i]);
    case 2: return static_cast<unsigned char>(c2list[i]);
    case 3: return static_cast<unsigned char>(c3list[i]);
    case 4: return static_cast<unsigned char>(c4list[i]);
    default: return i;
    }
}

// Here i counts grey steps from black: 0 to 6 for c1, 0 to p * (p - 1) for the others.
static int graykey(int p, int i)
{
    switch (p) {
    case 1: return static_cast<unsigned char>("0123456"[i]);
    case 2: return static_cast<unsigned char>("kxw"[i]);
    case 3: return static_cast<unsigned char>("@abMcdZ"[i]);
    case 4: return static_cast<unsigned char>("0$%&L*+-g/?@}"[i]);
    case 5: return c5grays[i];
    default: return c6grays[i];
    }
}

/* The key of level i of a grey ramp of n levels. */
static int rampkey(int n, int i)
{
    return n <= 64 ? static_cast<unsigned char>(c4list[i]) : i;
}

int palnum(dptr d)
{
    if (d->dword == D_Null)
        return 1;
    char sbuf[MaxCvtLen];
    descrip s;
    // A value that gives no string answers -1, apart from the 0 of a string that names no palette.
    // Neither is a palette number, as g1 is refused below.
    if (!tmp_str(sbuf, d, &s))
        return -1;
    std::string t(StrLoc(s), size_t(StrLen(s)));
    char c, x;
    int n;
    // The length test refuses text with an embedded zero byte, which sscanf would not see past.
    // The second %c catches trailing characters: "c3" converts two items, "c3x" three.
    if (t.size() != strlen(t.c_str()) || sscanf(t.c_str(), "%c%d%c", &c, &n, &x) != 2)
        return 0;
    if (c == 'c' && n >= 1 && n <= 6)
        return n;
    if (c == 'g' && n >= 2 && n <= 256)
        return -n;
    return 0;
}

static std::mutex palette_lock;
static struct palentry *paltables[262];

static void build(int p, struct palentry *e)
{
    // This must come before the colours are set, because set clears the mark on a key the palette
    // uses: 255 stays transparent in c6 but is an ordinary white in g256.
    e[126].transparent = e[255].transparent = 1;
    auto set = [e](int key, long r, long g, long b) {
        e[key].red = int32_t(r);
        e[key].green = int32_t(g);
        e[key].blue = int32_t(b);
        e[key].valid = 1;
        e[key].transparent = 0;
    };
    if (p < 0) {
        int n = -p;
        for (int i = 0; i < n; i++) {
            long v = long(i) * 65535 / (n - 1);
            set(rampkey(n, i), v, v, v);
        }
    } else if (p == 1) {
        for (int i = 0; i < 90; i++)
            set(listkey(1, i), c1rgb[i][0] * 65535L / 48, c1rgb[i][1] * 65535L / 48, c1rgb[i][2] * 65535L / 48);
    } else {
        // Positions advance with blue fastest and red slowest, the order rgbkey relies on when it
        // computes a position.
        int pos = 0;
        for (int i = 0; i < p; i++)
            for (int j = 0; j < p; j++)
                for (int k = 0; k < p; k++)
                    set(listkey(p, pos++), i * 65535L / (p - 1), j * 65535L / (p - 1), k * 65535L / (p - 1));
        // The greys between corners divide black to white into p * (p - 1) steps; multiples of p
        // are already in the cube. For c3, steps 1, 2, 4 and 5 are added and step 3 is skipped.
        for (int j = 1; j < p * (p - 1); j++) {
            if (j % p == 0)
                continue;
            long v = j * 65535L / (p * (p - 1));
            set(listkey(p, pos++), v, v, v);
        }
    }
}

struct palentry *palsetup(int p)
{
    if (p < -256 || p == 0 || p == -1 || p > 6)
        return nullptr;
    // Colour palettes take slots 1 to 6 and grey ramps 7 (g2) to 261 (g256).
    int slot = p > 0 ? p : 5 - p;
    std::lock_guard<std::mutex> hold(palette_lock);
    if (paltables[slot] == nullptr) {
        struct palentry *e = new (std::nothrow) palentry[256]();
        if (e == nullptr)
            return nullptr;
        build(p, e);
        // The table is stored only once complete, and a failed allocation leaves the slot null, so
        // a later call tries again.
        paltables[slot] = e;
    }
    return paltables[slot];
}

// The components must lie in 0 to 1, since they become table indexes without a range check.
int rgbkey(int p, double r, double g, double b)
{
    if (p < 0) {
        int n = -p;
        return rampkey(n, int((0.299 * r + 0.587 * g + 0.114 * b) * (n - 1) + 0.5));
    }
    // Equal components use the finer grey scale. In c3, 0.3 gives step 2, key b, where the cube
    // alone would give the mid grey M.
    if (r == g && g == b)
        return graykey(p, p == 1 ? int(6 * g + 0.501) : int(p * (p - 1) * g + 0.501));
    if (p == 1)
        return static_cast<unsigned char>(
            c1cube[int(9 * r + 0.501)][int(9 * b + 0.501) + 10 * int(9 * g + 0.501)]);
    // Each component is rounded to its nearest level. In c6, (1, 0.5, 0) gives levels 5, 3 and 0,
    // hence key 0 + 6 * (3 + 6 * 5) = 198.
    int R = int(r * (p - 1) + 0.501), G = int(g * (p - 1) + 0.501), B = int(b * (p - 1) + 0.501);
    return listkey(p, B + p * (G + p * R));
}

// Pointers handed out by palsetup dangle after this. The slots are nulled, so a later palsetup
// builds afresh.
void palfree()
{
    std::lock_guard<std::mutex> hold(palette_lock);
    for (auto &t : paltables) {
        delete[] t;
        t = nullptr;
    }
}
