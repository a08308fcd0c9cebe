/*
 * Checks saving and loading of images as chunked IFF files, using streams in memory. Saved writes
 * a real image, Native assembles a file by hand so that a test can bend one detail, and Loaded
 * parses the bytes of either. The tests tell three kinds of failure apart: bytes that are not an
 * image give null without logging, header values that cannot be honoured give null with an exact
 * log line, and a broken chunk structure throws.
 */
#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"

#include "codec_testing.h"

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

std::vector<uint8_t> Saved(const lImage& image)
{
    MemoryStream stream;
    lIFFContext top;
    lIFF_WriterInit(&top, &stream);
    EXPECT_EQ(image.SaveIFF(&top), 0);
    return stream.Bytes();
}

std::unique_ptr<lImage> Loaded(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    lIFFContext top;
    lIFF_ReaderInit(&top, &stream);
    // The caller owns the image, and null means the file was refused. Exceptions from the reader
    // pass straight through, which the chunk error tests rely on.
    return std::unique_ptr<lImage>(lImage::LoadIFF(&top));
}

// A hand-built file: the header chunks in the order given, then DATA.
std::vector<uint8_t> Native(const char* type, std::vector<std::pair<const char*, uint32_t>> header,
                            const std::vector<uint8_t>& data)
{
    Bytes body;
    // Chunk lengths go out highest byte first, so 68 becomes 00 00 00 44.
    auto be = [&](uint32_t v) { body.u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); };
    body.text(type);
    for (auto& [id, value] : header) {
        body.text(id);
        be(4);
        body.u32(value);
    }
    body.text("DATA");
    be(static_cast<uint32_t>(data.size()));
    body.raw(data);
    // The pad byte keeps the chunk's end even but is not counted in its length: 9 data bytes store
    // a length of 9 and take up 10.
    if (data.size() & 1)
        body.u8(0);
    Bytes file;
    file.text("FORM");
    // The group length counts from the type name onwards, pad byte included, but not the 8 bytes
    // of FORM and the length itself.
    const uint32_t size = static_cast<uint32_t>(body.size());
    file.u8(size >> 24).u8(size >> 16).u8(size >> 8).u8(size).raw(body.v);
    return file.v;
}

} // namespace

TEST(NativeFile, RoundTripAndLayout)
{
    lImage image(3, 2, 2, F::PAL_4);
    // The palette's 16 entries of 4 bytes lie directly before level 0, so index -64 is the first
    // palette byte and one loop fills the palette and both levels.
    for (size_t i = 0; i < image.GetDataSize(); ++i)
        image.GetLevelData(0)[static_cast<ptrdiff_t>(i) - 64] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> file = Saved(image);
    // FORM, LIMG, six 12-byte chunks, DATA of 64 + 3 + 1 = 68 bytes.
    ASSERT_EQ(file.size(), 12u + 6 * 12 + 8 + 68);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "LIMGVERS");
    // The first chunk starts at 12, after FORM, the length and LIMG. Its value follows 8 bytes of
    // id and length, at 20; the next chunk's value is 12 bytes on, at 32.
    EXPECT_EQ(file[12 + 8], 1); // version 1, little-endian payload
    EXPECT_EQ(file[12 + 12 + 8], 3);
    EXPECT_EQ(std::string(file.begin() + 12 + 5 * 12, file.begin() + 12 + 5 * 12 + 4), "TYPE");
    EXPECT_EQ(file[12 + 5 * 12 + 8], static_cast<uint8_t>(F::PAL_4));
    auto back = Loaded(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), F::PAL_4);
    EXPECT_EQ(back->GetWidth(), 3u);
    EXPECT_EQ(back->GetHeight(), 2u);
    EXPECT_EQ(back->GetMipCount(), 2u);
    EXPECT_EQ(std::memcmp(back->GetPalette(), image.GetPalette(), image.GetDataSize()), 0);

    // An odd DATA payload is padded and reading stops at its length; the depth and version are not used.
    std::vector<uint8_t> odd = Native("LIMG", {{"VERS", 7}, {"USZE", 1}, {"VSZE", 3}, {"PSZE", 9}, {"MIPS", 1},
                                               {"TYPE", static_cast<uint32_t>(F::RGB_888)}},
                                      {1, 2, 3, 4, 5, 6, 7, 8, 9});
    back = Loaded(odd);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDepth(), 0u);
    EXPECT_EQ(LevelBytes(*back), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(NativeFile, NotAnImageIsNullAndQuiet)
{
    const std::vector<std::pair<const char*, uint32_t>> header = {{"VERS", 1}, {"USZE", 1}, {"VSZE", 1},
                                                                  {"PSZE", 0}, {"MIPS", 1}, {"TYPE", 30}};
    std::vector<std::pair<const char*, uint32_t>> swapped = header;
    // Height now comes before width. The ids and values are all still there, so only the order can
    // cause the refusal.
    std::swap(swapped[1], swapped[2]);
    LogCapture log;
    EXPECT_FALSE(Loaded(Native("LFNT", header, {1, 2, 3, 4})));
    EXPECT_FALSE(Loaded(Native("LIMG", swapped, {1, 2, 3, 4})));
    EXPECT_EQ(log.Lines(), 0);
    // The control case: the same header and data load once type and order are right.
    EXPECT_TRUE(Loaded(Native("LIMG", header, {1, 2, 3, 4})));
}

TEST(NativeFile, DataMustHoldWhatTheHeaderSays)
{
    struct Case {
        const char* name;
        uint32_t width, height, mips, format;
        size_t data;
        const char* log;
    };
    // The sizes in the messages add up every level and the palette: 4x4 at 4 bytes a pixel is 64 +
    // 16 + 4 = 84, and PAL_8 needs 256 * 4 + 4 = 1028.
    const Case cases[] = {
        {"short data", 4, 4, 3, 30, 64 + 16, "lImage::LoadIFF: Data of 80 bytes is short of the 84 a 4x4 ARGB_8888 image of 3 levels holds\n"},
        {"no palette room", 2, 2, 1, 3, 4, "lImage::LoadIFF: Data of 4 bytes is short of the 1028 a 2x2 PAL_8 image of 1 levels holds\n"},
        {"format 44", 1, 1, 1, 44, 4, "lImage::LoadIFF: Unknown pixel format 44\n"},
        {"64 levels", 1, 1, 64, 30, 256, "lImage::LoadIFF: Image size 1 x 1 with 64 levels refused\n"},
        {"zero width", 0, 1, 1, 30, 4, "lImage::LoadIFF: Image size 0 x 1 with 1 levels refused\n"},
        {"huge", 0x10000, 0x10000, 1, 30, 4, "lImage::LoadIFF: Image size 65536 x 65536 with 1 levels refused\n"},
    };
    for (const Case& c : cases) {
        // Captured afresh for each case, because the whole text is compared.
        LogCapture log;
        EXPECT_FALSE(Loaded(Native("LIMG", {{"VERS", 1}, {"USZE", c.width}, {"VSZE", c.height}, {"PSZE", 0},
                                           {"MIPS", c.mips}, {"TYPE", c.format}},
                                   std::vector<uint8_t>(c.data, 0))))
            << c.name;
        EXPECT_EQ(log.Text(), c.log) << c.name;
    }
}

TEST(NativeFile, ChunkLayerErrorsThrow)
{
    std::vector<uint8_t> file = Saved(lImage(2, 2, 1, F::ARGB_8888));
    // A chunk that runs past its group, and a header chunk too short for its value.
    std::vector<uint8_t> overlong = file;
    // Bytes 16 to 19 hold the first chunk's length. Setting the third turns 4 into 0x4004, or
    // 16388, far beyond the group's end.
    overlong[12 + 6] = 0x40;
    EXPECT_THROW(Loaded(overlong), lIFFException);
    std::vector<uint8_t> shortChunk = Native("LIMG", {{"VERS", 1}}, {});
    // The lowest length byte of VERS drops from 4 to 2, too few for a 32-bit value.
    shortChunk[12 + 7] = 2;
    try {
        Loaded(shortChunk);
        ADD_FAILURE() << "no exception";
    } catch (const lException& e) {
        EXPECT_STREQ(e.GetText(), "Bad format IFF");
    }
    // A cut file.
    for (size_t n : {size_t(4), size_t(20), file.size() - 1})
        EXPECT_THROW(Loaded(std::vector<uint8_t>(file.begin(), file.begin() + n)), lIFFException) << n;

    // Writing: a stream that fills up in any chunk fails with the layer's code, not a silent success.
    lImage image(8, 8, 1, F::ARGB_8888);
    for (int32_t limit : {10, 30, 60, 100, 200}) {
        MemoryStream stream;
        stream.m_iWriteLimit = limit;
        lIFFContext top;
        lIFF_WriterInit(&top, &stream);
        EXPECT_THROW(image.SaveIFF(&top), lIFFException) << limit;
    }
}
