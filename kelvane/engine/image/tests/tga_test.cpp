/*
 * Checks the TGA reader and writer against byte sequences built by hand, so a change to the file
 * layout shows up as a differing byte. Reader tests put a header and a body together in a Bytes
 * buffer, load it, and compare format, palette and level bytes. Writer tests build an image in
 * memory, save it to a MemoryStream and inspect or reload the result. The last test feeds in
 * broken files and failing streams, and expects a null image or false, with the exact log text for
 * each broken file.
 */
#include "kelvane/image/limagecodecs.h"

#include "codec_testing.h"

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

// Gives the 18 fixed bytes in file order, little-endian. Later checks index into them: the map
// length is at bytes 5-6, the map entry size at 7, the pixel depth at 16 and the descriptor at 17.
// Id text, colour map and pixels are appended by the caller and must agree with the lengths passed
// here.
Bytes TgaHeader(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t descriptor,
                uint32_t mapType = 0, uint32_t mapLength = 0, uint32_t mapBits = 0, uint32_t idLength = 0)
{
    Bytes b;
    b.u8(idLength).u8(mapType).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0).u16(width).u16(height)
        .u8(depth).u8(descriptor);
    return b;
}

std::unique_ptr<lImage> Load(const std::vector<uint8_t>& bytes) { return LoadFrom(lImage_TGALoad, bytes); }

std::vector<uint8_t> Save(const lImage& image)
{
    MemoryStream out;
    // EXPECT, not ASSERT: the fatal macros need a function that returns void. After a failed save
    // the test goes on with whatever bytes were written.
    EXPECT_TRUE(lImage_TGASave(&image, &out, "x.tga"));
    return out.Bytes();
}

std::unique_ptr<lImage> Make(uint32_t w, uint32_t h, F format, const std::vector<uint8_t>& level)
{
    auto image = std::make_unique<lImage>(w, h, 1, format);
    // The palette lies directly in front of level 0, so clearing starts that many bytes earlier
    // and covers both. Palette entries a test doesn't set are therefore zero, not leftover memory.
    std::memset(image->GetLevelData(0) - image->GetPaletteSize(), 0, image->GetDataSize());
    // Copies as many bytes as the caller gives, so the list must not be longer than the level.
    std::memcpy(image->GetLevelData(0), level.data(), level.size());
    return image;
}

} // namespace

TEST(Tga, WriterLayout)
{
    auto image = Make(2, 1, F::ARGB_8888, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<uint8_t> file = Save(*image);
    // The writer puts 1 in the map length even though the map type is 0, and announces a 3-byte
    // id.
    Bytes expect = TgaHeader(2, 2, 1, 32, 0x20, 0, 1, 0, 3);
    // After the pixels come two zero 32-bit offsets, the 17-character signature and its closing
    // zero: 26 bytes in all, the same 26 as in the palette sizes below.
    expect.text("QZR").raw({1, 2, 3, 4, 5, 6, 7, 8}).u32(0).u32(0).text("TRUEVISION-XFILE.").u8(0);
    EXPECT_EQ(file, expect.v);

    // An opaque palette becomes a 256-entry map of 24-bit entries; one translucent entry makes it 32-bit.
    auto pal = Make(1, 1, F::PAL_8, {2});
    // Entry i has i as its blue byte and full alpha, so an entry's place in the file can be
    // recognised by its value.
    for (uint32_t i = 0; i < 256; ++i)
        pal->GetPalette()[i] = 0xFF000000u | i;
    std::vector<uint8_t> palFile = Save(*pal);
    // Header, id, map, one pixel and footer: 18 + 3 + 768 + 1 + 26 = 816 bytes.
    ASSERT_EQ(palFile.size(), 18 + 3 + 256 * 3 + 1 + 26);
    EXPECT_EQ(palFile[1], 1);
    EXPECT_EQ(palFile[2], 1);
    EXPECT_EQ(palFile[5] | palFile[6] << 8, 256);
    EXPECT_EQ(palFile[7], 24);
    EXPECT_EQ(palFile[16], 8);
    // The map starts at 18 + 3 = 21 and stores blue first, so the first byte of entry 5 is its
    // blue value, 5.
    EXPECT_EQ(palFile[21 + 3 * 5], 5);
    pal->GetPalette()[9] = 0x80000009u;
    palFile = Save(*pal);
    EXPECT_EQ(palFile.size(), 18 + 3 + 256 * 4 + 1 + 26);
    EXPECT_EQ(palFile[7], 32);
    // With 4 bytes per entry, alpha is the last one: entry 9 starts at 21 + 36 = 57 and its alpha
    // is at 60.
    EXPECT_EQ(palFile[21 + 4 * 9 + 3], 0x80);
}

TEST(Tga, RoundTrips)
{
    struct Case {
        F format;
        uint32_t w, h;
        std::vector<uint8_t> level;
        F loaded;
        // Expected level bytes after reloading; left empty when they equal the ones saved.
        std::vector<uint8_t> back;
    };
    const Case cases[] = {
        {F::ARGB_8888, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, F::ARGB_8888, {}},
        {F::RGB_888, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, F::RGB_888, {}},
        {F::ARGB_1555, 2, 1, {0x1F, 0x80, 0xE0, 0x83}, F::ARGB_1555, {}},
        // Layouts a TGA reader would misread are converted first: 565 becomes 32-bit, 4-bit palettes 8-bit.
        {F::RGB_565, 1, 1, {0x00, 0xF8}, F::ARGB_8888, {0x00, 0x00, 0xFF, 0xFF}},
        {F::XRGB_1555, 1, 1, {0x1F, 0x00}, F::ARGB_8888, {0xFF, 0x00, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        // Adds the format's name to each failure inside the loop, as all cases share the same
        // checks.
        SCOPED_TRACE(lImageFormat_GetName(c.format));
        auto image = Make(c.w, c.h, c.format, c.level);
        auto loaded = Load(Save(*image));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetFormat(), c.loaded);
        EXPECT_EQ(loaded->GetWidth(), c.w);
        EXPECT_EQ(loaded->GetHeight(), c.h);
        EXPECT_EQ(LevelBytes(*loaded), c.back.empty() ? c.level : c.back);
    }
    // Two pixels per byte, the high nibble first: 0x12, 0x00 holds the indices 1, 2, 0 and one
    // unused nibble.
    auto pal4 = Make(3, 1, F::PAL_4, {0x12, 0x00});
    pal4->GetPalette()[0] = 0xFF000000u;
    pal4->GetPalette()[1] = 0xFF0000FFu;
    pal4->GetPalette()[2] = 0xFFFF0000u;
    auto loaded = Load(Save(*pal4));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetFormat(), F::PAL_8);
    const std::vector<uint8_t> idx = LevelBytes(*loaded);
    // Compared through the palette, so the test asks for the right colours and not for particular
    // index values.
    EXPECT_EQ(loaded->GetPalette()[idx[0]], 0xFF0000FFu);
    EXPECT_EQ(loaded->GetPalette()[idx[1]], 0xFFFF0000u);
    EXPECT_EQ(loaded->GetPalette()[idx[2]], 0xFF000000u);
}

TEST(Tga, DescriptorFlipsAndSixteenBitAlpha)
{
    // Four pixels of three bytes in file order: 1-3, 4-6, 7-9 and 10-12. The expected levels are
    // these groups reordered, never the bytes within a group.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        uint32_t descriptor;
        std::vector<uint8_t> level;
    };
    // Bit 0x20 means the first row in the file is the top one, and bit 0x10 that rows run from
    // right to left. With 0x00 the two rows swap, with 0x30 the pixels within each row swap, and
    // with 0x10 both happen.
    const Case cases[] = {
        {0x00, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0x30, {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9}},
        {0x10, {10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto image = Load(TgaHeader(2, 2, 2, 24, c.descriptor).raw(pixels).v);
        ASSERT_TRUE(image);
        EXPECT_EQ(LevelBytes(*image), c.level) << c.descriptor;
    }
    for (uint32_t depth : {15u, 16u}) {
        auto image = Load(TgaHeader(2, 2, 1, depth, 0x20).raw({0x1F, 0x00, 0x00, 0x7C}).v);
        ASSERT_TRUE(image) << depth;
        EXPECT_EQ(image->GetFormat(), F::ARGB_1555);
        // Both depths load with the top bit set although the file has it clear: 0x001F becomes
        // 0x801F and 0x7C00 becomes 0xFC00.
        EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0x1F, 0x80, 0x00, 0xFC}));
    }
}

TEST(Tga, RunLengthPacketsCrossRowsAndStopAtTheEnd)
{
    // 3 x 2 at 24 bits: a run of 4 crosses into row 1, a literal of 2 ends the image.
    Bytes file = TgaHeader(10, 3, 2, 24, 0x20);
    // The low seven bits of a packet byte are the count less one, and the top bit marks a run:
    // 0x83 repeats one pixel 4 times, 0x01 is followed by 2 separate pixels.
    file.u8(0x83).raw({1, 2, 3}).u8(0x01).raw({4, 5, 6, 7, 8, 9});
    auto image = Load(file.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A run past the last pixel is cut; a literal past it is read but only the pixels that fit are kept.
    Bytes over = TgaHeader(11, 2, 1, 8, 0x20);
    // The literal already fills both pixels, so the run of 2 nines that follows must change
    // nothing.
    over.u8(0x01).raw({5, 6}).u8(0x81).u8(9);
    image = Load(over.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{5, 6}));
    Bytes over2 = TgaHeader(11, 3, 1, 8, 0x20);
    // After a run of 1, a run of 6 meets an image with only 2 pixels left, which gives 1, 2, 2.
    over2.u8(0x80).u8(1).u8(0x85).u8(2);
    image = Load(over2.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 2}));
    EXPECT_EQ(image->GetPalette()[200], 0xFFC8C8C8u); // grey images get a ramp
}

TEST(Tga, ColourMaps)
{
    // 15-bit entries as 5-5-5 shifted up; entries past the map's length are opaque black.
    Bytes file = TgaHeader(1, 2, 1, 8, 0x20, 1, 2, 16, 3);
    // The three id bytes stand before the map and must be skipped. Red 0x7C00 is 31 in five bits,
    // and 31 << 3 = 0xF8, with the low bits left at zero.
    file.text("abc").u16(0x7C00).u16(0x001F).raw({0, 1});
    auto image = Load(file.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette()[0], 0xFFF80000u);
    EXPECT_EQ(image->GetPalette()[1], 0xFF0000F8u);
    EXPECT_EQ(image->GetPalette()[2], 0xFF000000u);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{0, 1}));

    // A map of 300 entries keeps 256 and skips the rest, so the pixels are read from where they start.
    Bytes longMap = TgaHeader(1, 1, 1, 8, 0x20, 1, 300, 32);
    for (uint32_t i = 0; i < 300; ++i)
        longMap.u32(0x80000000u | i);
    // If only 256 entries were consumed, the pixel would be read from the start of entry 256,
    // whose first byte is 0, and not as 255.
    longMap.u8(255);
    image = Load(longMap.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette()[255], 0x800000FFu);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{255}));

    // Maps of entry sizes the reader does not keep, and maps on true-colour images, are skipped whole.
    Bytes odd = TgaHeader(1, 1, 1, 8, 0x20, 1, 2, 8);
    // Two one-byte entries to pass over, then the pixel 7. The palette is then filled as for
    // entries past a map's end.
    odd.raw({0xAA, 0xBB, 7});
    image = Load(odd.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{7}));
    EXPECT_EQ(image->GetPalette()[0], 0xFF000000u);
    Bytes trueMapped = TgaHeader(2, 1, 1, 24, 0x20, 1, 2, 24);
    // Six bytes of map, 2 entries of 3 bytes, come before the pixel 1, 2, 3.
    trueMapped.raw({9, 9, 9, 9, 9, 9, 1, 2, 3});
    image = Load(trueMapped.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 3}));
    // Without a map a colour-mapped image's palette is all zero.
    image = Load(TgaHeader(1, 1, 1, 8, 0x20).raw({4}).v);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette()[4], 0u);
}

TEST(Tga, HostileFilesAndFailedWrites)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The whole expected log; an empty string demands that the loader fails without printing.
        const char* log;
    };
    // Sizes are checked against the bytes present. Raw pixels need 100 x 100 x 4 = 40000. For
    // packets the least is one 4-byte run per 128 pixels: 1000000 / 128 rounds up to 7813, times 4
    // is 31252. The last case has exactly the 4 bytes that minimum asks for, so it passes the
    // check and fails only while its literal of 4 pixels is read.
    const Case cases[] = {
        {"short header", {0, 0, 2, 0, 0}, ""},
        {"type 2 at 8 bits", TgaHeader(2, 1, 1, 8, 0).raw({0}).v,
         "lImage_TGALoad:: Unknown type and bit depth combination type:2 depth:8\n"},
        {"type 1 at 16 bits", TgaHeader(1, 1, 1, 16, 0).raw({0, 0}).v,
         "lImage_TGALoad:: Unknown type and bit depth combination type:1 depth:16\n"},
        {"zero width", TgaHeader(2, 0, 5, 24, 0).v, "lImage_TGALoad: Image size 0 x 5 with 1 levels refused\n"},
        {"pixels not there", TgaHeader(2, 65535, 1000, 32, 0).v,
         "lImage_TGALoad: Image size 65535 x 1000 with 1 levels refused\n"},
        {"raw rows missing", TgaHeader(2, 100, 100, 32, 0).raw({1, 2, 3}).v,
         "lImage_TGALoad: File too short for its pixels (40000 bytes needed, 3 there)\n"},
        {"packets missing", TgaHeader(10, 1000, 1000, 24, 0).raw({0x81}).v,
         "lImage_TGALoad: File too short for its pixels (31252 bytes needed, 1 there)\n"},
        {"literal packet cut short", TgaHeader(10, 4, 4, 24, 0).raw({0x03, 1, 2, 3}).v, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_EQ(log.Text(), c.log) << c.name;
    }
    // Has an id, a colour map, a run and a literal, so cutting it short can end inside any of
    // these parts. It must load whole first, or failures on its prefixes would prove nothing.
    Bytes valid = TgaHeader(9, 3, 2, 8, 0, 1, 2, 24, 3);
    valid.text("abc").raw({1, 2, 3, 4, 5, 6}).u8(0x82).u8(1).u8(0x02).raw({0, 1, 0});
    ASSERT_TRUE(Load(valid.v));
    ExpectPrefixesHandled(lImage_TGALoad, valid.v, true);

    // Every write is checked: a stream that fills up anywhere gives false.
    auto image = Make(4, 4, F::ARGB_8888, std::vector<uint8_t>(64, 3));
    const size_t full = Save(*image).size();
    // The full file is 18 + 3 + 64 + 26 = 111 bytes, so the limits 0, 7, ... 105 fall in the
    // header, the pixels and the footer.
    for (size_t limit = 0; limit < full; limit += 7) {
        MemoryStream out;
        out.m_iWriteLimit = static_cast<int32_t>(limit);
        EXPECT_FALSE(lImage_TGASave(image.get(), &out, "x.tga")) << limit;
    }
    MemoryStream readOnly;
    readOnly.m_bCanWrite = false;
    EXPECT_FALSE(lImage_TGASave(image.get(), &readOnly, "x.tga"));
    lImage empty;
    MemoryStream out;
    EXPECT_FALSE(lImage_TGASave(&empty, &out, "x.tga"));
}
