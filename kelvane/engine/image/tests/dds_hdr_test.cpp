/*
 * Checks the DDS and HDR loaders against files built in memory. Dds turns a DdsSpec into a header
 * and patterned data, with Masks preparing the uncompressed specs; Hdr writes the text header, and
 * the HDR tests append scanline bytes to it. Load and LoadHdr pass the bytes to their loader
 * through a memory stream, and the tests compare format, size and level bytes, or the log text of
 * a refusal. The malformed variants come from unusual specs or from bytes patched at fixed header
 * offsets.
 */
#include "kelvane/image/limagecodecs.h"

#include "codec_testing.h"

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

// The defaults describe a DXT1 file with one level, so a test names just what differs. With
// dataBytes left at 0 the result is a bare header, enough for refusals that come before the pixels
// are read.
struct DdsSpec {
    uint32_t width, height;
    uint32_t flags = 0x1007; // width, height, pixel format, caps
    uint32_t mips = 0;
    // 0x4 selects the four-character code. The mask tests use 0x40 for RGB masks, plus 0x1 when
    // the alpha mask counts, and 0x80000 for UV.
    uint32_t pfFlags = 0x4;
    const char* fourcc = "DXT1";
    uint32_t bits = 0;
    uint32_t masks[4] = {};
    uint32_t caps = 0x1000;
    size_t dataBytes = 0;
};

std::vector<uint8_t> Dds(const DdsSpec& s)
{
    // The header comes to 128 bytes: 4 of magic and 124 of description. The description's size
    // field is at byte 4 and the pixel format's at byte 76, offsets that the refusal tests patch,
    // so the order and padding here must hold.
    Bytes b;
    b.text("DDS ").u32(124).u32(s.flags).u32(s.height).u32(s.width).u32(0).u32(0).u32(s.mips).zeros(44);
    b.u32(32).u32(s.pfFlags).raw({static_cast<uint8_t>(s.fourcc[0]), static_cast<uint8_t>(s.fourcc[1]),
                                  static_cast<uint8_t>(s.fourcc[2]), static_cast<uint8_t>(s.fourcc[3])});
    b.u32(s.bits);
    for (uint32_t m : s.masks)
        b.u32(m);
    b.u32(s.caps).zeros(16);
    // A known pattern, byte i being i * 7 modulo 256, lets a test tell where loaded data came
    // from.
    for (size_t i = 0; i < s.dataBytes; ++i)
        b.u8(static_cast<uint32_t>(i * 7));
    return b.v;
}

std::unique_ptr<lImage> Load(const std::vector<uint8_t>& bytes) { return LoadFrom(lImage_DDSLoad, bytes); }

DdsSpec Masks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t pfFlags)
{
    DdsSpec s{2, 2};
    s.pfFlags = pfFlags;
    // Dds reads four characters; these three zeros and the literal's terminator supply them.
    s.fourcc = "\0\0\0";
    s.bits = bits;
    s.masks[0] = r, s.masks[1] = g, s.masks[2] = b, s.masks[3] = a;
    // Four pixels with unpadded rows: 12 bytes at 24 bits, 16 at 32.
    s.dataBytes = 4 * bits / 8;
    return s;
}

} // namespace

TEST(Dds, LevelsAndBlockFormats)
{
    // Nine levels take 256 down to 1. In the flags, 0x20000 announces the mip count and 0x8 is the
    // pitch flag, which is cleared further down.
    DdsSpec dxt5{256, 256, 0x2100F, 9, 0x4, "DXT5", 0, {}, 0x401008};
    dxt5.dataBytes = static_cast<size_t>(lImage::DataSize(F::COMP_DXT5, 256, 256, 0, 9));
    auto image = Load(Dds(dxt5));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::COMP_DXT5);
    EXPECT_EQ(image->GetMipCount(), 9u);
    // Level 8 is a single pixel but still occupies a whole 16-byte block.
    EXPECT_EQ(LevelBytes(*image, 8).size(), 16u);
    // 7 * 7 = 49, so the level starts with the first byte after the header.
    EXPECT_EQ(image->GetLevelData(0)[7], 49);

    // Without the pitch flag only level 0 is read.
    dxt5.flags = 0x21007;
    image = Load(Dds(dxt5));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetMipCount(), 1u);

    // A mip count of 0 with every mip flag still has its top level.
    dxt5.flags = 0x2100F;
    dxt5.mips = 0;
    image = Load(Dds(dxt5));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetMipCount(), 1u);

    DdsSpec dxt1{5, 3};
    // 5 x 3 rounds up to 2 x 1 blocks of 8 bytes.
    dxt1.dataBytes = 16;
    image = Load(Dds(dxt1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::COMP_DXT1);
    EXPECT_EQ(LevelBytes(*image).size(), 16u);
}

TEST(Dds, MasksMatchTheFormatTable)
{
    struct Case {
        DdsSpec spec;
        F format;
    };
    // The first two cases share their masks, and the alpha flag alone turns XRGB_8888 into
    // ARGB_8888.
    const Case cases[] = {
        {Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x41), F::ARGB_8888},
        {Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x40), F::XRGB_8888},
        {Masks(16, 0x7C00, 0x3E0, 0x1F, 0, 0x40), F::XRGB_1555},
        {Masks(16, 0xF00, 0xF0, 0xF, 0, 0x40), F::XRGB_4444},
        {Masks(16, 0xF800, 0x7E0, 0x1F, 0, 0x40), F::RGB_565},
        {Masks(24, 0xFF0000, 0xFF00, 0xFF, 0, 0x40), F::RGB_888},
        {Masks(16, 0xFF00, 0xFF, 0, 0, 0x80000), F::UV_88},
    };
    for (const Case& c : cases) {
        auto image = Load(Dds(c.spec));
        ASSERT_TRUE(image) << lImageFormat_GetName(c.format);
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(LevelBytes(*image).size(), c.spec.dataBytes);
    }
}

TEST(Dds, RefusalsEachWithItsLine)
{
    DdsSpec ati2{4, 4};
    ati2.fourcc = "ATI2";
    DdsSpec noSize{4, 4, 0x1000};
    DdsSpec huge{0xFFFFFFFF, 0xFFFFFFFF};
    DdsSpec tooManyLevels{4, 4, 0x2100F, 64, 0x4, "DXT1", 0, {}, 0x401008};
    DdsSpec shortData{64, 64};
    shortData.dataBytes = 100;
    std::vector<uint8_t> notDds = Dds({4, 4});
    notDds[0] = 'X';
    std::vector<uint8_t> descSize = Dds({4, 4});
    descSize[4] = 120;
    std::vector<uint8_t> pfSize = Dds({4, 4});
    pfSize[76] = 31;
    // 0x7 leaves out 0x1000, the pixel format flag, although the pixel format itself is still
    // written.
    std::vector<uint8_t> noPf = Dds({4, 4, 0x7});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    // The code is printed from its highest byte down, so ATI2 appears as 2ITA. In the 10-10-10
    // case three channels each drop from 10 to 8 bits, hence 6 lost, and the load must still
    // return null. 64 x 64 in DXT1 is 16 x 16 blocks of 8 bytes, or 2048.
    const Case cases[] = {
        {"short header", std::vector<uint8_t>(127, 0), ""},
        {"magic", notDds, "lImage_DDSLoad: Not a DDS file\n"},
        {"desc size", descSize, "lImage_DDSLoad: Incorrect surface desc size\n"},
        {"no pixel format", noPf, "lImage_DDSLoad: No pixel format field\n"},
        {"pixel format size", pfSize, "lImage_DDSLoad: Incorrect pixel format size\n"},
        {"no width", Dds(noSize), "lImage_DDSLoad: No width or height field\n"},
        {"four-character code", Dds(ati2), "lImage_DDSLoad: Unknown FOURCC code 2ITA\n"},
        {"no RGB flag", Dds(Masks(32, 0xFF0000, 0xFF00, 0xFF, 0, 0x2)),
         "lImage_DDSLoad: Unknown pixel format, flags = 2\n"},
        {"no bits at all", Dds(Masks(0, 0, 0, 0, 0, 0x40)), "lImage_DDSLoad: Failed to match pixel format\n"},
        {"10-10-10", Dds(Masks(32, 0x3FF00000, 0xFFC00, 0x3FF, 0, 0x40)),
         "lImage_DDSLoad: Loading as RGBX_8888, lost 0 channels, lost 6 bpp, gained 6 bpp\n"},
        {"huge", Dds(huge), "lImage_DDSLoad: Image size 4294967295 x 4294967295 with 1 levels refused\n"},
        {"64 levels", Dds(tooManyLevels), "lImage_DDSLoad: Image size 4 x 4 with 64 levels refused\n"},
        {"short data", Dds(shortData), "lImage_DDSLoad: File too short for its pixels (2048 bytes needed, 100 there)\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_EQ(log.Text(), c.log) << c.name;
    }
    DdsSpec valid{8, 4};
    valid.dataBytes = 16;
    ExpectPrefixesHandled(lImage_DDSLoad, Dds(valid), true);
}

namespace {

// The empty line ends the header. The resolution text must bring its own newline, as scanline
// bytes are appended straight after it.
Bytes Hdr(const char* resolution)
{
    Bytes b;
    b.text("#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.5\n\n").text(resolution);
    return b;
}

std::unique_ptr<lImage> LoadHdr(const std::vector<uint8_t>& bytes) { return LoadFrom(lImage_HDRLoad, bytes); }

std::vector<uint8_t> Pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t e) { return {r, g, b, e}; }

} // namespace

TEST(Hdr, FlatAndRunLengthScanlines)
{
    // Row 0 flat with a repeat code; row 1 run-length coded per component.
    Bytes file = Hdr("-Y 2 +X 3\n");
    // A pixel whose first three bytes are 1 is a repeat code with its count in the fourth: one
    // pixel and 2 copies fill the row of 3.
    file.raw(Pixel(10, 20, 30, 128)).raw(Pixel(1, 1, 1, 2));
    // 2, 2 marks a coded row, and the next two bytes give its width, high byte first.
    file.raw({2, 2, 0, 3});
    // Counts above 128 repeat one value count - 128 times, smaller ones introduce literals. So red
    // is 7 three times, green is 1, 2, 3, blue is 9, 9, 8 and the exponent is 128 three times.
    file.raw({131, 7}).raw({3, 1, 2, 3}).raw({130, 9, 1, 8}).raw({131, 128});
    auto image = LoadHdr(file.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), F::ARGB_8888);
    EXPECT_EQ(image->GetWidth(), 3u);
    EXPECT_EQ(image->GetHeight(), 2u);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{10, 20, 30, 128, 10, 20, 30, 128, 10, 20, 30, 128,
                                                        7, 1, 9, 128, 7, 2, 9, 128, 7, 3, 8, 128}));
}

TEST(Hdr, RepeatCodesShiftAndStayInTheRow)
{
    // Counts 2 then 1 append 2 and then 256 copies.
    Bytes file = Hdr("-Y 1 +X 259\n");
    // Consecutive codes shift by 8 bits more each time: 1 pixel + 2 + (1 << 8) = 259.
    file.raw(Pixel(5, 6, 7, 8)).raw(Pixel(1, 1, 1, 2)).raw(Pixel(1, 1, 1, 1));
    auto image = LoadHdr(file.v);
    ASSERT_TRUE(image);
    const std::vector<uint8_t> level = LevelBytes(*image);
    for (size_t x = 0; x < 259; ++x)
        ASSERT_EQ(level[4 * x], 5) << x;

    // A repeat first in the image repeats nothing.
    Bytes first = Hdr("-Y 1 +X 2\n");
    first.raw(Pixel(1, 1, 1, 9)).raw(Pixel(3, 3, 3, 3)).raw(Pixel(4, 4, 4, 4));
    image = LoadHdr(first.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{3, 3, 3, 3, 4, 4, 4, 4}));
    // A repeat past the row's end stops there: the next row starts with its own pixels.
    Bytes cut = Hdr("-Y 2 +X 2\n");
    cut.raw(Pixel(5, 5, 5, 5)).raw(Pixel(1, 1, 1, 200)).raw(Pixel(6, 6, 6, 6)).raw(Pixel(7, 7, 7, 7));
    image = LoadHdr(cut.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7}));
    // Many codes in a row shift past 32 bits without wrapping; a row may start with a repeat of the
    // previous row's last pixel.
    Bytes shifted = Hdr("-Y 2 +X 3\n");
    shifted.raw(Pixel(5, 5, 5, 5));
    for (int i = 0; i < 5; ++i)
        shifted.raw(Pixel(1, 1, 1, 0));
    // After five zero counts the shift is 40, so a count of 1 means far more than the 2 pixels
    // left and is cut at the row's end. The last code then fills row 1.
    shifted.raw(Pixel(1, 1, 1, 1)).raw(Pixel(1, 1, 1, 3));
    image = LoadHdr(shifted.v);
    ASSERT_TRUE(image);
    EXPECT_EQ(LevelBytes(*image), std::vector<uint8_t>(24, 5));
}

TEST(Hdr, MalformedFilesFail)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    // The size check for missing rows asks for 4 bytes per row, 4000 x 4 = 16000, and not for 4
    // bytes per pixel, since a coded row can be shorter than its pixels. Unlike in a bitmap, a
    // negative height is refused, and the message keeps its sign.
    const Case cases[] = {
        {"no magic", Bytes().text("RADIANCE\n\n-Y 1 +X 1\n").raw(Pixel(1, 2, 3, 4)).v, ""},
        {"X before Y", Hdr("+X 1 -Y 1\n").raw(Pixel(1, 2, 3, 4)).v, ""},
        {"no blank line", Bytes().text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n").v, ""},
        {"run-length width differs", Hdr("-Y 1 +X 3\n").raw({2, 2, 0, 4}).raw({131, 1, 131, 2, 131, 3, 131, 4}).v, ""},
        {"pixels cut short", Hdr("-Y 1 +X 3\n").raw(Pixel(1, 2, 3, 4)).raw({5, 6}).v, ""},
        {"zero width", Hdr("-Y 1 +X 0\n").v, "lImage_HDRLoad: Image size 0 x 1 with 1 levels refused\n"},
        {"negative height", Hdr("-Y -4 +X 4\n").v, "lImage_HDRLoad: Image size 4 x -4 with 1 levels refused\n"},
        {"huge", Hdr("-Y 100000 +X 100000\n").v, "lImage_HDRLoad: Image size 100000 x 100000 with 1 levels refused\n"},
        {"rows not there", Hdr("-Y 4000 +X 4\n").raw(Pixel(1, 2, 3, 4)).v,
         "lImage_HDRLoad: File too short for its pixels (16000 bytes needed, 4 there)\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(LoadHdr(c.bytes)) << c.name;
        EXPECT_EQ(log.Text(), c.log) << c.name;
    }
    Bytes valid = Hdr("-Y 2 +X 2\n");
    valid.raw(Pixel(1, 2, 3, 4)).raw(Pixel(1, 1, 1, 1)).raw({2, 2, 0, 2}).raw({2, 1, 2, 130, 5, 1, 6, 1, 7, 130, 8});
    // The prefix check stops one byte before the end, so the whole file has to be shown to load
    // here; otherwise a broken sample would pass it.
    ASSERT_TRUE(LoadHdr(valid.v));
    ExpectPrefixesHandled(lImage_HDRLoad, valid.v, true);
}
