/*
 * BMP files: a reader of the uncompressed, run-length and bit-field forms
 * and a writer of 24-bit uncompressed files.  The reader takes the whole
 * file into memory first, so every offset the headers give is checked
 * against one known length before a byte is read through it.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/threads.h"
#include "runtime/graphics/imgfile.h"

// Turns BMP bytes into an imgdata and RGB pixels into a BMP file. For reading, the file is loaded
// whole, its headers are checked against its length, the palette or channel masks are set up, and
// the pixels are unpacked by the run-length decoder or the row loop into a buffer whose row and
// colour order the caller chose in imd. For writing, a rectangle of the canvas is fetched as RGB
// and stored with a fixed 54-byte header. Multi-byte values are assembled byte by byte, so neither
// alignment nor host byte order matters.
static uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint16_t get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Entries are blue, green, red and one ignored byte. Multiplying by 257 spreads 8 bits over 16, so
// 255 becomes 65535 and 0x80 becomes 0x8080. Slots from n on stay zero, hence not valid. The
// caller frees the result.
struct palentry *bmp_paltbl(int n, const unsigned char *table)
{
    struct palentry *pal = static_cast<struct palentry *>(calloc(256, sizeof(struct palentry)));
    if (pal == nullptr)
        return nullptr;
    for (int i = 0; i < n && i < 256; i++) {
        pal[i].blue = table[4 * i] * 257;
        pal[i].green = table[4 * i + 1] * 257;
        pal[i].red = table[4 * i + 2] * 257;
        pal[i].used = pal[i].valid = 1;
    }
    return pal;
}

/* A channel of a bit-field pixel reduced to 8 bits. */
struct bmpchannel {
    uint32_t mask;
    int shift, bits;
};

static struct bmpchannel bmp_channel(uint32_t mask)
{
    struct bmpchannel c = {mask, 0, 0};
    // The count of trailing zeros is undefined for 0, so an empty mask keeps zero bits and
    // bmp_value answers 0 for it. Mask 0x3E0 gives shift 5 and 5 bits.
    if (mask != 0) {
        c.shift = __builtin_ctz(mask);
        c.bits = __builtin_popcount(mask);
    }
    return c;
}

static unsigned char bmp_value(const struct bmpchannel &c, uint32_t pixel)
{
    if (c.mask == 0)
        return 0;
    uint32_t v = (pixel & c.mask) >> c.shift;
    if (c.bits >= 8)
        return static_cast<unsigned char>(v >> (c.bits - 8));
    // Scales to 0..255 with rounding: for 5 bits max is 31, so 16 gives (4080 + 15) / 31 = 132 and
    // 31 gives 255. Wider channels have already returned with their top 8 bits, which also keeps
    // the shift below 32.
    uint32_t max = (1u << c.bits) - 1;
    return static_cast<unsigned char>((v * 255 + max / 2) / max);
}

/* The whole file, or null when it cannot be read or is past any size a
   BMP within the pixel cap could have. */
static unsigned char *bmp_slurp(const char *name, size_t *len)
{
    FILE *f = fopen(name, "rb");
    if (f == nullptr)
        return nullptr;
    unsigned char *buf = nullptr;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0 && (size = ftell(f)) >= 0 && size <= 0x7FFFFFFF && fseek(f, 0, SEEK_SET) == 0) {
        // The extra byte keeps an empty file from asking for zero bytes, where malloc may answer
        // null.
        buf = static_cast<unsigned char *>(malloc(static_cast<size_t>(size) + 1));
        if (buf != nullptr && fread(buf, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
            free(buf);
            buf = nullptr;
        }
    }
    fclose(f);
    *len = static_cast<size_t>(size);
    return buf;
}

/* Run-length data from file offset `at`: runs, end of line, end of bitmap
   and delta; pixels outside the image are dropped.  Rows are counted from
   the bottom (the only order run-length files have). */
static void bmp_rle(const unsigned char *p, size_t len, size_t at, int bits, int width, int height,
                    int ncolours, unsigned char *out, bool bottomup)
{
    // 64 bits, because runs and deltas may carry the position far outside the image before put
    // tests it.
    int64_t x = 0, y = 0;
    auto put = [&](int v) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            int64_t row = bottomup ? y : height - 1 - y;
            out[row * width + x] = static_cast<unsigned char>(v < ncolours ? v : 0);
        }
        // The column advances even for a dropped pixel, so what follows keeps its place.
        x++;
    };
    while (at + 2 <= len) {
        int n = p[at], c = p[at + 1];
        at += 2;
        // A 4-bit run alternates the two halves of c, high half first: n = 5 with c = 0x1A gives
        // 1, 10, 1, 10, 1.
        if (n > 0) {
            for (int i = 0; i < n; i++)
                put(bits == 8 ? c : (i & 1) ? (c & 0xF) : (c >> 4));
            continue;
        }
        if (c == 0) {
            x = 0;
            y++;
        } else if (c == 1) {
            return;
        } else if (c == 2) {
            if (at + 2 > len)
                return;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else {
            // Here c counts literal pixels, not bytes: 5 pixels of 4 bits take 3 bytes. The data
            // is padded to an even length, so the position then moves on by 4.
            size_t bytes = bits == 8 ? static_cast<size_t>(c) : (static_cast<size_t>(c) + 1) / 2;
            if (at + bytes > len)
                return;
            for (int i = 0; i < c; i++)
                put(bits == 8 ? p[at + i] : (i & 1) ? (p[at + i / 2] & 0xF) : (p[at + i / 2] >> 4));
            at += (bytes + 1) & ~size_t(1);
        }
        // No code moves y back down, so nothing later could land in the image.
        if (y >= height)
            return;
    }
}

// Fills imd only on success, when it takes over the palette and the pixels; format and
// is_bottom_up must be set beforehand. Failed means a file that is malformed or of an unsupported
// kind, RunError that memory ran out.
static int bmp_decode(const unsigned char *p, size_t len, struct imgdata *imd)
{
    // 26 bytes are the 14-byte file header and the smallest, 12-byte, info header.
    if (len < 26 || p[0] != 'B' || p[1] != 'M')
        return Failed;
    int64_t offset = static_cast<int32_t>(get32(p + 10));
    uint32_t hsize = get32(p + 14);
    int64_t width, height;
    int bits, compression = 0, entrysize;
    uint32_t clrused = 0;
    if (hsize == 12) {
        width = get16(p + 18);
        height = static_cast<int16_t>(get16(p + 20));
        bits = get16(p + 24);
        entrysize = 3;
    } else if (hsize >= 40 && len >= 54) {
        width = static_cast<int32_t>(get32(p + 18));
        height = static_cast<int32_t>(get32(p + 22));
        bits = get16(p + 28);
        compression = static_cast<int>(get32(p + 30));
        clrused = get32(p + 46);
        entrysize = 4;
    } else {
        return Failed;
    }
    bool ok = (compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
              (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
              ((compression == 3 || compression == 6) && (bits == 16 || bits == 32));
    if (!ok) {
        fprintf(stderr, "warning, can't read this kind of bmp file\n");
        return Failed;
    }
    bool rle = compression == 1 || compression == 2;
    if (rle && height < 0)
        return Failed;
    // INT32_MIN is refused because its negation would not fit the 32-bit height stored at the end.
    if (width < 1 || height == 0 || height == INT32_MIN)
        return Failed;
    bool topdown = height < 0;
    if (topdown)
        height = -height;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12.
    int64_t rowsize = (width * bits + 31) / 32 * 4;
    if (rowsize < 4 || rowsize > 0x7FFFFFFE)
        return Failed;
    bool palette = bits <= 8;
    if (!image_size_ok(width, height, palette ? 1 : 3))
        return Failed;
    if (offset < 0 || static_cast<uint64_t>(offset) > len)
        return Failed;
    // Run-length rows have no fixed size, so bmp_rle checks the length as it goes.
    if (!rle && static_cast<uint64_t>(offset) + static_cast<uint64_t>(height * rowsize) > len)
        return Failed;

    struct bmpchannel ch[3];
    if (bits == 16 || bits == 32) {
        // The default masks are 5 bits a channel for 16-bit pixels and 8 for 32-bit ones.
        // Bit-field files replace them with three masks at offset 54, which need 66 bytes.
        uint32_t m[3] = {0x7C00, 0x3E0, 0x1F};
        if (bits == 32) {
            m[0] = 0xFF0000;
            m[1] = 0xFF00;
            m[2] = 0xFF;
        }
        if (compression == 3 || compression == 6) {
            if (len < 66)
                return Failed;
            for (int i = 0; i < 3; i++)
                m[i] = get32(p + 54 + 4 * i);
        }
        for (int i = 0; i < 3; i++)
            ch[i] = bmp_channel(m[i]);
    }

    int ncolours = 0;
    struct palentry *pal = nullptr;
    if (palette) {
        ncolours = 1 << bits;
        // A count of zero or one too large means the full palette, so ncolours never passes 256,
        // the room in table.
        if (clrused >= 1 && clrused < static_cast<uint32_t>(ncolours))
            ncolours = static_cast<int>(clrused);
        uint64_t at = 14 + uint64_t(hsize);
        if (at + uint64_t(ncolours) * entrysize > len)
            return Failed;
        unsigned char table[4 * 256];
        // Widens the 3-byte entries of the old header to the 4-byte layout bmp_paltbl expects.
        for (int i = 0; i < ncolours; i++) {
            memcpy(table + 4 * i, p + at + uint64_t(i) * entrysize, 3);
            table[4 * i + 3] = 0;
        }
        pal = bmp_paltbl(ncolours, table);
        if (pal == nullptr)
            return RunError;
    }

    size_t outbpp = palette ? 1 : 3;
    // Zeroed, so pixels that run-length data skips become colour 0.
    unsigned char *out = static_cast<unsigned char *>(calloc(static_cast<size_t>(width * height) * outbpp, 1));
    if (out == nullptr) {
        free(pal);
        return RunError;
    }
    if (rle) {
        bmp_rle(p, len, static_cast<size_t>(offset), bits, static_cast<int>(width), static_cast<int>(height),
                ncolours, out, imd->is_bottom_up != 0);
    } else {
        int r = imd->format == Img_BGR ? 2 : 0, b = 2 - r;
        for (int64_t fr = 0; fr < height; fr++) {
            const unsigned char *src = p + offset + fr * rowsize;
            // fr counts rows in the file, y from the top of the image, row in the output. With
            // height 3 in a bottom-up file, fr 0 is y 2, stored as row 0 for a bottom-up caller
            // and as row 2 otherwise.
            int64_t y = topdown ? fr : height - 1 - fr;
            int64_t row = imd->is_bottom_up ? height - 1 - y : y;
            unsigned char *dst = out + row * width * static_cast<int64_t>(outbpp);
            for (int64_t x = 0; x < width; x++) {
                if (palette) {
                    int64_t bit = x * bits;
                    int v = src[bit / 8];
                    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is bit 2 of
                    // byte 1, so the shift is 8 - 1 - 2 = 5.
                    if (bits < 8)
                        v = (v >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                    // An index past the palette becomes 0, so stored indexes stay below ncolours.
                    dst[x] = static_cast<unsigned char>(v < ncolours ? v : 0);
                } else if (bits == 24) {
                    dst[3 * x + r] = src[3 * x + 2];
                    dst[3 * x + 1] = src[3 * x + 1];
                    dst[3 * x + b] = src[3 * x];
                } else {
                    uint32_t px = bits == 16 ? get16(src + 2 * x) : get32(src + 4 * x);
                    dst[3 * x + r] = bmp_value(ch[0], px);
                    dst[3 * x + 1] = bmp_value(ch[1], px);
                    dst[3 * x + b] = bmp_value(ch[2], px);
                }
            }
        }
    }
    imd->width = static_cast<int32_t>(width);
    imd->height = static_cast<int32_t>(height);
    imd->paltbl = pal;
    imd->data = out;
    return Succeeded;
}

// The file buffer is freed whatever the outcome, as bmp_decode copies all that it keeps.
int readBMP(const char *name, struct imgdata *imd)
{
    size_t len;
    unsigned char *p = bmp_slurp(name, &len);
    if (p == nullptr)
        return Failed;
    int rc = bmp_decode(p, len, imd);
    free(p);
    return rc;
}

static void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Takes rows top first, 3 bytes a pixel in red, green, blue order and without padding; rgb stays
// the caller's.
int bmp_write_rgb(const char *name, const unsigned char *rgb, int width, int height)
{
    if (width <= 0 || height <= 0)
        return Failed;
    int64_t rowsize = (int64_t(width) * 3 + 3) / 4 * 4;
    // Keeps the file size within the header's 32-bit fields.
    if (rowsize * height + 54 > 0x7FFFFFFF)
        return Failed;
    // One row buffer serves every row. Its padding is zeroed here and never written again: width 5
    // uses 15 of 16 bytes.
    unsigned char *row = static_cast<unsigned char *>(calloc(static_cast<size_t>(rowsize), 1));
    if (row == nullptr)
        return RunError;
    mutex_lock(MtxImageFiles);
    int rc = Failed;
    FILE *f = fopen(name, "wb");
    if (f != nullptr) {
        unsigned char h[54] = {'B', 'M'};
        uint32_t image = static_cast<uint32_t>(rowsize * height);
        put32(h + 2, image + 54);
        put32(h + 10, 54);
        put32(h + 14, 40);
        put32(h + 18, static_cast<uint32_t>(width));
        put32(h + 22, static_cast<uint32_t>(height));
        h[26] = 1;
        h[28] = 24;
        put32(h + 34, image);
        put32(h + 38, 3938);
        put32(h + 42, 3938);
        fwrite(h, 1, 54, f);
        // The positive height in the header declares rows stored bottom first, hence the downward
        // loop.
        for (int y = height - 1; y >= 0; y--) {
            const unsigned char *src = rgb + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; x++) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
            fwrite(row, 1, static_cast<size_t>(rowsize), f);
        }
        // Must be read before fclose, which ends the stream and may itself fail while flushing the
        // last bytes.
        bool bad = ferror(f) != 0;
        rc = fclose(f) != 0 || bad ? Failed : Succeeded;
    }
    mutex_unlock(MtxImageFiles);
    free(row);
    return rc;
}

int writeBMP(struct wbinding *w, const char *name, int x, int y, int width, int height)
{
    // NotHandled tells the caller that the name is not for this writer; it comes before the canvas
    // is read.
    if (strstr(name, ".BMP") == nullptr && strstr(name, ".bmp") == nullptr)
        return NotHandled;
    unsigned char *rgb = canvas_rgb(w, x, y, width, height);
    if (rgb == nullptr)
        return RunError;
    int rc = bmp_write_rgb(name, rgb, width, height);
    free(rgb);
    return rc;
}
