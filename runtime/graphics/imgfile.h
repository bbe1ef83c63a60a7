/*
 * Image files: the record a read image lives in, the readers and writers of
 * GIF, BMP, PNG and JPEG, and the routines that fit a read image to a
 * window.  Image files come from outside the program, so every reader sizes
 * its allocation from the header in 64 bits, refuses what exceeds one cap
 * before allocating, and answers Failed (-5) on any damage instead of
 * reading or writing past a buffer.
 *
 * Answers: Succeeded (-7), Failed (-5), RunError (-8, out of memory or the
 * canvas could not be read), NotHandled (-4, a writer that does not take
 * the name).  The GIF codec and the BMP writer share process-wide state and
 * run under the image-file mutex.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_IMGFILE_H
#define VEQENT_RUNTIME_GRAPHICS_IMGFILE_H

#include <cstdint>

#include "runtime/graphics/wcolor.h"

struct wbinding;
struct wstate;

/* Byte orders of the pixels of an RGB image. */
constexpr int Img_RGB = 1, Img_BGR = 2;

struct imgdata {
    int32_t width, height;
    int format;                 /* Img_RGB or Img_BGR, set by the caller */
    int is_bottom_up;           /* set by the caller: rows last to first */
    struct palentry *paltbl;    /* 256 entries, or null for RGB pixels */
    unsigned char *data;        /* malloc'ed: 1 byte (palette) or 3 per pixel */
};

/* The largest image, in bytes of pixels, any reader allocates. */
constexpr int64_t ImageByteCap = 0x3FFFFFFF;

/* Whether w x h pixels of bpp bytes fit under the cap, computed so that no
   product of 32-bit header fields can wrap. */
inline bool image_size_ok(int64_t w, int64_t h, int64_t bpp)
{
    return w > 0 && h > 0 && w <= ImageByteCap && h <= ImageByteCap && w * h <= ImageByteCap / bpp;
}

/* Frees pixels and palette and leaves the record empty. */
void free_imgdata(struct imgdata *imd);

/* 1 GIF, 2 JPEG, 3 PNG, 4 BMP, 0 otherwise, by the name's last three
   letters in any case. */
int image_type(const char *name);
int readImage(const char *name, struct imgdata *imd);
int readGIF(const char *name, struct imgdata *imd);
int readBMP(const char *name, struct imgdata *imd);
int pngread(const char *name, struct imgdata *imd);
int jpegread(const char *name, struct imgdata *imd);

/* A palette of n entries from a BMP colour table of 4-byte entries. */
struct palentry *bmp_paltbl(int n, const unsigned char *table);

/* The writers of an RGB buffer (3 bytes a pixel, rows top-down). */
int gif_write_rgb(const char *name, const unsigned char *rgb, int width, int height);
int bmp_write_rgb(const char *name, const unsigned char *rgb, int width, int height);
int png_write_rgb(const char *name, const unsigned char *rgb, int width, int height);
int jpeg_write_rgb(const char *name, const unsigned char *rgb, int width, int height);

/* The writers of a window rectangle (already clipped to the canvas). */
int writeGIF(struct wbinding *w, const char *name, int x, int y, int width, int height);
int writeBMP(struct wbinding *w, const char *name, int x, int y, int width, int height);
int writePNG(struct wbinding *w, const char *name, int x, int y, int width, int height);
int writeJPEG(struct wbinding *w, const char *name, int x, int y, int width, int height);

/* The canvas pixels of a rectangle inside it as RGB bytes: malloc'ed, or
   null when the rectangle leaves the canvas or memory runs out. */
unsigned char *canvas_rgb(struct wbinding *w, int x, int y, int width, int height);

/* A palette image made RGB over what the window shows under its
   transparent pixels (w may be null without transparent entries); x and y
   move by what is cut off the left and top. */
int imgtorgb(struct wbinding *w, int *x, int *y, struct imgdata *imd);

/* The image reduced to image palette p (c1-c6 1 to 6, gn -n) through the
   context's gamma. */
int coerceimg(struct wbinding *w, struct imgdata *imd, int p);

/* An image file drawn on the window's canvas at (x, y): Failed when no
   reader takes the file, RunError after raising error 305. */
int read_image_onto(struct wbinding *w, const char *name, int x, int y);

/* The image attribute at open: the file is read at once and the window
   takes its size; the image is drawn when the canvas has been made. */
void draw_initimage(struct wbinding *w);
void free_initimage(struct wstate *ws);

#endif
