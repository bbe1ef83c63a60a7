/*
 * The image codecs on their own: exact bytes of what the writers produce,
 * what the readers make of small crafted files, and the refusal of headers
 * that claim more than any image may hold.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <zlib.h>

#include "runtime/builtin.h"
#include "runtime/graphics/imgfile.h"

namespace {

using bytes = std::vector<unsigned char>;

// Runs the GIF, BMP, PNG and JPEG readers and writers on real files in a temporary directory that
// lives for one test. put() stores crafted bytes and returns the path to give a reader; get()
// fetches what a writer produced. The helpers lzw(), gif(), bmp() and with_exif() build the
// crafted bytes, and struct image holds a reader's result and frees it at the end of its scope. A
// reader is told the wanted channel order through d.format, so that is set before the call.
struct ImageFiles : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vqimgXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }
    std::string path(const char *name) const { return dir + "/" + name; }
    // An existing file of the same name is overwritten, which lets the loops below reuse one name
    // for all their cases.
    std::string put(const char *name, const bytes &b) const
    {
        std::string p = path(name);
        FILE *f = fopen(p.c_str(), "wb");
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        return p;
    }
    static bytes get(const std::string &p)
    {
        bytes b;
        FILE *f = fopen(p.c_str(), "rb");
        // c is an int so that EOF stays distinct from the byte 0xFF. A file that can't be opened
        // gives an empty vector, which then fails the comparison in the caller.
        for (int c; f != nullptr && (c = getc(f)) != EOF;)
            b.push_back(static_cast<unsigned char>(c));
        if (f != nullptr)
            fclose(f);
        return b;
    }
};

// Owns the buffers a reader leaves in d. Pass it by pointer or reference: a copy would hold the
// same pointers, and both destructors would free them.
struct image {
    imgdata d{};
    image(int format = Img_RGB) { d.format = format; }
    ~image() { free_imgdata(&d); }
    // For palette images, with one index byte per pixel. Neither this nor rgb() checks its
    // coordinates.
    int pixel(int x, int y) const { return d.data[y * d.width + x]; }
    // For images of three bytes per pixel. The first stored byte becomes the high one, so after a
    // read with Img_BGR the result is blue, green, red.
    uint32_t rgb(int x, int y) const
    {
        const unsigned char *p = d.data + 3 * (y * d.width + x);
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

/* GIF data sub-blocks of LZW codes packed least significant bit first,
   each code with its own width. */
bytes lzw(const std::vector<std::pair<int, int>> &codes)
{
    bytes data;
    uint32_t acc = 0;
    int n = 0;
    for (auto [code, width] : codes) {
        // Each code goes above the n bits still pending. Codes 4, 1, 6, 5 of 3 bits show it: the
        // first three make 0x18C, of which 0x8C is written and one bit stays; 5 then goes in at
        // bit 1, giving a last byte of 0x0B.
        acc |= uint32_t(code) << n;
        n += width;
        while (n >= 8) {
            data.push_back(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    }
    if (n > 0)
        data.push_back(acc & 0xFF);
    bytes out;
    // Each sub-block is a length byte and at most 255 data bytes. The zero-length block that ends
    // the sequence is left to gif(), so that a test can leave it out.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t k = std::min<size_t>(255, data.size() - i);
        out.push_back(static_cast<unsigned char>(k));
        out.insert(out.end(), data.begin() + i, data.begin() + i + k);
    }
    return out;
}

/* A GIF of a 4-colour global table and one image; extra goes between the
   table and the image descriptor (extensions). */
bytes gif(int w, int h, int flags, const bytes &data, const bytes &extra = {}, bool terminate = true)
{
    // The low three bits of 0x81 are 1, which means a table of 2^(1+1) = 4 colours. The logical
    // screen stays 1 x 1 whatever the size of the image.
    bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    bytes table = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), extra.begin(), extra.end());
    // Width and height are stored low byte first. The final 2 isn't part of the descriptor: it is
    // the LZW minimum code size that precedes the data, at offset 13 + 12 + 10 = 35 when there is
    // no extra.
    bytes desc = {',', 0, 0, 0, 0, static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                  static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(flags), 2};
    b.insert(b.end(), desc.begin(), desc.end());
    b.insert(b.end(), data.begin(), data.end());
    if (terminate) {
        b.push_back(0);
        b.push_back(';');
    }
    return b;
}

TEST_F(ImageFiles, GifOfOneColourIsTheSmallestFile)
{
    std::vector<unsigned char> white(4 * 3, 0xFF);
    std::string p = path("t.gif");
    ASSERT_EQ(gif_write_rgb(p.c_str(), white.data(), 2, 2), Succeeded);
    /* Clear, 0, the new code 6 for "00", 0, end: five 3-bit codes. */
    bytes want = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
                  ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x84, 0x51, 0, ';'};
    // The codes 4, 0, 6, 0, 5 pack into 4 + (6 << 6) + (5 << 12) = 0x5184, hence the data bytes
    // 0x84, 0x51. Any change in how the writer chooses codes shows up here.
    EXPECT_EQ(get(p), want);
    image im;
    ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
    ASSERT_EQ(im.d.width, 2);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(im.d.data[i], 0);
    // Palette channels have 16 bits, so a full 255 in the file becomes 65535.
    EXPECT_EQ(im.d.paltbl[0].red, 65535);
    EXPECT_TRUE(im.d.paltbl[0].valid && im.d.paltbl[0].used);
}

/* Writing and reading back gives the colours written: exactly up to 256
   colours, through the 6 x 7 x 6 cube beyond. */
TEST_F(ImageFiles, GifRoundTrips)
{
    struct { const char *what; int w, h, colours; } cases[] = {
        {"three colours", 7, 5, 3},
        {"256 colours", 64, 64, 256},
        {"300 colours", 30, 10, 300},
        {"a long run past 4096 codes", 3000, 3000, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> rgb(size_t(c.w) * c.h * 3);
        for (int i = 0; i < c.w * c.h; i++) {
            int k = i % c.colours;
            unsigned char *px = &rgb[3 * i];
            if (c.colours > 256) {
                /* Every cube cell once, then 48 of them again one step
                   lighter: 300 colours in all 252 cells. */
                int e = k % 252, more = k >= 252;
                px[0] = static_cast<unsigned char>(e / 42 * 51 + more);
                px[1] = static_cast<unsigned char>(e / 6 % 7 * 42 + more);
                px[2] = static_cast<unsigned char>(e % 6 * 51 + more);
            } else {
                // Blue is k itself, so the colours of one case are all different, up to the full
                // 256.
                px[0] = static_cast<unsigned char>(k * 37);
                px[1] = static_cast<unsigned char>(k / 7 * 11);
                px[2] = static_cast<unsigned char>(k);
            }
        }
        std::string p = path("r.gif");
        ASSERT_EQ(gif_write_rgb(p.c_str(), rgb.data(), c.w, c.h), Succeeded);
        bytes file = get(p);
        image im;
        ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
        ASSERT_EQ(im.d.width, c.w);
        ASSERT_EQ(im.d.height, c.h);
        for (int i = 0; i < c.w * c.h; i++) {
            const palentry &e = im.d.paltbl[im.d.data[i]];
            int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            if (c.colours > 256) {
                // The expected value goes to the nearest cube level and back. A red of 52 gives
                // (260 + 127) / 255 = 1 and then 13107 >> 8 = 51; a green of 43 gives level 1 and
                // then 85 / 2 = 42.
                r = (r * 5 + 127) / 255 * 13107 >> 8;
                g = (g * 6 + 127) / 255 * 85 / 2;
                b = (b * 5 + 127) / 255 * 13107 >> 8;
            }
            ASSERT_EQ(e.red >> 8, r) << i;
            ASSERT_EQ(e.green >> 8, g) << i;
            ASSERT_EQ(e.blue >> 8, b) << i;
        }
        // Byte 10 holds the table flags: its low three bits are the power of two less one, so 7
        // stands for 256 entries and 0 for two.
        if (c.colours == 300) {
            /* All 252 cells are used: a table of 256. */
            EXPECT_EQ(file[10], 0xF7);
        }
        if (c.colours == 1) {
            /* 9 million pixels in strings of growing length 1, 2, 3, ...
               use up 4096 codes after about 8.4 million. */
            EXPECT_EQ(file[10], 0x80);
            // The header takes 13 bytes, the two-colour table 6 and the image descriptor 10, so
            // byte 29 is the minimum code size. It is 2 even for a single colour.
            EXPECT_EQ(file[29], 2);
        }
    }
}

/* Codes by hand: min code size 2, so clear 4, end 5, first entry 6. */
TEST_F(ImageFiles, GifDecoderEdges)
{
    {
        SCOPED_TRACE("interlaced 3 rows fill rows 0, 2, 1");
        image im;
        std::string p = put("i.gif", gif(1, 3, 0x40, lzw({{4, 3}, {0, 3}, {1, 3}, {2, 3}, {5, 4}})));
        // The codes 0, 1, 2 are the rows in file order. Row 4, which the second interlace pass
        // would start with, doesn't exist, so the third pass puts code 1 in row 2 and the last
        // puts code 2 in row 1. By the end code, entries 6 and 7 are taken and the next is 8, so
        // that code is 4 bits wide.
        ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
        EXPECT_EQ(im.pixel(0, 0), 0);
        EXPECT_EQ(im.pixel(0, 1), 2);
        EXPECT_EQ(im.pixel(0, 2), 1);
    }
    {
        SCOPED_TRACE("data stopping without an end code leave pixel 0");
        image im;
        bytes file = gif(2, 3, 0, lzw({{4, 3}, {3, 3}, {3, 3}}), {}, false);
        std::string p = put("s.gif", file);
        ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
        EXPECT_EQ(im.pixel(0, 0), 3);
        EXPECT_EQ(im.pixel(1, 0), 3);
        for (int i = 2; i < 6; i++)
            EXPECT_EQ(im.d.data[i], 0);
    }
    {
        SCOPED_TRACE("the code equal to the next free one repeats the last string");
        image im;
        std::string p = put("k.gif", gif(5, 1, 0, lzw({{4, 3}, {1, 3}, {6, 3}, {5, 3}})));
        // After code 1 the next free entry is 6. Code 6 arrives before it is defined and stands
        // for the last string plus its own first pixel, 1 1, which makes three pixels in all. The
        // image is 5 wide, and only those three are checked.
        ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(im.pixel(x, 0), 1);
    }
    {
        SCOPED_TRACE("a transparent index has no colour");
        image im;
        // A graphic control extension: 4 data bytes, of which the first sets the transparency flag
        // and the last names index 2, then the closing zero.
        bytes gce = {'!', 0xF9, 4, 1, 0, 0, 2, 0};
        std::string p = put("t.gif", gif(1, 1, 0, lzw({{4, 3}, {2, 3}, {5, 3}}), gce));
        ASSERT_EQ(readGIF(p.c_str(), &im.d), Succeeded);
        EXPECT_TRUE(im.d.paltbl[2].transparent);
        EXPECT_FALSE(im.d.paltbl[2].valid);
        EXPECT_TRUE(im.d.paltbl[1].valid);
    }
    // The first two rows break the LZW rules. Right after a clear only the plain colours 0 to 3 or
    // the end code can come, and once 1 has been read the next free entry is 6, so 7 refers to
    // nothing.
    struct { const char *what; bytes file; } bad[] = {
        {"first code above the clear code", gif(2, 1, 0, lzw({{4, 3}, {6, 3}, {5, 3}}))},
        {"a code past the next free one", gif(4, 1, 0, lzw({{4, 3}, {1, 3}, {7, 3}, {5, 3}}))},
        {"zero width", gif(0, 1, 0, lzw({{4, 3}, {5, 3}}))},
        {"65535 x 65535", gif(65535, 65535, 0, lzw({{4, 3}, {5, 3}}))},
        {"truncated header", bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}},
        {"no image before the end", bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 1, 3}},
        {"not a GIF", bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
    };
    for (auto &c : bad) {
        SCOPED_TRACE(c.what);
        image im;
        std::string p = put("b.gif", c.file);
        EXPECT_EQ(readGIF(p.c_str(), &im.d), Failed);
        // A failed read must leave no pixel buffer behind, even when the failure comes while
        // decoding the data.
        EXPECT_EQ(im.d.data, nullptr);
    }
    bytes badsize = gif(1, 1, 0, lzw({{4, 3}, {5, 3}}));
    // Offset 35 is the minimum code size, which gif() always writes as 2.
    badsize[35] = 9;
    image im;
    EXPECT_EQ(readGIF(put("z.gif", badsize).c_str(), &im.d), Failed);
}

TEST_F(ImageFiles, BmpWriterBytes)
{
    unsigned char rgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::string p = path("t.bmp");
    ASSERT_EQ(bmp_write_rgb(p.c_str(), rgb, 3, 1), Succeeded);
    // The row holds blue, green, red for each pixel, so red is 0, 0, 255. Its 9 bytes are padded
    // to a multiple of 4, giving 12, and the file size is 54 + 12 = 66.
    bytes want = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                  0, 0, 0, 0, 12, 0, 0, 0, 0x62, 0x0F, 0, 0, 0x62, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    EXPECT_EQ(get(p), want);
    image im(Img_BGR);
    ASSERT_EQ(readBMP(p.c_str(), &im.d), Succeeded);
    EXPECT_EQ(im.rgb(0, 0), 0x0000FFu);   /* blue, green, red in BGR order */
}

/* A BMP with a 40-byte header; pixel data right after the colour table. */
bytes bmp(int32_t w, int32_t h, int bits, int compression, const bytes &table, const bytes &pixels)
{
    // 54 is the 14-byte file header plus the 40-byte info header. Pixels are appended as given, so
    // the caller supplies row padding and the bottom-up order.
    bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    uint32_t off = 54 + uint32_t(table.size());
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, off + uint32_t(pixels.size()));
    put32(10, off);
    put32(14, 40);
    put32(18, uint32_t(w));
    // The cast keeps the two's complement bits, so a negative height, meaning rows from the top
    // down, reaches the file unchanged.
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = static_cast<unsigned char>(bits);
    put32(30, uint32_t(compression));
    // Colour table entries take 4 bytes each. With an empty table the count is 0, which a reader
    // takes as the default for the bit depth.
    put32(46, uint32_t(table.size() / 4));
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST_F(ImageFiles, BmpReaderForms)
{
    const bytes two = {0, 0, 0, 0, 255, 255, 255, 0};
    {
        SCOPED_TRACE("16 bits without masks are 5-5-5");
        image im;
        /* 0x7C00 red, 0x03E0 green; then 0x0010 half blue; bottom-up. */
        std::string p = put("a.bmp", bmp(2, 2, 16, 0, {}, {0x10, 0, 0, 0, 0, 0x7C, 0xE0, 0x03}));
        ASSERT_EQ(readBMP(p.c_str(), &im.d), Succeeded);
        // The first four bytes of pixel data are the bottom row, so 0x7C00 and 0x03E0 land in row
        // 0. In row 1, 0x0010 is 16 of 31 and scales to 132, or 0x84.
        EXPECT_EQ(im.rgb(0, 0), 0xFF0000u);
        EXPECT_EQ(im.rgb(1, 0), 0x00FF00u);
        EXPECT_EQ(im.rgb(0, 1), 0x000084u);
    }
    {
        SCOPED_TRACE("1 bit from the most significant bit, top-down");
        image im;
        // 0xA0 is 10100000 in binary, so the three pixels are 1, 0, 1. The other bits and the
        // three zero bytes pad the row to 4 bytes.
        std::string p = put("b.bmp", bmp(3, -1, 1, 0, two, {0xA0, 0, 0, 0}));
        ASSERT_EQ(readBMP(p.c_str(), &im.d), Succeeded);
        EXPECT_EQ(im.pixel(0, 0), 1);
        EXPECT_EQ(im.pixel(1, 0), 0);
        EXPECT_EQ(im.pixel(2, 0), 1);
        EXPECT_EQ(im.d.paltbl[1].red, 65535);
    }
    {
        SCOPED_TRACE("RLE8 runs, absolute runs, delta and values past the table");
        image im;
        /* Bottom row: a run of two 1s, the absolute pixels 0 1 9; end of
           line, a delta of one column, one 1, end of bitmap. */
        bytes rle = {2, 1, 0, 3, 0, 1, 9, 0, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1};
        // The absolute run of 3 is followed by a zero byte, since such runs are padded to an even
        // length. The delta 0, 2, 1, 0 moves one column right and no rows, so the pixel it skips
        // stays 0.
        std::string p = put("c.bmp", bmp(5, 2, 8, 1, two, rle));
        ASSERT_EQ(readBMP(p.c_str(), &im.d), Succeeded);
        EXPECT_EQ(im.pixel(0, 1), 1);
        EXPECT_EQ(im.pixel(1, 1), 1);
        EXPECT_EQ(im.pixel(2, 1), 0);
        EXPECT_EQ(im.pixel(3, 1), 1);
        EXPECT_EQ(im.pixel(4, 1), 0);   /* 9 is past the two colours */
        EXPECT_EQ(im.pixel(0, 0), 0);
        EXPECT_EQ(im.pixel(1, 0), 1);
    }
    // 65536 x 32768 is 2^31, one more than a signed 32-bit int holds, and INT32_MIN has no
    // positive counterpart. The 4 x 4 image needs 4 rows of 12 bytes, 48 in all, and has 20.
    struct { const char *what; bytes file; } bad[] = {
        {"RLE4 with a negative height", bmp(2, -2, 4, 2, two, {2, 0x11, 0, 1})},
        {"2^31 pixels", bmp(65536, 32768, 24, 0, {}, {})},
        {"65535 x 65535", bmp(65535, 65535, 8, 0, two, {})},
        {"the most negative height", bmp(1, INT32_MIN, 24, 0, {}, {0, 0, 0, 0})},
        {"pixels past the end of the file", bmp(4, 4, 24, 0, {}, bytes(20, 0))},
        {"24 bits with RLE", bmp(1, 1, 24, 1, {}, {0, 1})},
        {"a colour table past the end", bmp(1, 1, 8, 0, bytes(), {0, 0, 0, 0})},
    };
    for (auto &c : bad) {
        SCOPED_TRACE(c.what);
        image im;
        bytes f = c.file;
        // bmp() derives the colour count from the table it is given, so a false count has to be
        // patched in afterwards: 200 colours would take 800 bytes in a file of 58.
        if (std::string(c.what) == "a colour table past the end")
            f[46] = 200;
        std::string p = put("x.bmp", f);
        testing::internal::CaptureStderr();
        EXPECT_EQ(readBMP(p.c_str(), &im.d), Failed);
        std::string err = testing::internal::GetCapturedStderr();
        // Only the unsupported combination of depth and compression prints a warning; the other
        // refusals are silent.
        EXPECT_EQ(err, std::string(c.what) == "24 bits with RLE" ? "warning, can't read this kind of bmp file\n" : "");
    }
}

TEST_F(ImageFiles, PngAndJpegRoundTrip)
{
    std::vector<unsigned char> rgb(40 * 30 * 3);
    // Red grows by 6 with each column, up to 234, and green by 8 with each row of 120 bytes, up to
    // 232; blue is constant. Such smooth ramps keep the JPEG loss small enough for the bound
    // below.
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<unsigned char>(i % 3 == 0 ? (i / 3) % 40 * 6 : i % 3 == 1 ? (i / 120) * 8 : 128);
    std::string png = path("r.png"), jpg = path("r.jpg");
    ASSERT_EQ(png_write_rgb(png.c_str(), rgb.data(), 40, 30), Succeeded);
    ASSERT_EQ(jpeg_write_rgb(jpg.c_str(), rgb.data(), 40, 30), Succeeded);
    image p, j, pb(Img_BGR);
    ASSERT_EQ(pngread(png.c_str(), &p.d), Succeeded);
    EXPECT_EQ(std::vector<unsigned char>(p.d.data, p.d.data + rgb.size()), rgb);
    ASSERT_EQ(pngread(png.c_str(), &pb.d), Succeeded);
    // The first pixel has red 0 and blue 128, so the first byte tells the two channel orders
    // apart.
    EXPECT_EQ(pb.d.data[0], rgb[2]);
    ASSERT_EQ(jpegread(jpg.c_str(), &j.d), Succeeded);
    ASSERT_EQ(j.d.width, 40);
    // JPEG is lossy, so instead of equality the largest error of any channel is bounded.
    int worst = 0;
    for (size_t i = 0; i < rgb.size(); i++)
        worst = std::max(worst, std::abs(int(j.d.data[i]) - int(rgb[i])));
    EXPECT_LE(worst, 24);
    /* Neither reader takes the other's file. */
    image x, y;
    EXPECT_EQ(pngread(jpg.c_str(), &x.d), Failed);
    EXPECT_EQ(jpegread(png.c_str(), &y.d), Failed);
}

/* A JPEG with an EXIF segment of the given TIFF body spliced in after
   the start-of-image marker. */
bytes with_exif(const bytes &jpeg, const bytes &tiff)
{
    bytes seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the marker. A TIFF body of 24 bytes
    // gives 34 - 2 = 32.
    size_t len = seg.size() - 2;
    seg[2] = static_cast<unsigned char>(len >> 8);
    seg[3] = static_cast<unsigned char>(len);
    bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), seg.begin(), seg.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST_F(ImageFiles, JpegOrientation)
{
    /* 4 x 2: left half black, right half white. */
    std::vector<unsigned char> rgb(4 * 2 * 3, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 2; x < 4; x++)
            for (int k = 0; k < 3; k++)
                rgb[(y * 4 + x) * 3 + k] = 255;
    std::string p = path("o.jpg");
    ASSERT_EQ(jpeg_write_rgb(p.c_str(), rgb.data(), 4, 2), Succeeded);
    bytes plain = get(p);
    // A directory at offset 8 with one entry: tag 0x0112 (orientation), type 3 (16-bit), count 1,
    // value 6. The value starts at byte 18, which the loops below overwrite. be6 says the same
    // with the high byte first.
    bytes le6 = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0};
    bytes be6 = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0};
    image a, b;
    ASSERT_EQ(jpegread(put("le.jpg", with_exif(plain, le6)).c_str(), &a.d), Succeeded);
    ASSERT_EQ(jpegread(put("be.jpg", with_exif(plain, be6)).c_str(), &b.d), Succeeded);
    for (image *im : {&a, &b}) {
        ASSERT_EQ(im->d.width, 2);
        ASSERT_EQ(im->d.height, 4);
        /* A quarter turn clockwise puts the white right half at the bottom. */
        EXPECT_LT(im->d.data[0], 64);
        // Pixel 7 is the last of the 2 x 4 result, at the bottom right. The limits 64 and 192
        // leave room for JPEG loss.
        EXPECT_GT(im->d.data[3 * 7], 192);
    }
    /* Every orientation undone as the EXIF standard defines it, on 3 x 2
       blocks of 8 x 8 that no turn or mirror leaves as they were:
       black, white, white over black, black, white. */
    const int bw = 3, bh = 2, W = 8 * bw, H = 8 * bh;
    const bool black[bh][bw] = {{true, false, false}, {true, true, false}};
    std::vector<unsigned char> blocks(size_t(W) * H * 3, 255);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (black[y / 8][x / 8])
                for (int k = 0; k < 3; k++)
                    blocks[(size_t(y) * W + x) * 3 + k] = 0;
    std::string q = path("b.jpg");
    ASSERT_EQ(jpeg_write_rgb(q.c_str(), blocks.data(), W, H), Succeeded);
    bytes stored = get(q);
    for (int o = 1; o <= 8; o++) {
        SCOPED_TRACE(o);
        bytes t = le6;
        t[18] = static_cast<unsigned char>(o);
        image im;
        ASSERT_EQ(jpegread(put("o.jpg", with_exif(stored, t)).c_str(), &im.d), Succeeded);
        // Orientations 5 to 8 swap the axes, so the upright image is 2 blocks wide and 3 high.
        int dw = o >= 5 ? bh : bw, dh = o >= 5 ? bw : bh;
        ASSERT_EQ(im.d.width, 8 * dw);
        ASSERT_EQ(im.d.height, 8 * dh);
        for (int y = 0; y < dh; y++)
            for (int x = 0; x < dw; x++) {
                /* The stored block that shows at block (x, y). */
                int sx = 0, sy = 0;
                // For orientation 6, display block (0, 0) comes from stored (0, 1), the bottom
                // left one, which is black: a quarter turn clockwise.
                switch (o) {
                case 1: sx = x, sy = y; break;
                case 2: sx = bw - 1 - x, sy = y; break;
                case 3: sx = bw - 1 - x, sy = bh - 1 - y; break;
                case 4: sx = x, sy = bh - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = bh - 1 - x; break;
                case 7: sx = bw - 1 - y, sy = bh - 1 - x; break;
                case 8: sx = bw - 1 - y, sy = x; break;
                }
                // The sample is taken 4 pixels into the block both ways, away from the edges,
                // where compression blurs black into white.
                int v = im.d.data[(size_t(8 * y + 4) * im.d.width + 8 * x + 4) * 3];
                EXPECT_EQ(v < 128, black[sy][sx]) << "block " << x << "," << y << ": " << v;
            }
    }
    /* Offsets and counts that point outside the segment are ignored. */
    bytes farifd = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F};
    // The directory claims 65535 entries, but the segment ends right after the tag of the first.
    bytes manyentries = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x01};
    bytes badvalue = le6;
    badvalue[18] = 9;
    for (const bytes &t : {farifd, manyentries, badvalue}) {
        image im;
        ASSERT_EQ(jpegread(put("bad.jpg", with_exif(plain, t)).c_str(), &im.d), Succeeded);
        // Width 4 shows that no turn was applied, as the stored image is 4 x 2.
        EXPECT_EQ(im.d.width, 4);
    }
}

/* Real files whose headers are patched to claim 65535 x 65535 (PNG, with
   the chunk's CRC made right) and 65500 x 65500 (JPEG): the readers refuse
   them from the header, before any pixel buffer. */
TEST_F(ImageFiles, HugeHeadersFailAtOnce)
{
    unsigned char rgb[3] = {1, 2, 3};
    std::string png = path("h.png"), jpg = path("h.jpg");
    ASSERT_EQ(png_write_rgb(png.c_str(), rgb, 1, 1), Succeeded);
    ASSERT_EQ(jpeg_write_rgb(jpg.c_str(), rgb, 1, 1), Succeeded);
    bytes p = get(png), j = get(jpg);
    // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, high byte first, so
    // setting the low two bytes of each gives 65535.
    for (int i : {18, 19, 22, 23})
        p[i] = 0xFF;
    // The CRC covers the chunk type and its 13 data bytes, 17 from offset 12, and is stored high
    // byte first at 29. Without the new CRC the file could be refused for the checksum and not for
    // its size.
    uLong crc = crc32(0, p.data() + 12, 17);
    for (int i = 0; i < 4; i++)
        p[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    size_t sof = 2;
    // Looks for the baseline frame header, 0xFF 0xC0. Height and width follow at offsets 5 and 7
    // from the marker; the bound of 9 keeps those bytes inside the file.
    while (sof + 9 < j.size() && !(j[sof] == 0xFF && j[sof + 1] == 0xC0))
        sof++;
    ASSERT_LT(sof + 9, j.size());
    for (int i : {5, 7})
        j[sof + i] = 0xFF, j[sof + i + 1] = 0xDC;
    image a, b;
    EXPECT_EQ(pngread(put("h.png", p).c_str(), &a.d), Failed);
    EXPECT_EQ(jpegread(put("h.jpg", j).c_str(), &b.d), Failed);
}

TEST_F(ImageFiles, ChoiceByNameAndContent)
{
    // Case doesn't matter, but there must be a name before the dot and a three-letter extension:
    // ".gif", "agif" and "photo.jpeg" all give 0.
    struct { const char *name; int type; } names[] = {
        {"a.gif", 1}, {"a.Gif", 1}, {"a.JPG", 2}, {"b.png", 3}, {"x.bmP", 4},
        {"photo.jpeg", 0}, {"gif", 0}, {".gif", 0}, {"agif", 0},
    };
    for (auto &n : names)
        EXPECT_EQ(image_type(n.name), n.type) << n.name;
    unsigned char rgb[3 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::string png = path("picture.Gif"), jpeg = path("photo.jpeg");
    ASSERT_EQ(png_write_rgb(png.c_str(), rgb, 2, 2), Succeeded);
    ASSERT_EQ(jpeg_write_rgb(jpeg.c_str(), rgb, 2, 2), Succeeded);
    image a, b, c;
    // A PNG under a GIF name, then a JPEG whose name gives type 0: both still load, so the
    // extension alone doesn't decide.
    EXPECT_EQ(readImage(png.c_str(), &a.d), Succeeded);
    EXPECT_EQ(a.d.data[5], 6);
    EXPECT_EQ(readImage(jpeg.c_str(), &b.d), Succeeded);
    EXPECT_EQ(readImage(put("junk.gif", bytes(100, 'x')).c_str(), &c.d), Failed);
    EXPECT_EQ(readImage(path("absent.png").c_str(), &c.d), Failed);
}

TEST_F(ImageFiles, PaletteImagesBecomeRgb)
{
    image im;
    im.d.width = 2;
    im.d.height = 1;
    // The buffers come from calloc and malloc because free_imgdata and imgtorgb take them over as
    // if a reader had made them.
    im.d.paltbl = static_cast<palentry *>(calloc(256, sizeof(palentry)));
    im.d.data = static_cast<unsigned char *>(malloc(2));
    im.d.paltbl[0] = {65535, 0, 32768, 1, 1, 0};
    im.d.data[0] = 0;
    im.d.data[1] = 7;   /* no colour and nothing transparent: black */
    int x = 0, y = 0;
    ASSERT_EQ(imgtorgb(nullptr, &x, &y, &im.d), Succeeded);
    EXPECT_EQ(im.d.paltbl, nullptr);
    // The conversion keeps the high byte of each 16-bit channel: 65535 gives 0xFF and 32768 gives
    // 0x80.
    EXPECT_EQ(im.rgb(0, 0), 0xFF0080u);
    EXPECT_EQ(im.rgb(1, 0), 0u);
    /* A transparent entry needs a window to show through. */
    image t;
    t.d.width = t.d.height = 1;
    t.d.paltbl = static_cast<palentry *>(calloc(256, sizeof(palentry)));
    t.d.data = static_cast<unsigned char *>(calloc(1, 1));
    t.d.paltbl[0].transparent = 1;
    EXPECT_EQ(imgtorgb(nullptr, &x, &y, &t.d), Failed);
}

}  // namespace
