/*
 * Fonts: font texts parsed into family, flag bits and size, matched with
 * fontconfig, loaded and rendered with FreeType (see wfont.h).  The cell
 * height is the size a program asks for, so the FreeType size is derived
 * from the face's own ascent and descent; glyphs are rendered in
 * monochrome so that the pixels never depend on the display.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "runtime/graphics/wfont.h"

// Turns a font text into a face ready to draw: the text is parsed, fontconfig picks a file, and
// FreeType renders 256 glyphs once into bitmaps of one byte per pixel. Measuring and drawing then
// read only these tables and need neither library. Finished faces belong to a cache, so the
// pointers wfont_face hands out hold until wfont_release_all. One mutex guards the cache and both
// libraries, which start on first use; drawing takes no lock because a built face does not change.
struct wface {
    // All in pixels. ascent + descent equals height exactly, and maxwidth is the largest advance,
    // not the widest bitmap.
    int ascent, descent, height, maxwidth;
    // Indexed by character byte. Each glyph's bits point into the vector below, so a copied wface
    // would still point into the original's storage.
    wglyph glyphs[256];
    std::vector<uint8_t> bits;   /* every glyph's bitmap, end to end */
};

/* ---- font texts --------------------------------------------------------- */

struct fontword {
    const char *name;
    // Two words of one class clash through this mask: after bold (0x800), light (0x100) finds a
    // weight bit set that is not its own and is refused.
    int classmask;   /* every bit of the word's class */
    int bits;
};

constexpr int SpacingBits = 0x3, KindBits = 0xC, SlantBits = 0x70, WeightBits = 0xF00, WidthBits = 0x1F000,
              CharsetBits = 0xFE0000;

/* In byte order, for the binary search. */
static constexpr fontword fontwords[] = {
    {"arabic", CharsetBits, 0x100000},   {"bold", WeightBits, 0x800},       {"condensed", WidthBits, 0x1000},
    {"cyrillic", CharsetBits, 0x80000},  {"demi", WeightBits, 0x400},       {"demibold", WeightBits, 0xC00},
    {"extended", WidthBits, 0x10000},    {"greek", CharsetBits, 0x200000},  {"hebrew", CharsetBits, 0x400000},
    {"italic", SlantBits, 0x20},         {"latin1", CharsetBits, 0x20000},  {"latin2", CharsetBits, 0x40000},
    {"latin6", CharsetBits, 0x800000},   {"light", WeightBits, 0x100},      {"medium", WeightBits, 0x200},
    {"mono", SpacingBits, 0x1},          {"narrow", WidthBits, 0x2000},     {"normal", WidthBits, 0x4000},
    {"oblique", SlantBits, 0x40},        {"proportional", SpacingBits, 0x2}, {"roman", SlantBits, 0x10},
    {"sans", KindBits, 0x4},             {"serif", KindBits, 0x8},          {"wide", WidthBits, 0x8000},
};

/* The 3D font kinds, also in byte order. */
static constexpr struct { const char *name; int value; } font_types[] = {
    {"bitmap", 4}, {"extrude", 6}, {"outline", 1}, {"pixmap", 5}, {"polygon", 2}, {"texture", 3},
};

static const fontword *find_fontword(const char *w)
{
    auto it = std::lower_bound(std::begin(fontwords), std::end(fontwords), w,
                               [](const fontword &r, const char *k) { return strcmp(r.name, k) < 0; });
    // lower_bound gives the first entry not below the word, which may be a different one, so
    // equality is checked as well.
    return it != std::end(fontwords) && strcmp(it->name, w) == 0 ? it : nullptr;
}

// Fields are split at commas; the first is the family and the rest may come in any order. "Sans,
// Bold, 14" gives family "sans", flags 0x800, size 14 and kind 5. A size of -1 means none was
// given. Returns 1, or 0 for a refused text, whose outputs may be partly filled.
int parsefont(const char *s, char family[40], int *flags, int *size, int *kind)
{
    family[0] = '\0';
    *flags = 0;
    *size = -1;
    *kind = 5;
    for (;;) {
        // Empty fields vanish here, so doubled or trailing commas are accepted. A text without any
        // word has no family and fails.
        while (*s != '\0' && (isspace(static_cast<unsigned char>(*s)) || *s == ','))
            s++;
        if (*s == '\0')
            return family[0] != '\0';
        char word[40];
        size_t n = 0;
        while (*s != '\0' && *s != ',') {
            // Leaves room for the NUL and guarantees that the copy into family[40] fits. Spaces
            // inside a word are kept, and trailing ones count towards the limit before they are
            // trimmed.
            if (n == sizeof word - 1)
                return 0;
            word[n++] = char(tolower(static_cast<unsigned char>(*s++)));
        }
        while (n > 0 && isspace(static_cast<unsigned char>(word[n - 1])))
            n--;
        word[n] = '\0';
        if (family[0] == '\0') {
            strcpy(family, word);
            continue;
        }
        char *end = nullptr;
        // Only a leading digit makes a number, so a sign does not, and "12pt" fails the test for
        // the end of the word. Neither is taken as a size.
        long v = word[0] >= '0' && word[0] <= '9' ? strtol(word, &end, 10) : 0;
        if (end != nullptr && *end == '\0' && v > 0 && v <= 100000) {
            // Repeating the same size is harmless, but two different sizes contradict each other.
            if (*size >= 0 && *size != v)
                return 0;
            *size = int(v);
            continue;
        }
        if (const fontword *fw = find_fontword(word)) {
            // A word whose bits are all present already is accepted: bold after demibold passes,
            // as 0xC00 contains 0x800, while demibold after demi is refused.
            if ((*flags & fw->classmask) != 0 && (*flags & fw->bits) != fw->bits)
                return 0;
            *flags |= fw->bits;
            continue;
        }
        *kind = 0;
        // Words that are neither size nor flag are not refused. The kind is the table value less
        // 1, so polygon gives 1; a word the table lacks leaves 0, and the last such word decides.
        for (const auto &t : font_types)
            if (strcmp(t.name, word) == 0)
                *kind = t.value - 1;
    }
}

/* ---- matching and loading ----------------------------------------------- */

static std::mutex font_lock;            /* fontconfig, FreeType and the cache */
static FT_Library ftlib = nullptr;
static bool fc_ready = false;
// Owns the faces. The key is built from what fontconfig chose, so different texts that resolve to
// the same file, index and height share one face.
static std::map<std::string, wface *> face_cache;   /* by "file|index|height" */

/* The family words of font texts and the fontconfig families they become;
   "fixed" keeps the fixed pitch that every context's default font needs. */
static const struct { const char *word, *family; int bits; } mapped_families[] = {
    {"fixed", "monospace", 0x5}, {"mono", "monospace", 0x5},  {"sans", "sans-serif", 0x6},
    {"serif", "serif", 0xA},     {"typewriter", "monospace", 0x9},
};

/* Languages that stand for the character-set words: fontconfig chooses
   faces by the languages they cover. */
static const char *charset_language(int flags)
{
    static const struct { int bit; const char *lang; } langs[] = {
        {0x20000, "fr"}, {0x40000, "pl"}, {0x80000, "ru"},  {0x100000, "ar"},
        {0x200000, "el"}, {0x400000, "he"}, {0x800000, "is"},
    };
    for (const auto &l : langs)
        if (flags & l.bit)
            return l.lang;
    return nullptr;
}

/* The face file fontconfig chooses for a family and the flag bits. */
static bool match_file(const char *family, int flags, std::string *file, int *index)
{
    // The caller holds font_lock. A failed start leaves fc_ready false, so the next request tries
    // again.
    if (!fc_ready) {
        if (!FcInit())
            return false;
        fc_ready = true;
    }
    FcPattern *p = FcPatternCreate();
    if (p == nullptr)
        return false;
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    int weight = -1;
    // The first match wins, which matters because demibold (0xC00) carries the bits of both demi
    // and bold.
    if (flags & FONTFLAG_MEDIUM)
        weight = FC_WEIGHT_MEDIUM;
    else if (flags & FONTFLAG_DEMI)
        weight = FC_WEIGHT_DEMIBOLD;
    else if (flags & FONTFLAG_BOLD)
        weight = FC_WEIGHT_BOLD;
    else if (flags & FONTFLAG_LIGHT)
        weight = FC_WEIGHT_LIGHT;
    if (weight >= 0)
        FcPatternAddInteger(p, FC_WEIGHT, weight);
    if (flags & FONTFLAG_ITALIC)
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ITALIC);
    // Both spacing bits can be set, since mapped families add their own: "mono, proportional"
    // yields 0x5 | 0x2 = 0x7, and proportional wins.
    if (flags & FONTFLAG_PROPORTIONAL)
        FcPatternAddInteger(p, FC_SPACING, FC_PROPORTIONAL);
    else if (flags & FONTFLAG_MONO)
        FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    if (const char *lang = charset_language(flags))
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8 *>(lang));
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before the match: the first applies the configured rules and
    // aliases, such as those for "monospace", and the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    // Gives the closest font rather than an exact one, so an unknown family normally yields a
    // substitute, not a failure.
    FcPattern *m = FcFontMatch(nullptr, p, &r);
    FcPatternDestroy(p);
    if (m == nullptr)
        return false;
    FcChar8 *f = nullptr;
    // The string belongs to m, so it is copied into *file before m is destroyed.
    bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch;
    if (ok) {
        *file = reinterpret_cast<const char *>(f);
        if (FcPatternGetInteger(m, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
    }
    FcPatternDestroy(m);
    return ok;
}

/*
 * Load a face so that its cell (ascent + descent) is `height` pixels and
 * render its 256 glyphs.  The ascent and descent come from the face's
 * Windows metrics where it has them, as they decide a face's line height
 * there, else from its horizontal header.
 */
static wface *load_face(const std::string &file, int index, int height)
{
    if (ftlib == nullptr && FT_Init_FreeType(&ftlib) != 0) {
        ftlib = nullptr;
        return nullptr;
    }
    FT_Face ft;
    if (FT_New_Face(ftlib, file.c_str(), index, &ft) != 0)
        return nullptr;
    // FreeType gives the descender as negative below the baseline; it is negated so that asc +
    // desc is the full cell height.
    long asc = ft->ascender, desc = -ft->descender;
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    bool sized;
    if (FT_IS_SCALABLE(ft) && asc + desc > 0) {
        // The size sets the em, not the cell, so it is scaled by em over cell, in 64ths of a pixel
        // at 72 dpi. For height 14, 2048 units per em and asc + desc = 2400, this is 14 * 64 *
        // 2048 / 2400 = 764, about 11.9 pixels. The floor of 64 is one pixel.
        FT_F26Dot6 ch = FT_F26Dot6((long long)height * 64 * ft->units_per_EM / (asc + desc));
        sized = FT_Set_Char_Size(ft, 0, std::max<FT_F26Dot6>(ch, 64), 72, 72) == 0;
    } else {
        sized = ft->num_fixed_sizes > 0 && FT_Select_Size(ft, 0) == 0;
    }
    if (!sized) {
        FT_Done_Face(ft);
        return nullptr;
    }
    wface *f = new wface();
    f->height = height;
    // Rounds to the nearest pixel: height 14 with asc 1900 and desc 500 gives (53200 + 2400) /
    // 4800 = 11. The descent takes the remaining 3, so rounding never changes the cell height.
    f->ascent = asc + desc > 0 ? int((2 * (long long)height * asc + (asc + desc)) / (2 * (asc + desc))) : height;
    f->descent = height - f->ascent;
    std::vector<size_t> offsets(256, 0);
    for (int c = 0; c < 256; c++) {
        wglyph &g = f->glyphs[c];
        g = wglyph{};
        // A character that fails to load keeps its zeroed glyph: it takes no width and draws
        // nothing.
        if (FT_Load_Char(ft, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            continue;
        FT_GlyphSlot s = ft->glyph;
        // Advances come in 64ths of a pixel and are rounded: 420 gives (420 + 32) >> 6 = 7.
        g.advance = int((s->advance.x + 32) >> 6);
        f->maxwidth = std::max(f->maxwidth, g.advance);
        const FT_Bitmap &b = s->bitmap;
        // Blank glyphs such as the space keep their advance but store no bitmap.
        if (b.width == 0 || b.rows == 0)
            continue;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.width = int(b.width);
        g.height = int(b.rows);
        offsets[c] = f->bits.size();
        for (unsigned row = 0; row < b.rows; row++) {
            const unsigned char *src = b.buffer + long(row) * b.pitch;
            for (unsigned col = 0; col < b.width; col++) {
                // Monochrome rows pack eight pixels a byte, leftmost in the highest bit: column 10
                // is bit 5 of byte 1. Other bitmaps have a byte a pixel and count as ink from 128
                // up.
                bool ink = b.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1
                                                              : src[col] >= 128;
                f->bits.push_back(ink ? 1 : 0);
            }
        }
    }
    // Pointers are set only now, because the vector may have moved its storage while it was
    // growing.
    for (int c = 0; c < 256; c++)
        f->glyphs[c].bits = f->bits.data() + offsets[c];
    FT_Done_Face(ft);
    return f;
}

// The answer is borrowed from the cache and must not be deleted. It is null when the text is
// refused, nothing matches or the face cannot be loaded.
const struct wface *wfont_face(const char *fonttext)
{
    char family[40];
    int flags, size, kind;
    if (!parsefont(fonttext, family, &flags, &size, &kind))
        return nullptr;
    int height = size < 0 ? 14 : size;
    const char *asked = family;
    for (const auto &m : mapped_families) {
        if (strcmp(family, m.word) == 0) {
            asked = m.family;
            flags |= m.bits;
            /* QENTFONT names the face of the default font. */
            const char *env = getenv("QENTFONT");
            if (strcmp(m.word, "fixed") == 0 && env != nullptr && *env != '\0' && strlen(env) < 255)
                asked = env;
        }
    }
    // Held from matching to insertion, so two threads asking for the same new face cannot both
    // load it.
    std::lock_guard<std::mutex> hold(font_lock);
    std::string file;
    int index = 0;
    if (!match_file(asked, flags, &file, &index))
        return nullptr;
    std::string key = file + "|" + std::to_string(index) + "|" + std::to_string(height);
    auto it = face_cache.find(key);
    if (it != face_cache.end())
        return it->second;
    // A failed load is not remembered, so the next request for the same face tries again.
    wface *f = load_face(file, index, height);
    if (f != nullptr)
        face_cache.emplace(key, f);
    return f;
}

/* ---- metrics and drawing ------------------------------------------------ */

int wfont_ascent(const struct wface *f) { return f->ascent; }
int wfont_descent(const struct wface *f) { return f->descent; }
int wfont_height(const struct wface *f) { return f->height; }
int wfont_maxwidth(const struct wface *f) { return f->maxwidth; }

const struct wglyph *wfont_glyph(const struct wface *f, unsigned char c)
{
    return &f->glyphs[c];
}

int wfont_textwidth(const struct wface *f, const char *s, size_t n)
{
    int w = 0;
    for (size_t i = 0; i < n; i++)
        w += f->glyphs[static_cast<unsigned char>(s[i])].advance;
    return w;
}

// (x, y) is the pen on the baseline, and the clip's x1 and y1 are exclusive. pixels holds ch rows
// of cw values without padding. Returns the pen position after the text.
int wfont_draw(const struct wface *f, uint32_t *pixels, int cw, int ch, int x, int y, const char *s, size_t n,
               uint32_t rgb, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cw);
    y1 = std::min(y1, ch);
    for (size_t i = 0; i < n; i++) {
        const wglyph &g = f->glyphs[static_cast<unsigned char>(s[i])];
        int gx = x + g.left, gy = y - g.top;
        // Clipping is worked out once per glyph, in its own rows and columns: with x0 = 10 and gx
        // = 8, drawing starts at column 2. A glyph wholly outside gets an empty range.
        int r0 = std::max(0, y0 - gy), r1 = std::min(g.height, y1 - gy);
        int c0 = std::max(0, x0 - gx), c1 = std::min(g.width, x1 - gx);
        for (int r = r0; r < r1; r++) {
            const uint8_t *src = g.bits + size_t(r) * size_t(g.width);
            uint32_t *dst = pixels + size_t(gy + r) * size_t(cw) + gx;
            for (int c = c0; c < c1; c++)
                if (src[c])
                    dst[c] = rgb;
        }
        // The pen moves on for clipped glyphs too, so the result does not depend on the clip
        // rectangle.
        x += g.advance;
    }
    return x;
}

// Every face pointer handed out earlier dangles after this. The state is reset, so a later
// wfont_face starts both libraries again.
void wfont_release_all()
{
    std::lock_guard<std::mutex> hold(font_lock);
    for (auto &e : face_cache)
        delete e.second;
    face_cache.clear();
    if (ftlib != nullptr)
        FT_Done_FreeType(ftlib);
    ftlib = nullptr;
    if (fc_ready)
        FcFini();
    fc_ready = false;
}
