/*
 * Colour texts and device colours (see wcolor.h).  Every display this
 * system opens is true-colour, so the routines of a shared device palette
 * answer as a true-colour display does: every colour is available at once
 * and no colour can be made mutable.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wrecords.h"

/* ---- colour phrases ----------------------------------------------------- */

struct phraseword {
    const char *name;
    // A percentage whose meaning depends on the table: alpha, target lightness, or the factor on
    // saturation.
    int value;
};

/* Each table in byte order. */
static constexpr phraseword transptable[] = {
    {"dull", 75},        {"opaque", 100},     {"subtranslucent", 75},
    {"subtransparent", 25}, {"translucent", 50}, {"transparent", 5},
};
// The 50 of "medium" is never applied: colorphrase recognises the word but leaves the lightness of
// the hue alone.
static constexpr phraseword lighttable[] = {
    {"dark", 0}, {"deep", 0}, {"light", 100}, {"medium", 50}, {"pale", 100},
};
static constexpr phraseword sattable[] = {
    {"moderate", 50}, {"strong", 75}, {"vivid", 100}, {"weak", 25},
};

struct hueword {
    const char *name, *ish;
    // The hue is in degrees around the colour circle, light and sat are percentages. Red is at 0,
    // green at 120 and blue at 240.
    int hue, light, sat;
};

static constexpr hueword colortable[] = {
    {"black", "blackish", 0, 0, 0},         {"blue", "bluish", 240, 50, 100},
    {"brown", "brownish", 30, 25, 100},     {"cyan", "cyanish", 180, 50, 100},
    {"gray", "grayish", 0, 50, 0},          {"green", "greenish", 120, 50, 100},
    {"grey", "greyish", 0, 50, 0},          {"magenta", "magentaish", 300, 50, 100},
    {"orange", "orangish", 15, 50, 100},    {"pink", "pinkish", 345, 75, 100},
    {"purple", "purplish", 270, 50, 100},   {"red", "reddish", 0, 50, 100},
    {"violet", "violetish", 270, 75, 100},  {"white", "whitish", 0, 100, 0},
    {"yellow", "yellowish", 60, 50, 100},
};

// Binary search, so a new word must go in at its strcmp place or some lookups will miss. Returns
// null for a word the table lacks.
template <size_t N>
static const phraseword *find_word(const phraseword (&t)[N], const char *w)
{
    auto it = std::lower_bound(std::begin(t), std::end(t), w,
                               [](const phraseword &r, const char *k) { return strcmp(r.name, k) < 0; });
    return it != std::end(t) && strcmp(it->name, w) == 0 ? it : nullptr;
}

// Scans in sequence because either spelling may match. *ish is written only on a match, so the
// caller must test for null before reading it.
static const hueword *find_hue(const char *w, bool *ish)
{
    for (const auto &h : colortable) {
        if (strcmp(h.name, w) == 0) {
            *ish = false;
            return &h;
        }
        if (strcmp(h.ish, w) == 0) {
            *ish = true;
            return &h;
        }
    }
    return nullptr;
}

// One channel of a hue-lightness-saturation colour: it rises from n1 to n2 over 0 to 60 degrees,
// holds n2 to 180, falls back by 240 and stays at n1. A single turn is added or taken off, which
// covers the hue plus or minus 120 that colorphrase passes.
double rgbval(double n1, double n2, double hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    if (hue < 60)
        return n1 + (n2 - n1) * hue / 60.0;
    if (hue < 180)
        return n2;
    if (hue < 240)
        return n1 + (n2 - n1) * (240 - hue) / 60.0;
    return n1;
}

/*
 * A phrase is [transparency] [[very] lightness] [saturation] [hue[ish]]
 * hue, read word by word; anything out of that order refuses it.
 */
int colorphrase(const char *s, long *r, long *g, long *b, double *a)
{
    char buf[40];
    size_t len = strlen(s);
    while (len > 0 && isspace(static_cast<unsigned char>(s[len - 1])))
        len--;
    // After the trailing blanks are dropped, at most 39 characters fit with the terminator; an
    // empty or longer text is refused.
    if (len == 0 || len >= sizeof buf)
        return 0;
    for (size_t i = 0; i < len; i++)
        buf[i] = char(tolower(static_cast<unsigned char>(s[i])));
    buf[len] = '\0';

    /* Blanks and hyphens separate the words. */
    const char *words[20];
    int nw = 0;
    // Separators are overwritten with terminators, so the words are strings inside buf and need no
    // copies: "dark-red" gives "dark" and "red".
    for (char *p = buf; *p != '\0';) {
        while (*p == ' ' || *p == '\t' || *p == '-')
            *p++ = '\0';
        if (*p == '\0')
            break;
        if (nw == 20)
            return 0;
        words[nw++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '-')
            p++;
    }
    int i = 0;
    double alpha = 1.0;
    if (i < nw) {
        if (const phraseword *t = find_word(transptable, words[i])) {
            alpha = t->value / 100.0;
            // A modifier cannot end the phrase, so "translucent" alone is refused; the lightness
            // and saturation steps below do the same.
            if (++i == nw)
                return 0;
        }
    }
    // Negative means that no lightness shift was asked for; the final adjustment tests for it.
    double f = -1;
    bool weight = false;
    if (i < nw && strcmp(words[i], "very") == 0) {
        weight = true;
        // Steps over "very" only. The lightness word is checked here but left for the next step to
        // consume.
        if (++i == nw || find_word(lighttable, words[i]) == nullptr)
            return 0;
    }
    if (i < nw) {
        if (const phraseword *l = find_word(lighttable, words[i])) {
            if (strcmp(l->name, "medium") != 0)
                f = l->value / 100.0;
            if (strcmp(l->name, "pale") == 0 || strcmp(l->name, "deep") == 0)
                weight = true;
            if (++i == nw)
                return 0;
        }
    }
    double sfac = 1.0;
    if (i < nw) {
        if (const phraseword *t = find_word(sattable, words[i])) {
            sfac = t->value / 100.0;
            if (++i == nw)
                return 0;
        }
    }
    if (i >= nw)
        return 0;
    const hueword *first = nullptr;
    double u = 0;
    if (nw - i > 1) {
        bool ish;
        first = find_hue(words[i], &ish);
        if (first == nullptr)
            return 0;
        // The share of the first hue in the mix: "reddish blue" is a quarter red, "red blue" is
        // half red.
        u = ish ? 0.25 : 0.5;
        i++;
    }
    bool ish;
    const hueword *last = find_hue(words[i], &ish);
    // The closing word must be a plain hue name and nothing may follow it, so "reddish" alone and
    // three hues in a row are refused.
    if (last == nullptr || ish || i != nw - 1)
        return 0;

    double H = last->hue, L = last->light / 100.0, S = last->sat / 100.0;
    if (first != nullptr) {
        double h1 = first->hue, l1 = first->light / 100.0, s1 = first->sat / 100.0;
        // Hues mix along the shorter arc, so one end is lowered by 360 when they lie more than 180
        // apart. "red magenta" has h1 = 0 and H = 300: (300 - 360) * 0.5 + 0 = -30, which becomes
        // 330 below.
        if (s1 != 0 && S != 0) {
            if (H - h1 > 180)
                H = (H - 360) * (1 - u) + h1 * u;
            else if (h1 - H > 180)
                H = (h1 - 360) * u + H * (1 - u);
            else
                H = h1 * u + H * (1 - u);
        } else if (s1 != 0) {
            // The last colour is a grey, whose stored hue of 0 means nothing, so the first one
            // supplies it: "bluish gray" takes hue 240 with saturation 0.25.
            H = h1;
        }
        if (H < 0)
            H += 360;
        L = L * (1 - u) + l1 * u;
        S = s1 * u + S * (1 - u);
    }
    // Moves the lightness a third of the way to f, or two thirds when weighted. From the 0.5 of
    // red, "light red" gives 0.67 and "very light red" or "pale red" 0.83.
    if (f >= 0)
        L = weight ? (L + 2 * f) / 3 : (2 * L + f) / 3;
    S *= sfac;
    double red, green, blue;
    if (S == 0) {
        red = green = blue = L;
    } else {
        // hi and lo are the largest and smallest channel values for this lightness and saturation.
        // "dark red" has L = 1/3 and S = 1, so hi = 2/3 and lo = 0, and red comes out at two
        // thirds of full scale with green and blue at 0.
        double hi = L < 0.5 ? L * (1 + S) : L + S - L * S;
        double lo = 2 * L - hi;
        red = rgbval(lo, hi, H + 120);
        green = rgbval(lo, hi, H);
        blue = rgbval(lo, hi, H - 120);
    }
    *r = long(red * 65535);
    *g = long(green * 65535);
    *b = long(blue * 65535);
    *a = alpha;
    return 1;
}

/* ---- colour texts ------------------------------------------------------- */

static int hexval(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* "#" and 3, 4, 6, 8, 9, 12 or 16 hexadecimal digits. */
static int parsehex(const char *s, long *r, long *g, long *b, long *a)
{
    size_t n = strlen(s);
    int per, count;
    long scale;
    // The length without the "#" fixes the digits per component and the factor to 16 bits. One or
    // two digits are repeated, so f and ff both become 0xffff; three are shifted, so fff becomes
    // 0xfff0.
    switch (n) {
    case 3: per = 1; count = 3; scale = 0x1111; break;
    case 4: per = 1; count = 4; scale = 0x1111; break;
    case 6: per = 2; count = 3; scale = 0x101; break;
    case 8: per = 2; count = 4; scale = 0x101; break;
    case 9: per = 3; count = 3; scale = 0x10; break;
    case 12: per = 4; count = 3; scale = 1; break;
    case 16: per = 4; count = 4; scale = 1; break;
    default: return -5;
    }
    // Alpha stays opaque unless a fourth component overwrites it.
    long v[4] = {0, 0, 0, 65535};
    for (int k = 0; k < count; k++) {
        long x = 0;
        for (int j = 0; j < per; j++) {
            int h = hexval(s[k * per + j]);
            if (h < 0)
                return -5;
            x = x * 16 + h;
        }
        v[k] = x * scale;
    }
    *r = v[0];
    *g = v[1];
    *b = v[2];
    *a = v[3];
    return -7;
}

// Tries a list of numbers, then "#" digits, then a phrase; all three end at the same range check.
// The components are meaningful only when the answer is -7.
int parsecolor(struct wbinding *w, const char *s, long *r, long *g, long *b, long *a)
{
    *r = *g = *b = 0;
    *a = 65535;
    while (isspace(static_cast<unsigned char>(*s)))
        s++;
    double dr, dg, db, da;
    // Catches anything after the last number: "1,2,3x" converts four items instead of three, so it
    // is not taken as a number list.
    char c;
    int nums = 0;
    if (sscanf(s, "%lf,%lf,%lf,%lf%c", &dr, &dg, &db, &da, &c) == 4)
        nums = 4;
    else if (sscanf(s, "%lf,%lf,%lf%c", &dr, &dg, &db, &c) == 3)
        nums = 3;
    if (nums > 0) {
        /* NaN and out-of-range values fail the range check below. */
        auto trunc = [](double d) { return std::isfinite(d) && std::fabs(d) < 1e12 ? long(d) : -1L; };
        struct wcontext *wc = w != nullptr ? w->context : nullptr;
        int mode = wc != nullptr ? wc->rgbmode : 2;
        double alpha = nums == 4 ? da : -1;
        // Mode 0 decides from the numbers themselves. A component of 256 or more switches the
        // context to mode 2 for good, so after "300,0,0" a later "255,0,0" is read on the 16-bit
        // scale. The other two choices hold for this call only.
        if (mode == 0) {
            if (dr >= 256 || dg >= 256 || db >= 256) {
                wc->rgbmode = 2;
                mode = 2;
            } else if (wc->is3d && dr >= 0 && dr <= 1 && dg >= 0 && dg <= 1 && db >= 0 && db <= 1) {
                mode = 3;
            } else {
                mode = 1;
            }
        }
        if (wc == nullptr)
            mode = 2;
        // Mode 1 takes 0 to 255, and 255 * 257 = 65535 reaches full scale; mode 3 takes fractions
        // of 1; the default takes 16-bit values as they are. A fourth number is scaled like the
        // others.
        switch (mode) {
        case 1:
            *r = trunc(dr) * 257;
            *g = trunc(dg) * 257;
            *b = trunc(db) * 257;
            if (nums == 4)
                *a = trunc(alpha) * 257;
            break;
        case 3:
            *r = trunc(dr * 65535);
            *g = trunc(dg * 65535);
            *b = trunc(db * 65535);
            *a = trunc((nums == 4 ? alpha : 1.0) * 65535);
            break;
        default:
            *r = trunc(dr);
            *g = trunc(dg);
            *b = trunc(db);
            if (nums == 4)
                *a = trunc(alpha);
            break;
        }
    } else if (*s == '#') {
        if (parsehex(s + 1, r, g, b, a) != -7)
            return -5;
    } else {
        double alpha;
        if (!colorphrase(s, r, g, b, &alpha))
            return -5;
        *a = long(alpha * 65535);
    }
    /* Compared as unsigned: a negative component fails too. */
    if ((unsigned long)*r > 65535 || (unsigned long)*g > 65535 || (unsigned long)*b > 65535)
        return -5;
    return -7;
}

/* ---- device colours ----------------------------------------------------- */

uint32_t mscolor_gamma(double gamma, long r, long g, long b)
{
    // Gamma-encodes one component, then keeps its high byte. With gamma 2.2, 32768 becomes about
    // 47800 and gives 186.
    auto conv = [gamma](long c) {
        long v = long(std::pow(double(c) / 65535.0, 1.0 / gamma) * 65535.0);
        return uint32_t(std::clamp(v, 0L, 65535L) >> 8);
    };
    return conv(r) | conv(g) << 8 | conv(b) << 16;
}

uint32_t mscolor(struct wbinding *w, long r, long g, long b)
{
    // Without a context the gamma is 2.2, the same fallback as in linearpal, so that the two stay
    // inverse to each other.
    double gamma = w != nullptr && w->context != nullptr ? w->context->gamma : 2.2;
    return mscolor_gamma(gamma, r, g, b);
}

// Undoes the encoding of mscolor_gamma for one component: the result, encoded again, should land
// on the high byte of c.
long linear1(long c, double gamma)
{
    long v = long(std::ceil(std::pow(double(c) / 65535.0, gamma) * 65535.0));
    // Stops before v - 1 could go negative and reach pow below.
    if (v < 1)
        return v;
    auto back = [gamma](long x) { return long(std::pow(double(x) / 65535.0, 1.0 / gamma) * 65535.0) >> 8; };
    long want = c >> 8;
    // Rounding up may overshoot by one step, so the lower neighbour wins when its high byte is
    // strictly nearer; a tie keeps v.
    return std::labs(want - back(v - 1)) < std::labs(want - back(v)) ? v - 1 : v;
}

// Converts the palette in place, so a second call on the same entries would apply the gamma twice.
void linearpal(struct wbinding *w, struct palentry *pal)
{
    double gamma = w != nullptr && w->context != nullptr ? w->context->gamma : 2.2;
    for (int i = 0; i < 256; i++) {
        if (!pal[i].valid)
            continue;
        pal[i].red = int32_t(linear1(pal[i].red, gamma));
        pal[i].green = int32_t(linear1(pal[i].green, gamma));
        pal[i].blue = int32_t(linear1(pal[i].blue, gamma));
    }
}

/* ---- the shared palette of a true-colour display ------------------------ */

int alc_rgb(struct wbinding *, uint32_t) { return -7; }
// Refuses without writing the int result, so the caller must not read it after -5.
int mutable_color(struct wbinding *, dptr, int, int *) { return -5; }
int set_mutable(struct wbinding *, int, const char *) { return -5; }
// The buffer is left untouched, not even terminated.
int get_mutable_name(struct wbinding *, int, char *, int) { return -5; }
int set_mutable_name(struct wbinding *, int, const char *) { return -5; }
// Nothing to release, since mutable_color never hands out an entry.
void free_mutable(struct wbinding *, int) {}
void freecolor(struct wbinding *, const char *) {}
// Here 0 means no such colour, unlike the -5 used above, and the three components are not written.
int nativecolor(struct wbinding *, const char *, long *, long *, long *) { return 0; }
