/*
 * PNG files through libpng.  libpng reports errors by a non-local jump back
 * into the routine that called it, so these routines are plain C: nothing
 * with a destructor lives across setjmp, and what they allocate is held in
 * volatile pointers that the jump target frees.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "runtime/builtin.h"
#include "runtime/graphics/imgfile.h"

/* Damaged files are the program's failure to handle, not a message on its
   standard error: errors jump back without a word, warnings are dropped. */
static void png_fail(png_structp png, png_const_charp)
{
    // A libpng error handler must not return to its caller, and this jump guarantees that. It
    // lands in the setjmp branch of pngread or png_write_rgb, whichever is running.
    png_longjmp(png, 1);
}

static void png_quiet(png_structp, png_const_charp) {}

// Whatever the file's colour type, the result is packed 8-bit samples, three to a pixel, in the
// byte and row order that imd asks for. The result fields of imd are set only at the very end, so
// a failed read leaves them as they were.
int pngread(const char *name, struct imgdata *imd)
{
    FILE *volatile f = fopen(name, "rb");
    if (f == nullptr)
        return Failed;
    unsigned char sig[8];
    if (fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        fclose(f);
        return Failed;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    unsigned char *volatile pixels = nullptr;
    png_bytep *volatile rows = nullptr;
    // A null info also covers a null png, and testing it first keeps setjmp away from a structure
    // that does not exist. Later errors come back here, with pixels and rows either still null or
    // holding what must be freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        free(pixels);
        free(rows);
        fclose(f);
        return Failed;
    }
    png_init_io(png, f);
    // The signature test has already consumed these eight bytes, so libpng must be told not to
    // expect them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    if (!image_size_ok(width, height, 3))
        png_error(png, "too large");
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    // Grey files need no swap, because their three samples are equal.
    if (imd->format == Img_BGR &&
        (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_RGB_ALPHA))
        png_set_bgr(png);
    png_color_16p background;
    if (png_get_bKGD(png, info, &background))
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    // The file's gamma and the display's 2.2 are multiplied: a stored 0.45455 gives about 1, which
    // leaves the samples alone.
    double gamma;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
    /* Alpha goes after compositing, including what a transparency chunk
       would have expanded to. */
    if ((type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_strip_alpha(png);
    // This has to precede png_read_update_info, which fixes the row layout. It yields 7 for an
    // interlaced file and 1 otherwise.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Each row written below takes exactly this many bytes, so a width of 10 must give 30. Any
    // other layout would not match the buffer's row spacing.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3)
        png_error(png, "not RGB");
    pixels = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height * 3));
    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr)
        png_error(png, "no memory");
    // For a bottom-up image of height 3, file row 0 lands in buffer row 2 and file row 2 in buffer
    // row 0.
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = pixels + static_cast<size_t>(imd->is_bottom_up ? height - 1 - y : y) * width * 3;
    /* Rows go straight into the image, every pass of an interlaced file
       filling in what it adds. */
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < height; y++)
            png_read_row(png, rows[y], nullptr);
    // Damage found after the last row still jumps back and fails the whole read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    fclose(f);
    imd->width = static_cast<int32_t>(width);
    imd->height = static_cast<int32_t>(height);
    imd->paltbl = nullptr;
    // The caller now owns the malloc'ed pixels.
    imd->data = pixels;
    return Succeeded;
}

int png_write_rgb(const char *name, const unsigned char *rgb, int width, int height)
{
    // Checked before the open, since "wb" would empty an existing file.
    if (width <= 0 || height <= 0)
        return Failed;
    FILE *volatile f = fopen(name, "wb");
    if (f == nullptr)
        return Failed;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_bytep *volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        free(rows);
        fclose(f);
        return Failed;
    }
    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (rows == nullptr)
        png_error(png, "no memory");
    // The rows point into the caller's top-down buffer without copying it, so rgb must hold width
    // * height * 3 bytes until the write ends.
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    free(rows);
    // The error flag has to be read while the stream is still open. fclose flushes what is
    // buffered and can itself fail, so both results count.
    bool bad = ferror(f) != 0;
    return fclose(f) != 0 || bad ? Failed : Succeeded;
}

int writePNG(struct wbinding *w, const char *name, int x, int y, int width, int height)
{
    unsigned char *rgb = canvas_rgb(w, x, y, width, height);
    // No pixels from the canvas gives RunError, while a file that cannot be written gives Failed.
    if (rgb == nullptr)
        return RunError;
    int rc = png_write_rgb(name, rgb, width, height);
    free(rgb);
    return rc;
}
