/*
 * Builds small bitmap files in memory, runs them through lImage_DIBLoad::LoadBitmapWindows and
 * checks the image, or the refusal and its log text. A BmpSpec goes to Bmp, which turns it into
 * file bytes; Load reads those from a memory stream, and LevelBytes copies the decoded level out
 * for comparison. Damaged files are made by patching the finished bytes. A test that checks
 * messages has to create its LogCapture before the Load that should log.
 */
#include "kelvane/image/limagecodecs.h"

#include "codec_testing.h"

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

// The tests fill this by position, as in {3, 2, 24, 0, {}, {}, pixels}, so a new member belongs at
// the end. The pixels are written as given: the caller supplies row filler or run-length codes.
struct BmpSpec {
    // Signed, so that a negative height can be asked for; -2 is written as the bytes FE FF FF FF.
    int32_t width, height;
    uint32_t bits, compression = 0;
    std::vector<uint32_t> palette = {};
    std::vector<uint32_t> masks = {};
    std::vector<uint8_t> pixels = {};
    uint32_t infoSize = 40;
    uint32_t coloursUsed = 0;
};

// Header, masks and palette are gathered first because the file header in front of them needs
// their total size. That header takes 2 + 4 + 2 + 2 + 4 = 14 bytes, so a 40-byte info header
// without masks or palette puts the pixels at 54.
std::vector<uint8_t> Bmp(const BmpSpec& s)
{
    Bytes info;
    if (s.infoSize == 12) {
        info.u32(12).u16(s.width).u16(s.height).u16(1).u16(s.bits);
    } else {
        info.u32(s.infoSize).u32(s.width).u32(s.height).u16(1).u16(s.bits).u32(s.compression).u32(0).u32(2835).u32(2835)
            .u32(s.coloursUsed).u32(0);
        // The fields so far take 40 bytes. From size 56 on the masks lie inside the header, four
        // of them filling bytes 40 to 55; at size 40 they follow it and push the pixels back.
        // Sizes other than 12 must be at least 40, as the unsigned subtraction would wrap.
        if (s.infoSize >= 56) {
            for (uint32_t m : s.masks)
                info.u32(m);
            info.zeros(s.infoSize - info.size());
        } else {
            info.zeros(s.infoSize - info.size());
            for (uint32_t m : s.masks)
                info.u32(m);
        }
    }
    for (uint32_t c : s.palette) {
        if (s.infoSize == 12)
            info.u8(c).u8(c >> 8).u8(c >> 16);
        else
            info.u32(c);
    }
    Bytes file;
    file.text("BM").u32(static_cast<uint32_t>(14 + info.size() + s.pixels.size())).u16(0).u16(0)
        .u32(static_cast<uint32_t>(14 + info.size()));
    file.raw(info.v).raw(s.pixels);
    return file.v;
}

std::unique_ptr<lImage> Load(const std::vector<uint8_t>& bytes)
{
    return LoadFrom(lImage_DIBLoad::LoadBitmapWindows, bytes);
}

} // namespace

TEST(Bmp, TrueColourRowsBottomUpWithFiller)
{
    // Width 3 at 24 bits: 9 bytes and 3 filler per row; the file's first row is the image's last.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,
                                         11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    auto image = Load(Bmp({3, 2, 24, 0, {}, {}, pixels}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::RGB_888);
    EXPECT_EQ(image->GetMipCount(), 1u);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A negative height stores rows top-down.
    image = Load(Bmp({3, -2, 24, 0, {}, {}, pixels}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetHeight(), 2u);
    EXPECT_EQ(LevelBytes(*image)[0], 1);

    // 16 and 32 bits without bit fields: the top bit and the fourth byte become alpha.
    image = Load(Bmp({2, 1, 16, 0, {}, {}, {0x1F, 0x80, 0x00, 0x7C}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::ARGB_1555);
    // The pixels are 0x801F and 0x7C00, one with the top bit set and one without, so both alpha
    // values have to survive unchanged.
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0x1F, 0x80, 0x00, 0x7C}));
    image = Load(Bmp({1, 1, 32, 0, {}, {}, {1, 2, 3, 0x40}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::ARGB_8888);
}

TEST(Bmp, BitFieldsMatchTheFormatTable)
{
    struct Case {
        uint32_t bits, infoSize;
        std::vector<uint32_t> masks;
        F format;
    };
    // Compression 3 selects the masks. The two 56-byte cases at 32 bits differ just in the fourth
    // mask, and that alone decides between XRGB_8888 and ARGB_8888. One pixel of 16, 24 or 32 bits
    // fills a 4-byte row, so the same pixel data serves throughout.
    const Case cases[] = {
        {16, 40, {0xF800, 0x07E0, 0x001F}, F::RGB_565},
        {16, 56, {0x7C00, 0x03E0, 0x001F, 0x8000}, F::ARGB_1555},
        {16, 40, {0x7C00, 0x03E0, 0x001F}, F::XRGB_1555},
        {32, 40, {0xFF0000, 0xFF00, 0xFF}, F::XRGB_8888},
        {32, 56, {0xFF0000, 0xFF00, 0xFF, 0}, F::XRGB_8888},
        {32, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, F::ARGB_8888},
        {32, 108, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, F::ABGR_8888},
        {24, 40, {0xFF0000, 0xFF00, 0xFF}, F::RGB_888},
    };
    for (const Case& c : cases) {
        auto image = Load(Bmp({1, 1, c.bits, 3, {}, c.masks, std::vector<uint8_t>(4, 0x5A), c.infoSize}));
        ASSERT_TRUE(image) << lImageFormat_GetName(c.format);
        EXPECT_EQ(image->GetFormat(), c.format);
    }
    LogCapture log;
    EXPECT_FALSE(Load(Bmp({1, 1, 16, 3, {}, {0xF000, 0x0F00, 0x00FF}, {0, 0, 0, 0}})));
    EXPECT_EQ(log.Text(), "lImage_DIBLoad::LoadBitmapWindows: Unsupported type\n");
}

TEST(Bmp, PalettesFromColoursUsedAndOs2Headers)
{
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(i * 0x010203u);
    auto image = Load(Bmp({2, 1, 8, 0, palette, {}, {3, 15, 0, 0}, 40, 16}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::PAL_8);
    const uint32_t* p = image->GetPalette();
    // The entries are written with a zero top byte and must come back opaque.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0xFF000000u | i * 0x010203u);
    for (uint32_t i = 16; i < 256; ++i)
        ASSERT_EQ(p[i], 0u);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{3, 15}));

    // OS/2: 3-byte entries, the count taken from the room before the pixels.
    image = Load(Bmp({9, 1, 1, 0, {0x000000, 0xFFFFFF}, {}, {0xA5, 0x80, 0, 0}, 12}));
    // This header has no colour count. The pixels start at 14 + 12 + 6 = 32, which leaves 6 bytes
    // after the headers, or two entries of 3 bytes.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::PAL_1);
    EXPECT_EQ(image->GetPalette()[1], 0xFFFFFFFFu);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0xA5, 0x80}));

    // A bitmap-array header in front.
    std::vector<uint8_t> plain = Bmp({1, 1, 24, 0, {}, {}, {1, 2, 3, 0}});
    Bytes array;
    // These 14 bytes move the inner file header to offset 14, so its data offset field is at 14 +
    // 10 and must read 54 + 14 = 68.
    array.text("BA").u32(0).u32(0).u32(0);
    array.raw(plain);
    for (int b = 0; b < 4; ++b) // the inner header's data offset counts from the start of the file
        array.v[14 + 10 + b] = static_cast<uint8_t>((plain[10] + 14) >> (8 * b));
    image = Load(array.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Bmp, SubByteRowsStayInsideTheLevel)
{
    // 3 x 3 at 4 bits: rows of 2 bytes, a level of 5; the last row keeps only its first byte.
    const std::vector<uint8_t> rows = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0, 0x78, 0x90, 0, 0};
    auto image = Load(Bmp({3, -3, 4, 0, std::vector<uint32_t>(16, 0), {}, rows}));
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0x12, 0x30, 0x45, 0x60, 0x78}));
    // Bottom-up, the file's first row lands on the level's fifth and last byte, so 0x12 stays and
    // 0x30 is dropped.
    image = Load(Bmp({3, 3, 4, 0, std::vector<uint32_t>(16, 0), {}, rows}));
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0x78, 0x90, 0x45, 0x60, 0x12}));
}

TEST(Bmp, RunLengthEight)
{
    // The level holds palette indices, so the colours do not matter here. Codes are pairs of count
    // and index; a count of 0 introduces end of line (0), end of bitmap (1), a delta (2, then x
    // and y) or an absolute run (3 and up), padded to an even length.
    const std::vector<uint32_t> palette(256, 0);
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<uint8_t> codes;
        std::vector<uint8_t> level; // empty: the load fails
        const char* log;
    };
    // In the delta case 0, 2, 1, 1 moves from (0, 0) to (1, 1), so index 5 lands at byte 4 + 1.
    // The row just past the image is a legal position whose pixels are dropped: a delta of 2 rows
    // passes at height 2 and fails at height 1. Skipped pixels read as 0.
    const Case cases[] = {
        {"runs, end of line, end of bitmap", 4, 2, {3, 7, 0, 0, 2, 9, 0, 1}, {7, 7, 7, 0, 9, 9, 0, 0}, ""},
        {"absolute run to the row's end", 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 4}, ""},
        {"odd absolute run is padded", 4, 1, {0, 3, 1, 2, 3, 0, 1, 5, 0, 1}, {1, 2, 3, 5}, ""},
        {"delta", 4, 2, {0, 2, 1, 1, 1, 5, 0, 1}, {0, 0, 0, 0, 0, 5, 0, 0}, ""},
        {"end of line past the last row drops pixels", 2, 1, {0, 0, 2, 4, 0, 0, 0, 1}, {0, 0}, ""},
        {"delta onto the row after the image", 2, 2, {0, 2, 0, 2, 2, 3, 0, 1}, {0, 0, 0, 0}, ""},
        {"absolute run one past the row", 4, 1, {0, 5, 1, 2, 3, 4, 5, 0}, {},
         "lImage_DIBLoad::DecodeRLE8: Error: Absolute data would run off scan line\n"},
        {"run off the line", 4, 1, {5, 1, 0, 1}, {},
         "lImage_DIBLoad::DecodeRLE8: Error: Run-length data would run off scan line\n"},
        {"delta outside", 4, 1, {0, 2, 5, 0}, {}, "lImage_DIBLoad::DecodeRLE8: Error: delta would move outside of image\n"},
        {"delta below the image", 4, 1, {0, 2, 0, 2}, {}, "lImage_DIBLoad::DecodeRLE8: Error: delta would move outside of image\n"},
        {"codes end before end of bitmap", 4, 1, {2, 1}, {}, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // The negated height makes the image top-down, so the expected levels read in decoding
        // order.
        auto image = Load(Bmp({c.width, -c.height, 8, 1, palette, {}, c.codes}));
        if (c.level.empty()) {
            EXPECT_FALSE(image) << c.name;
        } else {
            ASSERT_TRUE(image) << c.name;
            EXPECT_EQ(LevelBytes(*image), c.level) << c.name;
        }
        EXPECT_EQ(log.Text(), c.log) << c.name;
    }
    // Bottom-up: the first decoded row is the image's last.
    auto image = Load(Bmp({2, 2, 8, 1, palette, {}, {2, 1, 0, 0, 2, 2, 0, 1}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{2, 2, 1, 1}));
}

TEST(Bmp, RunLengthFour)
{
    const std::vector<uint32_t> palette(16, 0);
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<uint8_t> codes;
        std::vector<uint8_t> level;
    };
    // A run repeats the two nibbles of its byte: 5 pixels of 0x12 give 1, 2, 1, 2, 1. Starting on
    // an odd pixel shifts them by a nibble, so 3 followed by 1, 2, 1 packs as 0x31, 0x21. In the
    // last case the second row starts at byte 2 of a 3-byte level, so its third pixel has no byte
    // and is lost.
    const Case cases[] = {
        {"runs alternate nibbles", 5, 1, {5, 0x12, 0, 1}, {0x12, 0x12, 0x10}},
        {"run starting on an odd pixel", 4, 1, {1, 0x30, 3, 0x12, 0, 1}, {0x31, 0x21}},
        {"literal of 4 from an odd pixel", 6, 1, {1, 0x70, 0, 4, 0x12, 0x34, 0, 1}, {0x71, 0x23, 0x40}},
        {"literal of 8 from an odd pixel", 10, 1, {1, 0x70, 0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1}, {0x71, 0x23, 0x45, 0x67, 0x80}},
        {"literal of 3 padded to 2 bytes", 4, 1, {0, 3, 0x12, 0x30, 1, 0x90, 0, 1}, {0x12, 0x39}},
        {"odd width, two rows, level of 3 bytes", 3, 2, {3, 0x12, 0, 0, 3, 0x34, 0, 1}, {0x12, 0x10, 0x34}},
    };
    for (const Case& c : cases) {
        auto image = Load(Bmp({c.width, -c.height, 4, 2, palette, {}, c.codes}));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(LevelBytes(*image), c.level) << c.name;
    }
    LogCapture log;
    EXPECT_FALSE(Load(Bmp({4, -1, 4, 2, palette, {}, {0, 5, 0x12, 0x34, 0x50, 0}})));
    EXPECT_EQ(log.Text(), "lImage_DIBLoad::DecodeRLE4: Error: Absolute data would run off scan line\n");
}

TEST(Bmp, HostileHeadersFailWithOneLine)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    std::vector<uint8_t> header20 = Bmp({1, 1, 24, 0, {}, {}, {0, 0, 0, 0}});
    // Byte 14 is the low byte of the info header size. It is patched afterwards because Bmp cannot
    // lay out a 20-byte header.
    header20[14] = 20;
    std::vector<uint8_t> badOffset = Bmp({1, 1, 8, 0, std::vector<uint32_t>(256, 0), {}, {0, 0, 0, 0}});
    // Low byte first this is 0x7FFFFFF0, far past the end yet still positive as a signed 32-bit
    // value.
    badOffset[10] = 0xF0, badOffset[11] = 0xFF, badOffset[12] = 0xFF, badOffset[13] = 0x7F;
    // The most negative height has no positive int32_t counterpart, so the message must show
    // 2147483648. The missing rows need 1000 x 3 bytes, already a multiple of 4, times 1000. For
    // the bad offset, one 8-bit pixel still needs a padded row of 4 bytes.
    const Case cases[] = {
        {"not a bitmap", {'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, ""},
        {"empty", {}, ""},
        {"header size 20", header20, "lImage_DIBLoad:: Unknown header size 20\n"},
        {"bit depth 7", Bmp({1, 1, 7, 0, {}, {}, {0, 0, 0, 0}}),
         "lImage_DIBLoad::LoadBitmapWindows: Unknown bit depth (7-bit)\n"},
        {"RLE4 on 8 bits", Bmp({1, 1, 8, 2, std::vector<uint32_t>(256, 0), {}, {0, 1}}),
         "lImage_DIBLoad::LoadBitmapWindows: Unknown compression type 2 for 8-bit image\n"},
        {"compression 4 on 24 bits", Bmp({1, 1, 24, 4, {}, {}, {0, 0, 0, 0}}),
         "lImage_DIBLoad::LoadBitmapWindows: Unknown compression type 4 for 24-bit image\n"},
        {"width 0", Bmp({0, 1, 24, 0, {}, {}, {}}),
         "lImage_DIBLoad::LoadBitmapWindows: Image size 0 x 1 with 1 levels refused\n"},
        {"most negative height", Bmp({1, INT32_MIN, 24, 0, {}, {}, {}}),
         "lImage_DIBLoad::LoadBitmapWindows: Image size 1 x 2147483648 with 1 levels refused\n"},
        {"absurd width", Bmp({0x7FFFFFFF, 1, 32, 0, {}, {}, {}}),
         "lImage_DIBLoad::LoadBitmapWindows: Image size 2147483647 x 1 with 1 levels refused\n"},
        {"rows not there", Bmp({1000, 1000, 24, 0, {}, {}, {0, 0, 0, 0}}),
         "lImage_DIBLoad::LoadBitmapWindows: File too short for its pixels (3000000 bytes needed, 4 there)\n"},
        {"data offset past the file", badOffset,
         "lImage_DIBLoad::LoadBitmapWindows: File too short for its pixels (4 bytes needed, 0 there)\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_EQ(log.Text(), c.log) << c.name;
        // Lines counts calls to Output, so a message sent in two pieces fails here even when the
        // joined text matches.
        EXPECT_LE(log.Lines(), 1) << c.name;
    }
    // Two rows of 9 bytes and 3 filler. Since a file one byte short must fail too, the last row's
    // filler counts as required.
    ExpectPrefixesHandled(lImage_DIBLoad::LoadBitmapWindows,
                          Bmp({3, 2, 24, 0, {}, {}, std::vector<uint8_t>(24, 7)}), true);
    // Both rows are complete before the final 0, 1, so this also checks that the end-of-bitmap
    // code itself is required.
    ExpectPrefixesHandled(lImage_DIBLoad::LoadBitmapWindows,
                          Bmp({4, 2, 8, 1, std::vector<uint32_t>(256, 0), {}, {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1}}),
                          true);
}
