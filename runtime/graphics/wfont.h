/*
 * Fonts of the window system.  A font text ("sans,bold,12") is parsed,
 * its family mapped to a fontconfig family, matched, and loaded through
 * FreeType at the size whose ascent and descent add up to the cell height
 * asked for.  The 256 glyphs of a face (bytes 0-255 are U+0000-U+00FF)
 * are rendered once, without antialiasing, when the face is first asked
 * for: every back end then draws the same pixels, and the widest cell is
 * measured with no further work.
 *
 * Faces are cached process-wide by file and size, never freed before the
 * end of the run, and immutable once made: any thread may read a face and
 * its glyphs without a lock.  Callers never free a face.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WFONT_H
#define VEQENT_RUNTIME_GRAPHICS_WFONT_H

#include <cstddef>
#include <cstdint>

/* One character's bitmap: width x height bytes, row after row from the
   top, 1 where the glyph has ink and 0 elsewhere. */
struct wglyph {
    int left;          /* the bitmap's left column, relative to the pen x */
    int top;           /* the bitmap's top row, in rows above the baseline */
    int width, height; /* 0 x 0 for a blank character */
    int advance;       /* how far the pen moves, in pixels */
    const uint8_t *bits;
};

struct wface;

/* The face for a font text, or null when the text is refused or no face
   can be loaded.  `size` given as -1 in the text means 14 pixels. */
const struct wface *wfont_face(const char *fonttext);

/* The face's metrics: ascent + descent == height, the cell height asked
   for; maxwidth is the widest advance of the 256 characters. */
int wfont_ascent(const struct wface *f);
int wfont_descent(const struct wface *f);
int wfont_height(const struct wface *f);
int wfont_maxwidth(const struct wface *f);

/* The glyph of one byte (never null). */
const struct wglyph *wfont_glyph(const struct wface *f, unsigned char c);
/* The sum of the advances of n bytes. */
int wfont_textwidth(const struct wface *f, const char *s, size_t n);

/* Draw n bytes with the baseline at (x, y) on a canvas of cw x ch pixels
   (0x00RRGGBB, row after row) in one colour, leaving the pixels around
   the glyphs as they are; only pixels inside the clip rectangle
   [x0, x1) x [y0, y1) change.  Answers the pen x after the text. */
int wfont_draw(const struct wface *f, uint32_t *pixels, int cw, int ch, int x, int y, const char *s, size_t n,
               uint32_t rgb, int x0, int y0, int x1, int y1);

/*
 * The words of a font text: the family (lower case, at most 39 bytes),
 * the flag bits of the font words (spacing, family kind, slant, weight,
 * width, character set), the size (-1 when not given) and the 3D font
 * kind.  Answers 1, or 0 when the text is refused.
 */
int parsefont(const char *s, char family[40], int *flags, int *size, int *kind);

/* Flag bits of the font words. */
constexpr int FONTFLAG_MONO = 0x1, FONTFLAG_PROPORTIONAL = 0x2, FONTFLAG_SANS = 0x4, FONTFLAG_SERIF = 0x8,
              FONTFLAG_ROMAN = 0x10, FONTFLAG_ITALIC = 0x20, FONTFLAG_OBLIQUE = 0x40, FONTFLAG_LIGHT = 0x100,
              FONTFLAG_MEDIUM = 0x200, FONTFLAG_DEMI = 0x400, FONTFLAG_BOLD = 0x800;

/* At the end of the run: every face and the fontconfig and FreeType
   libraries go. */
void wfont_release_all();

#endif
