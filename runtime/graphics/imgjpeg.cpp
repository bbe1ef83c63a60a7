/*
 * JPEG files through libjpeg-turbo, with the EXIF orientation of a camera's
 * file undone on reading.  The library's error routine jumps back into the
 * reader or writer that started the operation, so these routines are plain
 * C: no object with a destructor lives across setjmp, and what they
 * allocate is held in volatile pointers that the jump target frees.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "runtime/builtin.h"
#include "runtime/graphics/imgfile.h"

struct jpeg_jump {
    struct jpeg_error_mgr pub;
    jmp_buf back;
};

static void my_error_exit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<struct jpeg_jump *>(cinfo->err)->back, 1);
}

/* Corrupt-data warnings would reach the program's standard error. */
static void jpeg_quiet(j_common_ptr) {}

/* The orientation tag of an EXIF segment, 1 when absent or out of range.
   Every offset and count comes from the file, so each is checked against
   the segment before it is followed. */
static int exif_orientation(const unsigned char *d, size_t len)
{
    if (len < 14 || memcmp(d, "Exif\0\0", 6) != 0)
        return 1;
    const unsigned char *t = d + 6;
    size_t tlen = len - 6;
    bool le;
    if (t[0] == 'I' && t[1] == 'I')
        le = true;
    else if (t[0] == 'M' && t[1] == 'M')
        le = false;
    else
        return 1;
    auto u16 = [&](size_t at) -> uint32_t { return le ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1]; };
    auto u32 = [&](size_t at) -> uint32_t {
        return le ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    uint64_t ifd = u32(4);
    if (ifd + 2 > tlen)
        return 1;
    uint64_t count = u16(static_cast<size_t>(ifd));
    for (uint64_t i = 0; i < count; i++) {
        uint64_t e = ifd + 2 + i * 12;
        if (e + 12 > tlen)
            return 1;
        if (u16(static_cast<size_t>(e)) != 0x0112)
            continue;
        uint32_t kind = u16(static_cast<size_t>(e) + 2);
        uint32_t v = kind == 3 ? u16(static_cast<size_t>(e) + 8) : kind == 4 ? u32(static_cast<size_t>(e) + 8) : 0;
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
    return 1;
}

/* Where source pixel (x, y) of a w x h image goes for an orientation:
   mirroring for 2 and 4, a half turn for 3, transposes and quarter turns
   (which exchange width and height) for 5 to 8. */
static void orient_point(int o, size_t w, size_t h, size_t x, size_t y, size_t *ox, size_t *oy)
{
    switch (o) {
    case 2: *ox = w - 1 - x; *oy = y; break;
    case 3: *ox = w - 1 - x; *oy = h - 1 - y; break;
    case 4: *ox = x; *oy = h - 1 - y; break;
    case 5: *ox = y; *oy = x; break;
    case 6: *ox = h - 1 - y; *oy = x; break;
    case 7: *ox = h - 1 - y; *oy = w - 1 - x; break;
    case 8: *ox = y; *oy = w - 1 - x; break;
    default: *ox = x; *oy = y; break;
    }
}

int jpegread(const char *name, struct imgdata *imd)
{
    FILE *volatile f = fopen(name, "rb");
    if (f == nullptr)
        return Failed;
    struct jpeg_decompress_struct cinfo;
    struct jpeg_jump jerr;
    unsigned char *volatile pixels = nullptr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = my_error_exit;
    jerr.pub.output_message = jpeg_quiet;
    if (setjmp(jerr.back)) {
        jpeg_destroy_decompress(&cinfo);
        free(pixels);
        fclose(f);
        return Failed;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    int orientation = 1;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && (orientation = exif_orientation(m->data, m->data_length)) != 1)
            break;
    cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&cinfo);
    size_t w = cinfo.output_width, h = cinfo.output_height;
    if (!image_size_ok(static_cast<int64_t>(w), static_cast<int64_t>(h), 3) || cinfo.output_components != 3)
        my_error_exit(reinterpret_cast<j_common_ptr>(&cinfo));
    pixels = static_cast<unsigned char *>(malloc(w * h * 3));
    if (pixels == nullptr)
        my_error_exit(reinterpret_cast<j_common_ptr>(&cinfo));
    jpeg_start_decompress(&cinfo);
    bool flip = imd->is_bottom_up && orientation == 1;
    while (cinfo.output_scanline < h) {
        size_t y = cinfo.output_scanline;
        JSAMPROW row = pixels + (flip ? h - 1 - y : y) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);

    unsigned char *out = pixels;
    size_t ow = w, oh = h;
    if (orientation != 1) {
        if (orientation >= 5) {
            ow = h;
            oh = w;
        }
        out = static_cast<unsigned char *>(malloc(w * h * 3));
        if (out == nullptr) {
            free(pixels);
            return Failed;
        }
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++) {
                size_t ox, oy;
                orient_point(orientation, w, h, x, y, &ox, &oy);
                memcpy(out + (oy * ow + ox) * 3, pixels + (y * w + x) * 3, 3);
            }
        free(pixels);
    }
    if (imd->format == Img_BGR)
        for (size_t i = 0; i < ow * oh; i++) {
            unsigned char t = out[3 * i];
            out[3 * i] = out[3 * i + 2];
            out[3 * i + 2] = t;
        }
    imd->width = static_cast<int32_t>(ow);
    imd->height = static_cast<int32_t>(oh);
    imd->paltbl = nullptr;
    imd->data = out;
    return Succeeded;
}

int jpeg_write_rgb(const char *name, const unsigned char *rgb, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return Failed;
    FILE *volatile f = fopen(name, "wb");
    if (f == nullptr)
        return Failed;
    struct jpeg_compress_struct cinfo;
    struct jpeg_jump jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = my_error_exit;
    jerr.pub.output_message = jpeg_quiet;
    if (setjmp(jerr.back)) {
        jpeg_destroy_compress(&cinfo);
        fclose(f);
        return Failed;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bool bad = ferror(f) != 0;
    return fclose(f) != 0 || bad ? Failed : Succeeded;
}

int writeJPEG(struct wbinding *w, const char *name, int x, int y, int width, int height)
{
    unsigned char *rgb = canvas_rgb(w, x, y, width, height);
    if (rgb == nullptr)
        return RunError;
    int rc = jpeg_write_rgb(name, rgb, width, height);
    free(rgb);
    return rc;
}
