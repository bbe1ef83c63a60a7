/*
 * The graphics-context settings: colours, fills, lines, the drawing
 * operation, clipping, fonts and fill patterns, and the copy of a context
 * that Clone makes.  The rasteriser reads the context's fields directly
 * (wrecords.h), so a setter only has to keep them consistent: the pen
 * colour follows the foreground, and in reverse drawing mode it is the
 * foreground XOR the background, so that drawing twice restores the
 * canvas.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/3d/gl3d.h"

namespace {

struct named {
    const char *name;
    int value;
};

/* The drawing operations and their raster-operation codes, by name. */
constexpr named drawops[] = {
    {"and", 9},   {"andInverted", 5}, {"andReverse", 3}, {"clear", 1}, {"copy", 13},  {"copyInverted", 4},
    {"equiv", 10}, {"invert", 6},     {"nand", 8},       {"noop", 11}, {"nor", 2},    {"or", 15},
    {"orInverted", 14}, {"orReverse", 12}, {"set", 16},  {"xor", 7},
};

/* Line styles and the pen styles they draw with; a pen style's name is
   the first row that has it, so "striped" answers as "dashed". */
constexpr named linetypes[] = {
    {"dashdotdotted", 4}, {"dashdotted", 3}, {"dashed", 2}, {"longdashed", 1}, {"solid", 0}, {"striped", 2},
};

/* The named fill patterns: rows from the top, bit 0 the leftmost pixel,
   1 bits drawn in the foreground. */
constexpr struct { const char *name; uint8_t rows[8]; } patterns[] = {
    {"black", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"checkers", {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0}},
    {"darkgray", {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
    {"diagonal", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"grains", {0x1B, 0x18, 0x81, 0xB1, 0x36, 0x06, 0x60, 0x63}},
    {"gray", {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
    {"grid", {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},
    {"horizontal", {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    {"lightgray", {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
    {"scales", {0x02, 0x02, 0x05, 0xF8, 0x20, 0x20, 0x50, 0x8F}},
    {"trellis", {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}},
    {"vertical", {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    {"verydark", {0xFE, 0xFF, 0xEF, 0xFF, 0xFE, 0xFF, 0xEF, 0xFF}},
    {"verylight", {0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00}},
    {"waves", {0x03, 0x84, 0x48, 0x30, 0x03, 0x84, 0x48, 0x30}},
    {"white", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

template <typename T, size_t N>
int lookup(const T (&table)[N], const char *s)
{
    for (const auto &r : table)
        if (strcmp(r.name, s) == 0)
            return int(&r - table);
    return -1;
}

void copy_text(char *buf, size_t size, const char *s)
{
    if (size > 0)
        snprintf(buf, size, "%s", s != nullptr ? s : "");
}

void replace_text(char **slot, const char *s)
{
    if (*slot != nullptr && strcmp(*slot, s) == 0)
        return;
    free(*slot);
    *slot = strdup(s);
}

/* The pen and brush colour after a change of colours or mode. */
void apply_fg(struct wcontext *wc)
{
    wc->fgpen = (wc->modebits & Cm_Reverse) ? (wc->fg ^ wc->bg) & 0xFFFFFF : wc->fg;
}

/* A colour text as a device colour: -7, or -5 for no colour. */
int colour_of(struct wbinding *w, const char *s, uint32_t *px)
{
    long r, g, b, a;
    if (parsecolor(w, s, &r, &g, &b, &a) != -7)
        return -5;
    *px = mscolor(w, r, g, b);
    return alc_rgb(w, *px);
}

/* The context's font from a font text: -7, or -5 when no face fits. */
int set_context_font(struct wcontext *wc, const char *s)
{
    const struct wface *face = wfont_face(s);
    if (face == nullptr)
        return -5;
    struct wfont *f = wc->font;
    char *name = strdup(s);
    if (name == nullptr)
        return -5;
    free(f->name);
    f->name = name;
    f->face = face;
    f->ascent = wfont_ascent(face);
    f->descent = wfont_descent(face);
    f->height = wfont_height(face);
    f->maxwidth = wfont_maxwidth(face);
    wc->leading = f->height;
    return -7;
}

} // namespace

/* ---- colours ------------------------------------------------------------ */

int setfg(struct wbinding *w, const char *s)
{
    struct wcontext *wc = w->context;
    uint32_t px;
    if (colour_of(w, s, &px) != -7)
        return -5;
    replace_text(&wc->fgname, s);
    wc->fg = px;
    apply_fg(wc);
    return -7;
}

int setbg(struct wbinding *w, const char *s)
{
    struct wcontext *wc = w->context;
    uint32_t px;
    if (colour_of(w, s, &px) != -7)
        return -5;
    replace_text(&wc->bgname, s);
    wc->bg = px;
    apply_fg(wc);
    return -7;
}

/* A true-colour display has no palette entries to name. */
int isetfg(struct wbinding *, int) { return -5; }
int isetbg(struct wbinding *, int) { return -5; }

int toggle_fgbg(struct wbinding *w)
{
    struct wcontext *wc = w->context;
    std::swap(wc->fg, wc->bg);
    wc->modebits ^= Cm_ReverseVideo;
    apply_fg(wc);
    return -7;
}

int getreverse(struct wbinding *w)
{
    return (w->context->modebits & Cm_ReverseVideo) ? 1 : 0;
}

/* The colours are converted again with the new gamma from their texts;
   a text refused now (it was accepted before) keeps its colour. */
int setgamma(struct wbinding *w, double gamma)
{
    struct wcontext *wc = w->context;
    wc->gamma = gamma;
    bool reversed = wc->modebits & Cm_ReverseVideo;
    if (reversed)
        toggle_fgbg(w);
    std::string fg = wc->fgname != nullptr ? wc->fgname : "black";
    std::string bg = wc->bgname != nullptr ? wc->bgname : "white";
    setfg(w, fg.c_str());
    setbg(w, bg.c_str());
    if (reversed)
        toggle_fgbg(w);
    return -7;
}

void getfg(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->fgname); }
void getbg(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->bgname); }

/* ---- lines, fills, drawing operation ------------------------------------ */

int setfillstyle(struct wbinding *w, const char *s)
{
    struct wcontext *wc = w->context;
    if (strcmp(s, "solid") == 0) {
        wc->fillstyle = 0;
        wc->fillkind = 0;
    } else if (strcmp(s, "masked") == 0 || strcmp(s, "stippled") == 0 || strcmp(s, "patterned") == 0) {
        wc->fillstyle = 3;
        wc->fillkind = 1;
        wc->bkmode = 1;
    } else if (strcmp(s, "textured") == 0 || strcmp(s, "opaquestippled") == 0 ||
               strcmp(s, "opaquepatterned") == 0) {
        wc->fillstyle = 3;
        wc->fillkind = 2;
        wc->bkmode = 2;
    } else {
        return -8;
    }
    return -7;
}

const char *getfillstyle(struct wbinding *w)
{
    static const char *const kinds[] = {"solid", "masked", "textured"};
    return kinds[std::clamp(w->context->fillkind, 0, 2)];
}

int setlinestyle(struct wbinding *w, const char *s)
{
    int i = lookup(linetypes, s);
    if (i < 0)
        return -8;
    struct wcontext *wc = w->context;
    wc->linestyle = linetypes[i].value;
    apply_fg(wc);
    wc->bkmode = strcmp(s, "striped") == 0 ? 2 : 1;
    return -7;
}

const char *getlinestyle(struct wbinding *w)
{
    for (const auto &t : linetypes)
        if (t.value == w->context->linestyle)
            return t.name;
    return "unknown";
}

int setlinewidth(struct wbinding *w, int width)
{
    w->context->linewidth = width;
    return -7;
}

int getlinewidth(struct wbinding *w) { return w->context->linewidth; }

int setdrawop(struct wbinding *w, const char *s)
{
    struct wcontext *wc = w->context;
    if (strcmp(s, "reverse") == 0) {
        if (!(wc->modebits & Cm_Reverse)) {
            wc->drawop = 7;
            wc->modebits |= Cm_Reverse;
            apply_fg(wc);
        }
        return -7;
    }
    if (wc->modebits & Cm_Reverse) {
        wc->modebits &= ~Cm_Reverse;
        apply_fg(wc);
    }
    int i = lookup(drawops, s);
    if (i < 0) {
        wc->drawop = 13;
        return -8;
    }
    wc->drawop = drawops[i].value;
    return -7;
}

const char *getdrawop(struct wbinding *w)
{
    struct wcontext *wc = w->context;
    if (wc->modebits & Cm_Reverse)
        return "reverse";
    for (const auto &d : drawops)
        if (d.value == wc->drawop)
            return d.name;
    return "unknown";
}

/* ---- clipping ----------------------------------------------------------- */

/* The rasteriser clips to clipx..cliph itself: no region to rebuild. */
int setclip(struct wbinding *) { return -7; }
int unsetclip(struct wbinding *) { return -7; }

/* ---- fonts -------------------------------------------------------------- */

int setfont(struct wbinding *w, const char *s)
{
    return set_context_font(w->context, s);
}

void getfntnam(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->font->name); }

/* ---- patterns ----------------------------------------------------------- */

/*
 * A pattern text "width,rows": rows as hexadecimal digits after
 * "#" (each row ceil(width / 4) digits) or as decimal numbers separated by
 * commas.  -7 with the width and rows, -5 for a pattern that cannot be
 * had, -8 for a malformed one.
 */
int parsepattern(const char *s, int len, int *width, int *nrows, unsigned long *rows)
{
    int cap = *nrows;
    int i = 0;
    if (i >= len || !isdigit(static_cast<unsigned char>(s[i])))
        return -8;
    long wv = 0;
    while (i < len && isdigit(static_cast<unsigned char>(s[i]))) {
        wv = std::min(wv * 10 + (s[i] - '0'), 100000L);
        i++;
    }
    if (i >= len || s[i] != ',' || i == len - 1)
        return -8;
    i++;
    if (wv <= 0)
        return -5;
    *width = int(wv);
    int n = 0;
    if (s[i] == '#') {
        i++;
        int per = (*width + 3) / 4;
        int digits = 0;
        for (int j = i; j < len; j++) {
            if (!isxdigit(static_cast<unsigned char>(s[j])))
                return -8;
            digits++;
        }
        n = (digits + per - 1) / per;
        if (n > cap)
            return -5;
        for (int r = 0; r < n; r++) {
            unsigned long v = 0;
            for (int k = 0; k < per && i < len; k++, i++) {
                char c = char(tolower(static_cast<unsigned char>(s[i])));
                v = v * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
            }
            rows[r] = v;
        }
    } else {
        if (*width > 32)
            return -5;
        while (i < len) {
            unsigned long v = 0;
            while (i < len && s[i] != ',') {
                if (!isdigit(static_cast<unsigned char>(s[i])))
                    return -8;
                v = v * 10 + unsigned(s[i] - '0');
                i++;
            }
            if (n == cap)
                return -5;
            rows[n++] = v;
            if (i < len)
                i++;   /* the comma; a trailing one ends the list */
        }
    }
    *nrows = n;
    return -7;
}

/* Only 8 x 8 and 4 x 4 patterns tile the 8 x 8 brush. */
int SetPatternBits(struct wcontext *wc, int width, const unsigned long *rows, int n)
{
    if (width != n || (width != 8 && width != 4))
        return -5;
    for (int r = 0; r < 8; r++) {
        unsigned long v = rows[r % width];
        if (width == 4)
            v = (v & 0xF) | ((v & 0xF) << 4);
        wc->patternbits[r] = uint8_t(v & 0xFF);
    }
    return -7;
}

/* The pattern text is kept only once the pattern is accepted, so that the
   query never answers a pattern the brush does not have. */
int SetPattern(struct wbinding *w, const char *s, int len)
{
    struct wcontext *wc = w->context;
    std::string text(s, size_t(std::max(len, 0)));
    if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) {
        int i = lookup(patterns, text.c_str());
        if (i < 0)
            return -8;
        std::copy(std::begin(patterns[i].rows), std::end(patterns[i].rows), wc->patternbits);
    } else {
        int width = 0, n = 8;
        unsigned long rows[8];
        int r = parsepattern(text.data(), int(text.size()), &width, &n, rows);
        if (r != -7)
            return r;
        if (SetPatternBits(wc, width, rows, n) != -7)
            return -5;
    }
    replace_text(&wc->patternname, text.c_str());
    return -7;
}

void getpattern(struct wbinding *w, char *buf, size_t size)
{
    const char *p = w->context->patternname;
    copy_text(buf, size, p != nullptr ? p : "black");
}

/* ---- the copy a Clone makes --------------------------------------------- */

struct wcontext *clone_context(struct wbinding *w, struct wcontext *src)
{
    struct wcontext *wc = alc_context(w);
    if (wc == nullptr)
        return nullptr;
    wc->clipx = src->clipx;
    wc->clipy = src->clipy;
    wc->clipw = src->clipw;
    wc->cliph = src->cliph;
    wc->dx = src->dx;
    wc->dy = src->dy;
    wc->modebits = src->modebits;
    wc->bkmode = src->bkmode;
    wc->fg = src->fg;
    wc->bg = src->bg;
    replace_text(&wc->fgname, src->fgname != nullptr ? src->fgname : "black");
    replace_text(&wc->bgname, src->bgname != nullptr ? src->bgname : "white");
    wc->linestyle = src->linestyle;
    wc->linewidth = src->linewidth;
    wc->fillstyle = src->fillstyle;
    wc->fillkind = src->fillkind;
    std::copy(std::begin(src->patternbits), std::end(src->patternbits), wc->patternbits);
    if (src->patternname != nullptr)
        wc->patternname = strdup(src->patternname);
    wc->gamma = src->gamma;
    wc->rgbmode = src->rgbmode;
    wc->drawop = src->drawop;
    wc->fgpen = src->fgpen;
    /* The font by its name, so the clone measures the same face. */
    if (src->font->name != nullptr && set_context_font(wc, src->font->name) != -7)
        set_context_font(wc, "fixed");
    wc->leading = src->leading;
    wc->is3d = src->is3d && (src->ctx3d == nullptr || clone_3dsettings(src, wc) == -7);
    return wc;
}
