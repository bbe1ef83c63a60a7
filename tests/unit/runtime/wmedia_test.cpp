/*
 * The RIFF WAVE reader of WinPlayMedia: sound files come from outside, so
 * every chunk must stay inside the buffer and only sounds the device can
 * take are accepted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/graphics/wmedia.h"

namespace {

void put32(std::vector<unsigned char> *b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b->push_back((v >> (8 * i)) & 0xFF);
}

void put16(std::vector<unsigned char> *b, unsigned v)
{
    b->push_back(v & 0xFF);
    b->push_back((v >> 8) & 0xFF);
}

void chunk(std::vector<unsigned char> *b, const char *id, uint32_t size)
{
    b->insert(b->end(), id, id + 4);
    put32(b, size);
}

/* A WAVE file: its fmt chunk, then an extra chunk of `extra` bytes, then
   `data` bytes of sound that declare `declared` bytes. */
std::vector<unsigned char> wave(unsigned format, unsigned channels, unsigned bits, uint32_t extra, uint32_t data,
                                uint32_t declared)
{
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(&b, "fmt ", 16);
    put16(&b, format);
    put16(&b, channels);
    put32(&b, 8000);
    put32(&b, 8000 * channels * bits / 8);
    put16(&b, channels * bits / 8);
    put16(&b, bits);
    if (extra > 0) {
        chunk(&b, "LIST", extra);
        b.insert(b.end(), extra + (extra & 1), 0);
    }
    chunk(&b, "data", declared);
    b.insert(b.end(), data, 0x40);
    return b;
}

TEST(WavParse, AcceptsOnlyPlayableSoundsAndStaysInTheBuffer)
{
    struct Case {
        const char *what;
        std::vector<unsigned char> file;
        bool ok;
        size_t size;
    } cases[] = {
        {"16-bit stereo", wave(1, 2, 16, 0, 400, 400), true, 400},
        {"odd chunk padded", wave(1, 1, 8, 3, 10, 10), true, 10},
        {"float", wave(3, 1, 32, 0, 16, 16), true, 16},
        {"data cut short: whole frames of what is there", wave(1, 2, 16, 0, 10, 4000), true, 8},
        {"compressed format", wave(2, 1, 4, 0, 16, 16), false, 0},
        {"12 bits", wave(1, 1, 12, 0, 16, 16), false, 0},
        {"no channels", wave(1, 0, 16, 0, 16, 16), false, 0},
    };
    for (Case &c : cases) {
        wav_sound s{};
        EXPECT_EQ(wav_parse(c.file.data(), c.file.size(), &s), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(s.size, c.size) << c.what;
            EXPECT_GE(s.data, c.file.data()) << c.what;
            EXPECT_LE(s.data + s.size, c.file.data() + c.file.size()) << c.what;
        }
    }
}

TEST(WavParse, RefusesWhatIsNotAWaveFile)
{
    std::vector<unsigned char> b = wave(1, 1, 16, 0, 16, 16);
    std::memcpy(b.data() + 8, "AVI ", 4);
    wav_sound s{};
    EXPECT_FALSE(wav_parse(b.data(), b.size(), &s));
    EXPECT_FALSE(wav_parse(b.data(), 11, &s));
    /* The data chunk before any fmt chunk says nothing of its frames. */
    std::vector<unsigned char> d = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(&d, "data", 4);
    d.insert(d.end(), 4, 0);
    EXPECT_FALSE(wav_parse(d.data(), d.size(), &s));
    /* A chunk that claims more than the file holds ends the walk. */
    std::vector<unsigned char> h = wave(1, 1, 16, 0, 0, 0);
    h.resize(36);
    chunk(&h, "LIST", 0xFFFFFFF0u);
    chunk(&h, "data", 4);
    EXPECT_FALSE(wav_parse(h.data(), h.size(), &s));
}

} // namespace
