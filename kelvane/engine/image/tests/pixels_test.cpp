#include "kelvane/image/limageformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Kelvane_lib;
using F = lImageFormat;
using C = lImageChannel;

namespace {

// Pixels as the converters address them: little-endian units, sub-byte pixels from each byte's low bits.
void PutPixel(std::vector<uint8_t>& row, uint32_t bpp, uint32_t i, uint32_t p)
{
    if (bpp < 8) {
        const uint32_t bit = i * bpp;
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (p << (bit % 8)));
        return;
    }
    for (uint32_t b = 0; b < bpp / 8; ++b)
        row[i * bpp / 8 + b] = static_cast<uint8_t>(p >> (8 * b));
}

uint32_t GetPixel(const std::vector<uint8_t>& row, uint32_t bpp, uint32_t i)
{
    if (bpp < 8)
        return (row[i * bpp / 8] >> (i * bpp % 8)) & ((1u << bpp) - 1);
    uint32_t p = 0;
    for (uint32_t b = 0; b < bpp / 8; ++b)
        p |= static_cast<uint32_t>(row[i * bpp / 8 + b]) << (8 * b);
    return p;
}

struct Channel {
    uint32_t slot, bits, shift;
};

std::vector<Channel> ActiveChannels(const lImageFormatDesc* d)
{
    std::vector<Channel> out;
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t kind = d->m_uSlotKind[s];
        if (d->m_uChannelBits[kind])
            out.push_back({s, d->m_uChannelBits[kind], d->m_uChannelShift[kind]});
    }
    return out;
}

std::vector<uint32_t> ValuesOf(uint32_t bits)
{
    std::vector<uint32_t> v;
    if (bits <= 16) {
        for (uint32_t x = 0; x < (1u << bits); ++x)
            v.push_back(x);
    } else {
        for (uint32_t x = 0; x < 4096; ++x)
            v.push_back(x * 977u); // spread over the low range
        v.push_back(1u << 22);
    }
    return v;
}

// Decodes `count` pixels into interleaved floats (one per active slot) and encodes them into a fresh row.
std::vector<uint8_t> RoundTrip(const lImageFormatDesc* d, const std::vector<uint8_t>& row, uint32_t count,
                               std::vector<float>* floats)
{
    const size_t c = ActiveChannels(d).size();
    floats->assign(c * count + 1, -1.0f);
    float scratch = 0.0f;
    lImageChannelView view;
    size_t at = 0;
    for (uint32_t s = 0; s < 4; ++s) {
        if (d->m_uChannelBits[d->m_uSlotKind[s]])
            view.m_slot[s] = {floats->data() + at++, static_cast<int32_t>(c)};
        else
            view.m_slot[s] = {&scratch, 0};
    }
    d->Decode(d, row.data(), &view, count, 1, 0);
    at = 0;
    for (uint32_t s = 0; s < 4; ++s)
        if (d->m_uChannelBits[d->m_uSlotKind[s]]) {
            EXPECT_EQ(view.m_slot[s].m_pValue, floats->data() + at + c * count); // one pixel past the last
            ++at;
        }
    at = 0;
    for (uint32_t s = 0; s < 4; ++s)
        if (d->m_uChannelBits[d->m_uSlotKind[s]])
            view.m_slot[s] = {floats->data() + at++, static_cast<int32_t>(c)};
    std::vector<uint8_t> out(row.size(), 0);
    d->Encode(d, &view, out.data(), count, 1, 0);
    return out;
}

enum Rule { kExact, kLowByOne, kWide, kNothing, kBlock };

} // namespace

// Every format's converter pair, over every value of every channel (a spread of the low range for the
// 24- and 32-bit ones). Channels of 1, 4, 6 and 8 bits come back exactly; the 5- and 16-bit decode factors
// lie just below 1/(2^n - 1), so values may come back one lower, but 0 and the top value never do.
TEST(Pixels, EveryFormatRoundTripsItsValues)
{
    const Rule rules[lImageFormat_Count] = {
        kNothing,                                                            // UNKNOWN
        kExact, kExact, kExact,                                              // PAL_1, PAL_4, PAL_8
        kLowByOne, kLowByOne,                                                // RGB_565, BGR_565
        kExact, kExact, kExact, kExact, kExact, kExact, kExact, kExact,      // the 4444 family
        kLowByOne, kLowByOne, kLowByOne, kLowByOne,                          // the 5551 family
        kLowByOne, kLowByOne, kLowByOne, kLowByOne,                          // the 1555 family
        kExact, kExact,                                                      // RGB_888, BGR_888
        kExact, kExact, kExact, kExact, kExact, kExact, kExact, kExact,      // the 8888 family
        kExact, kLowByOne, kWide,                                            // A_8, Z_16, Z_32
        kBlock, kBlock, kBlock, kBlock, kBlock,                              // COMP_DXT1-5
        kExact, kExact, kWide, kExact,                                       // UV_88, VU_88, Z_24_S_8, RGBE_8888
    };
    for (uint32_t f = 0; f < lImageFormat_Count; ++f) {
        const lImageFormatDesc* d = lImageFormat_GetDesc(static_cast<F>(f));
        SCOPED_TRACE(lImageFormat_GetName(static_cast<F>(f)));
        const uint32_t bpp = d->m_uBitsPerPixel;
        const std::vector<Channel> channels = ActiveChannels(d);
        if (rules[f] == kNothing) {
            std::vector<float> floats;
            EXPECT_TRUE(channels.empty());
            const std::vector<uint8_t> row(8, 0x5A);
            EXPECT_EQ(RoundTrip(d, row, 4, &floats), std::vector<uint8_t>(8, 0));
            EXPECT_EQ(floats[0], -1.0f);
            continue;
        }
        ASSERT_FALSE(channels.empty());
        if (rules[f] == kBlock) {
            // The generic rule over the table's overlapping fields: zero stays zero, nothing more is defined.
            std::vector<float> floats;
            const std::vector<uint8_t> row(16, 0);
            EXPECT_EQ(RoundTrip(d, row, 4, &floats), row);
            continue;
        }
        for (const Channel& ch : channels) {
            const std::vector<uint32_t> values = ValuesOf(ch.bits);
            const uint32_t count = static_cast<uint32_t>(values.size());
            std::vector<uint8_t> row((static_cast<size_t>(count) * bpp + 7) / 8 + 4, 0);
            for (uint32_t i = 0; i < count; ++i)
                PutPixel(row, bpp, i, values[i] << ch.shift);
            std::vector<float> floats;
            const std::vector<uint8_t> back = RoundTrip(d, row, count, &floats);
            const uint32_t top = ch.bits >= 32 ? 0xFFFFFFFFu : (1u << ch.bits) - 1;
            int lowered = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t v = values[i];
                const uint32_t got = (GetPixel(back, bpp, i) >> ch.shift) & top;
                if (ch.bits == 5 || ch.bits == 16) {
                    ASSERT_TRUE(got == v || got + 1 == v) << "value " << v << " gave " << got;
                    if (v == 0 || v == top) {
                        ASSERT_EQ(got, v);
                    }
                    lowered += got != v;
                } else if (ch.bits == 24) {
                    ASSERT_TRUE(got == v || got + 1 == v) << "value " << v << " gave " << got;
                } else {
                    ASSERT_EQ(got, v) << "channel of " << ch.bits << " bits";
                }
                // Other channels of the pixel stay 0.
                ASSERT_EQ(GetPixel(back, bpp, i) & ~(top << ch.shift), 0u);
            }
            if (rules[f] == kLowByOne && (ch.bits == 5 || ch.bits == 16)) {
                EXPECT_GT(lowered, 0);
            }
            // Nothing is written past the last pixel.
            for (size_t b = (static_cast<size_t>(count) * bpp + 7) / 8; b < back.size(); ++b) {
                ASSERT_EQ(back[b], 0);
            }
        }
    }
}

// Byte layouts fixed by the format table, written out by hand: memory order of a little-endian pixel.
TEST(Pixels, ChannelsDecodeFromTheirBytes)
{
    struct Case {
        F format;
        std::vector<uint8_t> bytes;
        C kinds[4];
        float expect[4];
    };
    const float k31 = 0.032258064f; // 1/31 as decoded
    const Case cases[] = {
        {F::RGBA_8888, {0x40, 0x30, 0x20, 0x10}, {C::R, C::G, C::B, C::A},
         {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f}},
        {F::ARGB_8888, {0x30, 0x20, 0x10, 0x40}, {C::A, C::R, C::G, C::B},
         {0x40 / 255.0f, 0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f}},
        {F::ABGR_8888, {0x10, 0x20, 0x30, 0x40}, {C::A, C::B, C::G, C::R},
         {0x40 / 255.0f, 0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f}},
        {F::BGR_888, {0x10, 0x20, 0x30}, {C::B, C::G, C::R}, {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f}},
        {F::RGB_888, {0x10, 0x20, 0x30}, {C::R, C::G, C::B}, {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f}},
        {F::RGB_565, {0x01, 0xF8}, {C::R, C::G, C::B}, {1.0f, 0.0f, k31}},
        {F::BGR_565, {0x01, 0xF8}, {C::B, C::G, C::R}, {1.0f, 0.0f, k31}},
        {F::ARGB_1555, {0x00, 0x80}, {C::A, C::R, C::G, C::B}, {1.0f, 0, 0, 0}},
        {F::RGBA_5551, {0x01, 0x00}, {C::R, C::G, C::B, C::A}, {0, 0, 0, 1.0f}},
        {F::ARGB_4444, {0x21, 0xF0}, {C::A, C::R, C::G, C::B}, {1.0f, 0, 2 / 15.0f, 1 / 15.0f}},
        {F::RGBA_4444, {0x21, 0x43}, {C::R, C::G, C::B, C::A}, {4 / 15.0f, 3 / 15.0f, 2 / 15.0f, 1 / 15.0f}},
        {F::UV_88, {0x11, 0x22}, {C::U, C::V}, {0x22 / 255.0f, 0x11 / 255.0f}},
        {F::VU_88, {0x11, 0x22}, {C::V, C::U}, {0x22 / 255.0f, 0x11 / 255.0f}},
        {F::Z_24_S_8, {0x07, 0x00, 0x00, 0x80}, {C::Z, C::STENCIL}, {0x800000 / 16777215.0f, 7 / 255.0f}},
        {F::RGBE_8888, {0x84, 0x30, 0x20, 0x10}, {C::R, C::G, C::B, C::EXPONENT},
         {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x84 / 255.0f}},
        {F::A_8, {0xFF}, {C::A}, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lImageFormat_GetName(c.format));
        const lImageFormatDesc* d = lImageFormat_GetDesc(c.format);
        float out[4] = {-1, -1, -1, -1}, scratch = 0;
        lImageChannelView view;
        int n = 0;
        for (uint32_t s = 0; s < 4; ++s) {
            if (d->m_uChannelBits[d->m_uSlotKind[s]]) {
                EXPECT_EQ(d->m_uSlotKind[s], static_cast<uint32_t>(c.kinds[n]));
                view.m_slot[s] = {out + n++, 0};
            } else {
                view.m_slot[s] = {&scratch, 0};
            }
        }
        d->Decode(d, c.bytes.data(), &view, 1, 1, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expect[i]) << "slot " << i;
    }
}

TEST(Pixels, DecodeAndEncodeFactors)
{
    const lImageFormatDesc* d565 = lImageFormat_GetDesc(F::RGB_565);
    // Red 1 decodes to 0.032258064, which 31 times lies just below 1: it encodes back to 0. Red 31 is 1.0.
    const uint8_t red1[2] = {0x00, 0x08}, red31[2] = {0x00, 0xF8};
    float rgb[3] = {}, scratch = 0;
    lImageChannelView view{{{&scratch, 0}, {rgb, 0}, {rgb + 1, 0}, {rgb + 2, 0}}};
    d565->Decode(d565, red1, &view, 1, 1, 0);
    EXPECT_EQ(rgb[0], 0.032258064f);
    uint8_t out[2] = {0xFF, 0xFF};
    d565->Encode(d565, &view, out, 1, 1, 0);
    EXPECT_EQ(out[0] | out[1] << 8, 0);
    d565->Decode(d565, red31, &view, 1, 1, 0);
    EXPECT_EQ(rgb[0], 1.0f);
    d565->Encode(d565, &view, out, 1, 1, 0);
    EXPECT_EQ(out[0] | out[1] << 8, 0xF800);

    // 8-bit encode: 1.0 gives 255, 0.999 gives 254; above 1 wraps inside the channel, as does 1.05 on 5 bits.
    const lImageFormatDesc* a8 = lImageFormat_GetDesc(F::A_8);
    float values[3] = {1.0f, 0.999f, 1.5f};
    uint8_t bytes[3] = {};
    lImageChannelView av{{{values, 1}, {&scratch, 0}, {&scratch, 0}, {&scratch, 0}}};
    a8->Encode(a8, &av, bytes, 3, 1, 0);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 254);
    EXPECT_EQ(bytes[2], static_cast<uint8_t>(382));
    float r105[3] = {1.05f, 0.0f, 0.0f};
    lImageChannelView wrap{{{&scratch, 0}, {r105, 0}, {r105 + 1, 0}, {r105 + 2, 0}}};
    d565->Encode(d565, &wrap, out, 1, 1, 0);
    EXPECT_EQ(out[0] | out[1] << 8, 0);

    // Z_32 above one half does not overflow a signed conversion.
    const lImageFormatDesc* z32 = lImageFormat_GetDesc(F::Z_32);
    float z = 0.75f;
    uint8_t zb[4] = {};
    lImageChannelView zv{{{&z, 0}, {&scratch, 0}, {&scratch, 0}, {&scratch, 0}}};
    z32->Encode(z32, &zv, zb, 1, 1, 0);
    EXPECT_EQ(zb[0] | zb[1] << 8 | zb[2] << 16 | static_cast<uint32_t>(zb[3]) << 24, 0xC0000000u);
}

TEST(Pixels, RowsPitchesAndPartialUnits)
{
    // A 565 row of width 3 converts its third pixel like the first two, across two rows at a pitch of 8.
    const lImageFormatDesc* d565 = lImageFormat_GetDesc(F::RGB_565);
    std::vector<uint8_t> src = {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xEE, 0xEE,
                                0x00, 0xF8, 0x1F, 0x00, 0xE0, 0x07, 0xEE, 0xEE};
    float buf[18], scratch = 0;
    lImageChannelView view{{{&scratch, 0}, {buf, 3}, {buf + 1, 3}, {buf + 2, 3}}};
    d565->Decode(d565, src.data(), &view, 3, 2, 8);
    EXPECT_EQ(view.m_slot[1].m_pValue, buf + 18); // left one pixel past the last
    EXPECT_EQ(view.m_slot[0].m_pValue, &scratch);
    const float expect[18] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(buf[i], expect[i]) << i;
    std::vector<uint8_t> dst(16, 0xEE);
    lImageChannelView back{{{&scratch, 0}, {buf, 3}, {buf + 1, 3}, {buf + 2, 3}}};
    d565->Encode(d565, &back, dst.data(), 3, 2, 8);
    EXPECT_EQ(dst, src); // the bytes between the rows are untouched

    // RGB_888 encodes exactly the three bytes of each pixel.
    const lImageFormatDesc* d888 = lImageFormat_GetDesc(F::RGB_888);
    float rgb[6] = {1, 0, 0, 0, 0, 1};
    std::vector<uint8_t> row(8, 0xEE);
    lImageChannelView v888{{{&scratch, 0}, {rgb, 3}, {rgb + 1, 3}, {rgb + 2, 3}}};
    d888->Encode(d888, &v888, row.data(), 2, 1, 0);
    EXPECT_EQ(row, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xEE, 0xEE}));

    // 4-bit units sit in each byte's low bits first; an odd last pixel leaves the other nibble alone, and
    // nothing past the row's bytes is touched.
    const lImageFormatDesc* p4 = lImageFormat_GetDesc(F::PAL_4);
    const uint8_t nibbles[2] = {0x21, 0xF3};
    float idx[3];
    lImageChannelView pv{{{idx, 1}, {&scratch, 0}, {&scratch, 0}, {&scratch, 0}}};
    p4->Decode(p4, nibbles, &pv, 3, 1, 0);
    EXPECT_FLOAT_EQ(idx[0], 1 / 15.0f);
    EXPECT_FLOAT_EQ(idx[1], 2 / 15.0f);
    EXPECT_FLOAT_EQ(idx[2], 3 / 15.0f);
    uint8_t packed[3] = {0, 0xA0, 0x77};
    lImageChannelView pe{{{idx, 1}, {&scratch, 0}, {&scratch, 0}, {&scratch, 0}}};
    p4->Encode(p4, &pe, packed, 3, 1, 0);
    EXPECT_EQ(packed[0], 0x21);
    EXPECT_EQ(packed[1], 0xA3);
    EXPECT_EQ(packed[2], 0x77);
}
