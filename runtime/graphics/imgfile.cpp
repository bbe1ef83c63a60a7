/*
 * Choosing an image file's reader by its name and then by its content, and
 * the routines that move pixels between read images and a window's canvas.
 * A name only decides the order of the attempts: a file whose ending lies
 * about its format is still read by the reader that knows it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/builtin.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/raster/raster.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

// Every path in these routines that drops an image goes through here, and the nulled pointers make
// a second call harmless. Only the pixels, palette and size are reset: format and is_bottom_up
// keep the caller's settings, which readImage needs when it tries the next reader on the same
// record.
void free_imgdata(struct imgdata *imd)
{
    free(imd->paltbl);
    free(imd->data);
    imd->paltbl = nullptr;
    imd->data = nullptr;
    imd->width = imd->height = 0;
}

int image_type(const char *name)
{
    size_t n = strlen(name);
    // At least one character must precede the dot and ending: "a.gif" has five and gives 1, ".gif"
    // has four and gives 0. The dot itself is not checked.
    if (n <= 4)
        return 0;
    const char *end = name + n - 3;
    static const char *const kinds[] = {"GIF", "JPG", "PNG", "BMP"};
    for (int i = 0; i < 4; i++)
        if (strcasecmp(end, kinds[i]) == 0)
            return i + 1;
    return 0;
}

// The caller sets format beforehand. On Failed the record holds no buffers and a size of 0 x 0.
int readImage(const char *name, struct imgdata *imd)
{
    using reader = int (*)(const char *, struct imgdata *);
    /* Indexed by image_type: the reader the name suggests goes first. */
    static const reader orders[5][4] = {
        {jpegread, pngread, readGIF, readBMP},
        {readGIF, jpegread, pngread, readBMP},
        {jpegread, pngread, readGIF, readBMP},
        {pngread, jpegread, readGIF, readBMP},
        {readBMP, jpegread, pngread, readGIF},
    };
    // A JPEG file named "photo.png" gives type 3, so pngread refuses it first and jpegread then
    // takes it.
    const reader *order = orders[image_type(name)];
    for (int i = 0; i < 4; i++) {
        imd->paltbl = nullptr;
        imd->data = nullptr;
        // Any answer but Succeeded moves on to the next reader, running out of memory included, so
        // the caller sees only Failed.
        if (order[i](name, imd) == Succeeded)
            return Succeeded;
        free_imgdata(imd);
    }
    return Failed;
}

/* Copies the canvas rectangle under the resource lock: the message loop
   may grow the pixmap at any moment. */
unsigned char *canvas_rgb(struct wbinding *w, int x, int y, int width, int height)
{
    if (w == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return nullptr;
    // Allocating before the lock is taken keeps the message loop from waiting on malloc.
    unsigned char *rgb = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height * 3));
    if (rgb == nullptr)
        return nullptr;
    winrsc_lock();
    struct wstate *ws = w->state;
    // The sums are made in 64 bits because a large x plus width could overflow an int and seem to
    // fit.
    bool inside = ws != nullptr && canvas_rows(ws) != nullptr && int64_t(x) + width <= ws->pixmapwidth &&
                  int64_t(y) + height <= ws->pixmapheight;
    if (inside) {
        struct rs_canvas c = {canvas_rows(ws), ws->pixmapwidth, ws->pixmapheight};
        rs_getimstr24(&c, x, y, width, height, rgb);
    }
    winrsc_unlock();
    if (!inside) {
        free(rgb);
        return nullptr;
    }
    return rgb;
}

// On Failed the record is still the untouched palette image. Succeeded may also leave it empty,
// with null data, when a transparent image lies wholly off the canvas.
int imgtorgb(struct wbinding *w, int *x, int *y, struct imgdata *imd)
{
    if (imd->paltbl == nullptr)
        return Succeeded;
    bool transparent = false;
    for (int i = 0; i < 256; i++)
        transparent |= imd->paltbl[i].transparent != 0;
    int64_t left = 0, top = 0, vw = imd->width, vh = imd->height;
    unsigned char *under = nullptr;
    if (transparent) {
        if (w == nullptr || w->state == nullptr)
            return Failed;
        winrsc_lock();
        int64_t cw = w->state->pixmapwidth, ch = w->state->pixmapheight;
        winrsc_unlock();
        // With *x = -10, a width of 100 and a canvas 50 wide, x0 is 0 and x1 is 50, so left
        // becomes 10, vw 50, and *x ends at 0.
        int64_t x0 = std::max<int64_t>(*x, 0), y0 = std::max<int64_t>(*y, 0);
        int64_t x1 = std::min<int64_t>(int64_t(*x) + imd->width, cw);
        int64_t y1 = std::min<int64_t>(int64_t(*y) + imd->height, ch);
        if (x1 <= x0 || y1 <= y0) {
            free_imgdata(imd);
            return Succeeded;
        }
        left = x0 - *x;
        top = y0 - *y;
        vw = x1 - x0;
        vh = y1 - y0;
        // The lock was released after the size was read, so canvas_rgb tests the rectangle again
        // under its own lock.
        under = canvas_rgb(w, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(vw),
                           static_cast<int>(vh));
        if (under == nullptr)
            return Failed;
    }
    unsigned char *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(vw * vh * 3)));
    if (out == nullptr) {
        free(under);
        return Failed;
    }
    int r = imd->format == Img_BGR ? 2 : 0, b = 2 - r;
    for (int64_t row = 0; row < vh; row++)
        for (int64_t col = 0; col < vw; col++) {
            // Rows are stepped by the full image width, not vw, since the source is still uncut.
            const struct palentry *p = &imd->paltbl[imd->data[(row + top) * imd->width + col + left]];
            unsigned char *d = out + (row * vw + col) * 3;
            if (p->valid) {
                d[r] = static_cast<unsigned char>(p->red >> 8);
                d[1] = static_cast<unsigned char>(p->green >> 8);
                d[b] = static_cast<unsigned char>(p->blue >> 8);
            } else if (under != nullptr) {
                const unsigned char *s = under + (row * vw + col) * 3;
                // The canvas copy is in RGB order whatever imd->format says, so only the
                // destination index is swapped.
                d[r] = s[0];
                d[1] = s[1];
                d[b] = s[2];
            } else {
                /* No colour and nothing underneath to show: black. */
                d[0] = d[1] = d[2] = 0;
            }
        }
    free(under);
    // The loop reads the old pixels, palette and width, so they go only now; the new size must
    // follow, as this call zeroes it.
    free_imgdata(imd);
    imd->width = static_cast<int32_t>(vw);
    imd->height = static_cast<int32_t>(vh);
    imd->data = out;
    *x += static_cast<int>(left);
    *y += static_cast<int>(top);
    return Succeeded;
}

/* Reduces an image to the colours of image palette p, through the
   context's gamma: a palette image keeps its pixels and takes new colours,
   an RGB image becomes one key byte a pixel. */
int coerceimg(struct wbinding *w, struct imgdata *imd, int p)
{
    // The palette is fetched before anything is changed, so a failure leaves the image as it was.
    const struct palentry *target = palsetup(p);
    if (target == nullptr)
        return Failed;
    double gamma = w != nullptr && w->context != nullptr ? w->context->gamma : 1.0;
    // One power per byte value replaces three per pixel; with gamma 2, byte 128 gives about 0.252.
    double G[256];
    for (int i = 0; i < 256; i++)
        G[i] = pow(i / 255.0, gamma);
    if (imd->paltbl != nullptr) {
        for (int i = 0; i < 256; i++) {
            struct palentry *e = &imd->paltbl[i];
            // Entries without colour stay so, and transparent pixels survive the reduction.
            if (!e->valid)
                continue;
            const struct palentry *t = &target[rgbkey(p, G[e->red >> 8], G[e->green >> 8], G[e->blue >> 8])];
            e->red = t->red;
            e->green = t->green;
            e->blue = t->blue;
        }
        return Succeeded;
    }
    size_t n = size_t(imd->width) * size_t(imd->height);
    struct palentry *pal = static_cast<struct palentry *>(calloc(256, sizeof(struct palentry)));
    // malloc(0) may answer null, which would look like a lack of memory.
    unsigned char *keys = static_cast<unsigned char *>(malloc(n > 0 ? n : 1));
    if (pal == nullptr || keys == nullptr) {
        free(pal);
        free(keys);
        return Failed;
    }
    int r = imd->format == Img_BGR ? 2 : 0, b = 2 - r;
    // No 24-bit colour equals -1, so the first pixel always computes its key; runs of one colour
    // then reuse it.
    int32_t last = -1;
    int key = 0;
    for (size_t i = 0; i < n; i++) {
        const unsigned char *px = imd->data + 3 * i;
        int32_t c = px[r] << 16 | px[1] << 8 | px[b];
        if (c != last) {
            last = c;
            key = rgbkey(p, G[px[r]], G[px[1]], G[px[b]]) & 0xFF;
            // Only keys that occur get an entry; the others stay zeroed from calloc, neither used
            // nor valid.
            if (!pal[key].used) {
                pal[key] = target[key];
                pal[key].used = pal[key].valid = 1;
                pal[key].transparent = 0;
            }
        }
        keys[i] = static_cast<unsigned char>(key);
    }
    free(imd->data);
    imd->data = keys;
    // A non-null palette is what marks the record as one byte a pixel, so it is set together with
    // the new data.
    imd->paltbl = pal;
    return Succeeded;
}
