/*
 * The GIF codec: LZW decoding of the first image of a file into a palette
 * image, and encoding of RGB pixels reduced to at most 256 colours.  The
 * state lives in file statics with fixed 4096-entry tables, so nothing the
 * file says sizes a table and the whole codec runs under the image-file
 * mutex (the BMP writer shares it).
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/threads.h"
#include "runtime/graphics/imgfile.h"

constexpr int GifTable = 4096;

/* ------------------------------------------------------------- decoder */

static FILE *gf_f;
static struct palentry *gf_paltbl;
static unsigned char *gf_string;              /* the pixels, width x height */
static short gf_prefix[GifTable];             /* -1: a root */
static unsigned char gf_suffix[GifTable];
static unsigned char gf_first[GifTable];      /* first pixel of each string */
static unsigned char gf_stack[GifTable];      /* a string, last pixel first */
static int gf_clear, gf_eoi, gf_free, gf_nbits, gf_mask;
static unsigned long gf_bits;
static int gf_nbitsbuf;
static int gf_blockleft;                      /* bytes left in the sub-block */
static bool gf_dataend;                       /* the data sub-blocks ended */
static int gf_width, gf_height;
static int gf_row, gf_col, gf_step, gf_pass;
static bool gf_interlace;
static unsigned char *gf_rowp;

/* A colour table of n entries; false at the end of the file.  Entries the
   graphic control extension marked transparent stay without colour. */
static bool gfmap(FILE *f, int n)
{
    for (int i = 0; i < n; i++) {
        unsigned char c[3];
        if (fread(c, 1, 3, f) != 3)
            return false;
        struct palentry *p = &gf_paltbl[i];
        p->red = c[0] * 257;
        p->green = c[1] * 257;
        p->blue = c[2] * 257;
        if (!p->transparent)
            p->valid = 1;
    }
    return true;
}

/* The next code, least significant bit first across the sub-blocks; -1
   once the data end (a zero-length block or the end of the file), which
   the decoder takes as the end code. */
static int gfrcode(FILE *f)
{
    while (gf_nbitsbuf < gf_nbits) {
        if (gf_dataend)
            return -1;
        if (gf_blockleft == 0) {
            int n = getc(f);
            if (n == EOF || n == 0) {
                gf_dataend = true;
                return -1;
            }
            gf_blockleft = n;
        }
        int c = getc(f);
        if (c == EOF) {
            gf_dataend = true;
            return -1;
        }
        gf_blockleft--;
        gf_bits |= static_cast<unsigned long>(c) << gf_nbitsbuf;
        gf_nbitsbuf += 8;
    }
    int code = static_cast<int>(gf_bits & static_cast<unsigned long>(gf_mask));
    gf_bits >>= gf_nbits;
    gf_nbitsbuf -= gf_nbits;
    return code;
}

/* Rows of an interlaced image come in four passes: every 8th from 0, every
   8th from 4, every 4th from 2, every 2nd from 1. */
static const int gf_passstart[4] = {0, 4, 2, 1}, gf_passstep[4] = {8, 8, 4, 2};

static void gfnextrow()
{
    gf_col = 0;
    gf_row += gf_step;
    while (gf_interlace && gf_row >= gf_height && gf_pass < 3) {
        gf_pass++;
        gf_row = gf_passstart[gf_pass];
        gf_step = gf_passstep[gf_pass];
    }
    gf_rowp = gf_row < gf_height ? gf_string + static_cast<size_t>(gf_row) * gf_width : nullptr;
}

/* Pixels beyond the last row are dropped. */
static inline void gfput(int index)
{
    if (gf_rowp == nullptr)
        return;
    gf_rowp[gf_col] = static_cast<unsigned char>(index);
    gf_paltbl[index].used = 1;
    if (++gf_col == gf_width)
        gfnextrow();
}

static void gfgen(int code)
{
    int n = 0;
    /* Every entry's prefix is an older code, so the chain ends at a root
       within GifTable steps. */
    while (code >= 0 && n < GifTable) {
        gf_stack[n++] = gf_suffix[code];
        code = gf_prefix[code];
    }
    while (n > 0)
        gfput(gf_stack[--n]);
}

static void gfinsert(int prefix, int suffix)
{
    if (gf_free >= GifTable)
        return;
    gf_prefix[gf_free] = static_cast<short>(prefix);
    gf_suffix[gf_free] = static_cast<unsigned char>(suffix);
    gf_first[gf_free] = gf_first[prefix];
    gf_free++;
    if (gf_free > gf_mask && gf_nbits < 12) {
        gf_nbits++;
        gf_mask = (1 << gf_nbits) - 1;
    }
}

/* Decodes the image data; Failed on a code no table entry can give. */
static int gfdecode(FILE *f, int size)
{
    gf_clear = 1 << size;
    gf_eoi = gf_clear + 1;
    for (int i = 0; i < GifTable; i++) {
        gf_prefix[i] = -1;
        gf_suffix[i] = static_cast<unsigned char>(i < gf_clear ? i : 0);
        gf_first[i] = gf_suffix[i];
    }
    auto reset = [size]() {
        gf_free = gf_clear + 2;
        gf_nbits = size + 1;
        gf_mask = (1 << gf_nbits) - 1;
    };
    reset();
    int prev = -1;
    for (;;) {
        int code = gfrcode(f);
        if (code < 0 || code == gf_eoi)
            return Succeeded;
        if (code == gf_clear) {
            reset();
            do
                code = gfrcode(f);
            while (code == gf_clear);
            if (code < 0 || code == gf_eoi)
                return Succeeded;
            if (code > gf_clear)
                return Failed;
            gfput(code);
            prev = code;
            continue;
        }
        if (prev < 0) {
            /* Data that do not open with a clear code start at a root. */
            if (code > gf_clear)
                return Failed;
            gfput(code);
            prev = code;
            continue;
        }
        if (code < gf_free) {
            gfgen(code);
            gfinsert(prev, gf_first[code]);
        } else if (code == gf_free && gf_free < GifTable) {
            int first = gf_first[prev];
            gfgen(prev);
            gfput(first);
            gfinsert(prev, first);
        } else {
            return Failed;
        }
        prev = code;
    }
}

/* Skips the data sub-blocks of an extension up to the empty one. */
static bool gfskipblocks(FILE *f)
{
    for (;;) {
        int n = getc(f);
        if (n == EOF)
            return false;
        if (n == 0)
            return true;
        if (fseek(f, n, SEEK_CUR) != 0)
            return false;
    }
}

static int gfread(const char *name, struct imgdata *imd)
{
    gf_f = fopen(name, "rb");
    if (gf_f == nullptr)
        return Failed;
    FILE *f = gf_f;
    unsigned char hdr[13];
    if (fread(hdr, 1, 13, f) != 13 || memcmp(hdr, "GIF", 3) != 0 || hdr[3] < '0' || hdr[3] > '9' ||
        hdr[4] < '0' || hdr[4] > '9')
        return Failed;
    if ((hdr[10] & 0x80) && !gfmap(f, 1 << ((hdr[10] & 7) + 1)))
        return Failed;
    for (;;) {
        int c = getc(f);
        if (c == EOF)
            return Failed;
        if (c == '!') {
            int label = getc(f);
            if (label == EOF)
                return Failed;
            if (label == 0xF9) {
                unsigned char g[5];
                if (fread(g, 1, 1, f) != 1)
                    return Failed;
                if (g[0] == 0)
                    continue;
                if (g[0] >= 4) {
                    if (fread(g + 1, 1, 4, f) != 4)
                        return Failed;
                    if (g[1] & 1) {
                        gf_paltbl[g[4]].transparent = 1;
                        gf_paltbl[g[4]].valid = 0;
                    }
                    if (fseek(f, g[0] - 4, SEEK_CUR) != 0)
                        return Failed;
                } else if (fseek(f, g[0], SEEK_CUR) != 0) {
                    return Failed;
                }
            }
            if (!gfskipblocks(f))
                return Failed;
            continue;
        }
        if (c != ',')
            continue;
        unsigned char d[9];
        if (fread(d, 1, 9, f) != 9)
            return Failed;
        gf_width = d[4] | d[5] << 8;
        gf_height = d[6] | d[7] << 8;
        if (gf_width == 0 || gf_height == 0)
            return Failed;
        if ((d[8] & 0x80) && !gfmap(f, 1 << ((d[8] & 7) + 1)))
            return Failed;
        gf_interlace = (d[8] & 0x40) != 0;
        if (!image_size_ok(gf_width, gf_height, 1))
            return Failed;
        gf_string = static_cast<unsigned char *>(calloc(static_cast<size_t>(gf_width) * gf_height, 1));
        if (gf_string == nullptr)
            return RunError;
        int size = getc(f);
        if (size < 1 || size > 8)
            return Failed;
        gf_row = gf_col = gf_pass = 0;
        gf_step = gf_interlace ? 8 : 1;
        gf_rowp = gf_string;
        gf_bits = 0;
        gf_nbitsbuf = gf_blockleft = 0;
        gf_dataend = false;
        int rc = gfdecode(f, size);
        if (rc != Succeeded)
            return rc;
        /* Rows the data did not reach keep pixel 0. */
        if (gf_rowp != nullptr)
            gf_paltbl[0].used = 1;
        imd->width = gf_width;
        imd->height = gf_height;
        return Succeeded;
    }
}

int readGIF(const char *name, struct imgdata *imd)
{
    mutex_lock(MtxImageFiles);
    gf_string = nullptr;
    gf_paltbl = static_cast<struct palentry *>(calloc(256, sizeof(struct palentry)));
    int rc = gf_paltbl == nullptr ? RunError : gfread(name, imd);
    if (gf_f != nullptr)
        fclose(gf_f);
    gf_f = nullptr;
    if (rc == Succeeded) {
        imd->paltbl = gf_paltbl;
        imd->data = gf_string;
    } else {
        free(gf_paltbl);
        free(gf_string);
    }
    gf_paltbl = nullptr;
    gf_string = nullptr;
    mutex_unlock(MtxImageFiles);
    return rc;
}

/* ------------------------------------------------------------- encoder */

static FILE *ge_f;
static unsigned char ge_block[256];           /* length byte and 255 bytes */
static int ge_blockn;
static unsigned long ge_bits;
static int ge_nbitsbuf;
static int ge_clear, ge_eoi, ge_free, ge_nbits, ge_size;
/* The trie of the strings given codes: node c is the string of code c;
   the roots are the single pixels. */
static short ge_child[GifTable], ge_sibling[GifTable];
static unsigned char ge_pixel[GifTable];

static void gfflushblock()
{
    if (ge_blockn == 0)
        return;
    ge_block[0] = static_cast<unsigned char>(ge_blockn);
    fwrite(ge_block, 1, ge_blockn + 1, ge_f);
    ge_blockn = 0;
}

static void gfout(int code)
{
    ge_bits |= static_cast<unsigned long>(code) << ge_nbitsbuf;
    ge_nbitsbuf += ge_nbits;
    while (ge_nbitsbuf >= 8) {
        ge_block[++ge_blockn] = static_cast<unsigned char>(ge_bits & 0xFF);
        ge_bits >>= 8;
        ge_nbitsbuf -= 8;
        if (ge_blockn == 255)
            gfflushblock();
    }
}

/* Empties the trie in place: only the roots' child links need clearing,
   as every other node is rewritten when its code is assigned. */
static void gfmktree()
{
    for (int i = 0; i < ge_clear; i++)
        ge_child[i] = -1;
    ge_free = ge_clear + 2;
    ge_nbits = ge_size + 1;
}

static void gfcompress(const unsigned char *index, size_t n)
{
    ge_clear = 1 << ge_size;
    ge_eoi = ge_clear + 1;
    ge_bits = 0;
    ge_nbitsbuf = ge_blockn = 0;
    gfmktree();
    gfout(ge_clear);
    if (n == 0) {
        gfout(ge_eoi);
        return;
    }
    int cur = index[0];
    for (size_t i = 1; i < n; i++) {
        unsigned char p = index[i];
        int c = ge_child[cur];
        while (c >= 0 && ge_pixel[c] != p)
            c = ge_sibling[c];
        if (c >= 0) {
            cur = c;
            continue;
        }
        gfout(cur);
        int code = ge_free++;
        ge_pixel[code] = p;
        ge_child[code] = -1;
        ge_sibling[code] = ge_child[cur];
        ge_child[cur] = static_cast<short>(code);
        if (ge_free > (1 << ge_nbits))
            ge_nbits++;
        /* Code 4096 is never given: the table starts afresh, the clear
           code going out at the full 12 bits. */
        if (ge_free == GifTable) {
            gfout(ge_clear);
            gfmktree();
        }
        cur = p;
    }
    gfout(cur);
    gfout(ge_eoi);
    if (ge_nbitsbuf > 0)
        ge_block[++ge_blockn] = static_cast<unsigned char>(ge_bits & 0xFF);
    gfflushblock();
}

static void put16(unsigned char *p, int v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

/* Maps the pixels to at most 256 palette indexes: the exact colours when
   there are few enough, else the 6 x 7 x 6 cube; then drops the entries no
   pixel uses.  Answers the number of entries, or -1 without memory. */
static int gfpalette(const unsigned char *rgb, size_t n, unsigned char *index, uint32_t *colours)
{
    /* One bit per 24-bit colour finds the distinct colours in one pass. */
    uint64_t *seen = static_cast<uint64_t *>(calloc((1u << 24) / 64, sizeof(uint64_t)));
    if (seen == nullptr)
        return -1;
    int distinct = 0;
    for (size_t i = 0; i < n && distinct <= 256; i++) {
        uint32_t c = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        uint64_t bit = uint64_t(1) << (c & 63);
        if (!(seen[c >> 6] & bit)) {
            seen[c >> 6] |= bit;
            distinct++;
        }
    }
    int k = 0;
    if (distinct <= 256) {
        for (uint32_t w = 0; w < (1u << 24) / 64; w++)
            for (uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
                colours[k++] = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
        uint32_t last = 0xFFFFFFFF;
        unsigned char lastindex = 0;
        for (size_t i = 0; i < n; i++) {
            uint32_t c = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            if (c != last) {
                last = c;
                lastindex = static_cast<unsigned char>(std::lower_bound(colours, colours + k, c) - colours);
            }
            index[i] = lastindex;
        }
        free(seen);
        return k;
    }
    free(seen);
    bool used[252] = {};
    for (size_t i = 0; i < n; i++) {
        int r = (rgb[3 * i] * 5 + 127) / 255, g = (rgb[3 * i + 1] * 6 + 127) / 255,
            b = (rgb[3 * i + 2] * 5 + 127) / 255;
        index[i] = static_cast<unsigned char>((r * 7 + g) * 6 + b);
        used[index[i]] = true;
    }
    unsigned char renumber[252];
    for (int e = 0; e < 252; e++) {
        if (!used[e])
            continue;
        int r = e / 42, g = e / 6 % 7, b = e % 6;
        /* The table keeps the high bytes of the 16-bit components. */
        colours[k] = uint32_t(r * 13107 >> 8) << 16 | uint32_t(g * 85 / 2 * 257 >> 8) << 8 |
                     uint32_t(b * 13107 >> 8);
        renumber[e] = static_cast<unsigned char>(k++);
    }
    for (size_t i = 0; i < n; i++)
        index[i] = renumber[index[i]];
    return k;
}

static int gfwrite(const char *name, const unsigned char *rgb, int width, int height, unsigned char *index)
{
    uint32_t colours[256] = {};
    size_t n = static_cast<size_t>(width) * height;
    int k = gfpalette(rgb, n, index, colours);
    if (k < 0)
        return RunError;
    int h = 1, packed = 0x80;
    ge_size = 2;
    if (k > 2) {
        h = 2;
        while ((1 << h) < k)
            h++;
        packed = 0x80 | (h - 1) << 4 | (h - 1);
        ge_size = h;
    }
    ge_f = fopen(name, "wb");
    if (ge_f == nullptr)
        return Failed;
    unsigned char hdr[13] = {'G', 'I', 'F', '8', '7', 'a'};
    put16(hdr + 6, width);
    put16(hdr + 8, height);
    hdr[10] = static_cast<unsigned char>(packed);
    fwrite(hdr, 1, 13, ge_f);
    for (int i = 0; i < (1 << h); i++) {
        unsigned char c[3] = {static_cast<unsigned char>(colours[i] >> 16),
                              static_cast<unsigned char>(colours[i] >> 8), static_cast<unsigned char>(colours[i])};
        fwrite(c, 1, 3, ge_f);
    }
    unsigned char desc[11] = {','};
    put16(desc + 5, width);
    put16(desc + 7, height);
    desc[10] = static_cast<unsigned char>(ge_size);
    fwrite(desc, 1, 11, ge_f);
    gfcompress(index, n);
    putc(0, ge_f);
    putc(';', ge_f);
    bool bad = ferror(ge_f) != 0;
    if (fclose(ge_f) != 0)
        bad = true;
    ge_f = nullptr;
    return bad ? Failed : Succeeded;
}

int gif_write_rgb(const char *name, const unsigned char *rgb, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return Failed;
    unsigned char *index = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height));
    if (index == nullptr)
        return RunError;
    mutex_lock(MtxImageFiles);
    int rc = gfwrite(name, rgb, width, height, index);
    mutex_unlock(MtxImageFiles);
    free(index);
    return rc;
}

int writeGIF(struct wbinding *w, const char *name, int x, int y, int width, int height)
{
    unsigned char *rgb = canvas_rgb(w, x, y, width, height);
    if (rgb == nullptr)
        return RunError;
    int rc = gif_write_rgb(name, rgb, width, height);
    free(rgb);
    return rc;
}
