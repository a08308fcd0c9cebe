/*
 * Exercises the JPEG and PNG codecs through memory streams, with fixtures built by libjpeg and
 * libpng for variants the engine's own writers do not produce. Round trips and colour type tables
 * check the pixels and the resulting formats. Damaged, cut and oversized inputs check that a load
 * ends in null with the expected message, except that a cut JPEG may still give an image. The JPEG
 * memory tests compare counts of live engine allocations before and after decoding, so whatever a
 * test allocates for itself has to exist before the first count.
 */
#include "kelvane/image/limagecodecs.h"

#include "codec_testing.h"
#include "limagejpegmemory.h"

#include "kelvane/platform/lmemory.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

// Red follows x, green follows y, blue is constant and alpha climbs by 4 per column from 0x40.
// From x = 48 the alpha sum passes 255 and its upper bit is shifted out of the word, so x = 48
// stores alpha 0. Converting to another format creates a second image, and the ARGB one is freed
// on return.
std::unique_ptr<lImage> Gradient(uint32_t w, uint32_t h, F format)
{
    auto image = std::make_unique<lImage>(w, h, 1, F::ARGB_8888);
    auto* p = reinterpret_cast<uint32_t*>(image->GetLevelData(0));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p[y * w + x] = (0x40u + x * 4) << 24 | (x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x80;
    if (format == F::ARGB_8888)
        return image;
    return std::unique_ptr<lImage>(image->Convert(format));
}

// Fixtures the engine does not write, made with the library itself.
std::vector<uint8_t> JpegOf(uint32_t w, uint32_t h, int components, J_COLOR_SPACE space, bool progressive = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be set before jpeg_create_compress, which may already report errors
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer, the library allocates the output buffer with malloc and
    // enlarges it as needed. The caller has to release it with free.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // The defaults depend on in_color_space, so that is set first; the progressive scan script
    // then replaces part of the defaults.
    jpeg_set_defaults(&cinfo);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * components);
    for (uint32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(i * 3 + y * 5);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The pointer and size are final only after jpeg_finish_compress, and destroying the
    // compressor leaves the buffer alone.
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// libpng calls this with each piece of output; the I/O pointer is the vector that PngOf passed to
// png_set_write_fn.
void AppendTo(png_structp png, png_bytep data, png_size_t n)
{
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    v->insert(v->end(), data, data + n);
}

// An empty palette or alpha list means that the chunk is not written. Pixels below 8 bits must
// already be packed into bytes, with each row starting on a new byte.
struct PngSpec {
    uint32_t width, height;
    int depth, colour;
    std::vector<uint8_t> pixels; // rows packed
    std::vector<png_color> palette = {};
    std::vector<uint8_t> alphas = {};
};

std::vector<uint8_t> PngOf(const PngSpec& s)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendTo, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.alphas.empty())
        png_set_tRNS(png, info, s.alphas.data(), static_cast<int>(s.alphas.size()), nullptr);
    png_write_info(png, info);
    // The row length comes from the data, so pixels must hold exactly height rows of equal size.
    // One 16-bit RGB pixel, for example, gives a pitch of 6.
    const size_t pitch = s.pixels.size() / s.height;
    for (uint32_t y = 0; y < s.height; ++y)
        png_write_row(png, s.pixels.data() + y * pitch);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::unique_ptr<lImage> LoadJpeg(const std::vector<uint8_t>& b) { return LoadFrom(lImage_JPEGLoad, b); }
std::unique_ptr<lImage> LoadPng(const std::vector<uint8_t>& b) { return LoadFrom(lImage_PNGLoad, b); }

} // namespace

TEST(Jpeg, RoundTripWritesRedGreenBlue)
{
    // Neither side is a multiple of 8, so partly filled blocks at the right and bottom edges are
    // covered too.
    auto image = Gradient(37, 21, F::ARGB_8888);
    MemoryStream out;
    ASSERT_TRUE(lImage_JPEGSave(image.get(), &out, "x.jpg"));
    auto loaded = LoadJpeg(out.Bytes());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetFormat(), F::BGR_888);
    ASSERT_EQ(loaded->GetWidth(), 37u);
    ASSERT_EQ(loaded->GetHeight(), 21u);
    const uint8_t* rgb = loaded->GetLevelData(0);
    const auto* argb = reinterpret_cast<const uint32_t*>(image->GetLevelData(0));
    double error = 0;
    for (uint32_t i = 0; i < 37 * 21; ++i) {
        // BGR_888 has red as its first byte in memory, while ARGB_8888 keeps red in bits 16 to 23
        // of the word. Swapped channels would raise the mean error far above the limit.
        error += std::abs(rgb[3 * i] - static_cast<int>((argb[i] >> 16) & 255));
        error += std::abs(rgb[3 * i + 1] - static_cast<int>((argb[i] >> 8) & 255));
        error += std::abs(rgb[3 * i + 2] - static_cast<int>(argb[i] & 255));
    }
    EXPECT_LT(error / (37 * 21 * 3), 3.0); // quality 75 over a smooth gradient
}

TEST(Jpeg, GreyTruncatedAndUnsupportedFiles)
{
    auto grey = LoadJpeg(JpegOf(16, 8, 1, JCS_GRAYSCALE));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetFormat(), F::BGR_888);
    const std::vector<uint8_t> level = LevelBytes(*grey);
    // The single grey component is expanded to three equal bytes per pixel.
    for (size_t i = 0; i < level.size(); i += 3) {
        ASSERT_EQ(level[i], level[i + 1]);
        ASSERT_EQ(level[i], level[i + 2]);
    }

    // Cut in the middle: the adapter ends the data with an end-of-image code and the rows are filled.
    std::vector<uint8_t> whole = JpegOf(64, 64, 3, JCS_RGB);
    whole.resize(whole.size() * 2 / 3);
    testing::internal::CaptureStderr();
    auto cut = LoadJpeg(whole);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cut);
    // A cut file still loads at its full declared height.
    EXPECT_EQ(cut->GetHeight(), 64u);

    LogCapture log;
    EXPECT_FALSE(LoadJpeg(JpegOf(8, 8, 4, JCS_CMYK)));
    EXPECT_EQ(log.Text(), "lImage_JPEGLoad: 4 colour components are not supported\n");
    // A new capture keeps the message about colour components out of this comparison.
    LogCapture garbage;
    EXPECT_FALSE(LoadJpeg({0x12, 0x34, 0x56}));
    EXPECT_EQ(garbage.Text(), "JPEG:   Fatal error! :-\nJPEG:       Not a JPEG file: starts with 0x12 0x34\n");
}

TEST(Jpeg, FailedWritesAreFailures)
{
    auto image = Gradient(64, 64, F::ARGB_8888);
    MemoryStream whole;
    ASSERT_TRUE(lImage_JPEGSave(image.get(), &whole, "x.jpg"));
    MemoryStream full;
    // One byte less than the whole file makes the failure come at the very end, when the last
    // buffered data is written out. An error at that point must still reach the caller.
    full.m_iWriteLimit = static_cast<int32_t>(whole.Bytes().size()) - 1;
    LogCapture log;
    EXPECT_FALSE(lImage_JPEGSave(image.get(), &full, "x.jpg"));
    EXPECT_NE(log.Text().find("Output file write error"), std::string::npos);
    MemoryStream readOnly;
    readOnly.m_bCanWrite = false;
    EXPECT_FALSE(lImage_JPEGSave(image.get(), &readOnly, "x.jpg"));
    testing::internal::CaptureStderr(); // the library's own warnings about cut data
    ExpectPrefixesHandled(lImage_JPEGLoad, JpegOf(8, 8, 3, JCS_RGB), false);
    testing::internal::GetCapturedStderr();
}

// A progressive file keeps every coefficient of the image at once: the library's large blocks.
TEST(JpegMemory, LibraryBlocksComeFromTheEngineAllocator)
{
    const std::vector<uint8_t> file = JpegOf(96, 64, 3, JCS_RGB, true);
    std::vector<uint8_t> row(96 * 3);
    JSAMPROW rows[1] = {row.data()};
    lMemStats before, open, after;
    // The file and row buffers exist already, so they do not affect the difference between the
    // counts.
    lPlatform_MemStatsGet(&before);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    EXPECT_EQ(cinfo.mem->max_memory_to_use, 0); // no limit unless the caller sets one
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    ASSERT_TRUE(jpeg_start_decompress(&cinfo));
    while (cinfo.output_scanline < cinfo.output_height)
        ASSERT_EQ(jpeg_read_scanlines(&cinfo, rows, 1), 1u);
    // Taken before jpeg_finish_decompress, while the library still holds its image-wide
    // coefficient blocks.
    lPlatform_MemStatsGet(&open);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    lPlatform_MemStatsGet(&after);
    EXPECT_GT(open.liveAllocs, before.liveAllocs);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);

    // Through the reader: nothing of the library's stays behind, only what an image of that size holds.
    lPlatform_MemStatsGet(&before);
    auto image = LoadJpeg(file);
    ASSERT_TRUE(image);
    lPlatform_MemStatsGet(&after);
    // An equal image made by hand gives the expected cost, so the test does not depend on how many
    // allocations one image needs.
    auto same = std::make_unique<lImage>(96, 64, 1, F::BGR_888);
    lMemStats withSame;
    lPlatform_MemStatsGet(&withSame);
    EXPECT_EQ(after.liveAllocs - before.liveAllocs, withSame.liveAllocs - after.liveAllocs);
}

// The log's text in a fixed buffer: listening allocates nothing while the live count is watched.
class FixedLog final : public lLogListener {
public:
    // The listener is registered for exactly the lifetime of the object, so the log does not keep
    // a pointer to a destroyed one.
    FixedLog() { lLog_Get()->AddListener(this); }
    ~FixedLog() override { lLog_Get()->RemoveListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char*, const char* text, bool endsLine) override
    {
        // The bound is the room left, less one for the terminator: 255 characters in an empty
        // buffer. Longer text is cut rather than written past the end.
        std::strncat(m_text, text, sizeof(m_text) - std::strlen(m_text) - 1);
        if (endsLine)
            std::strncat(m_text, "\n", sizeof(m_text) - std::strlen(m_text) - 1);
    }
    char m_text[256] = {};
};

TEST(JpegMemory, WholeImageBuffersOverTheLimitFailCleanly)
{
    // A small progressive file of five components whose frame header then claims 16384 x 4096 pixels: its
    // coefficients would take 640 MB.
    std::vector<uint8_t> file = JpegOf(16, 16, 5, JCS_UNKNOWN, true);
    // Five components at 2 bytes per coefficient come to 671088640 bytes. If the limit were raised
    // above that, this would stop the build instead of letting the test lose its purpose.
    static_assert(5ll * 16384 * 4096 * 2 > kJPEGMemoryLimit);
    size_t frame = 0;
    // Looks for FF C2, the marker that opens a progressive frame header. The two length bytes and
    // the precision byte follow it, which puts the height at offset 5 and the width at offset 7,
    // both big-endian. The bound of 9 keeps the four patched bytes inside the file.
    while (frame + 9 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC2))
        ++frame;
    ASSERT_LT(frame + 9, file.size());
    file[frame + 5] = 0x10; // height 4096
    file[frame + 6] = 0x00;
    file[frame + 7] = 0x40; // width 16384
    file[frame + 8] = 0x00;
    FixedLog log;
    // The stream and the listener are created before the first count, leaving the load as the
    // source of any difference.
    MemoryStream stream(file);
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    EXPECT_EQ(lImage_JPEGLoad(&stream, "memory"), nullptr);
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
    // Over its memory limit libjpeg tries to move coefficients to a temporary file. That is
    // refused here, and the refusal ends the load.
    EXPECT_STREQ(log.m_text, "  Fatal error! :-\n      Backing store not supported\n");
}

TEST(Png, RoundTripKeepsAlpha)
{
    for (F format : {F::ARGB_8888, F::RGB_565, F::PAL_8}) {
        SCOPED_TRACE(lImageFormat_GetName(format));
        auto image = Gradient(13, 7, format);
        ASSERT_TRUE(image);
        MemoryStream out;
        ASSERT_TRUE(lImage_PNGSave(image.get(), &out));
        // The offset is the 8-byte signature, chunk length, chunk type, width and height at 4
        // bytes each, and the depth byte: 8 + 16 + 1 = 25.
        EXPECT_EQ(out.Bytes()[25], PNG_COLOR_TYPE_RGB_ALPHA); // IHDR colour type
        auto loaded = LoadPng(out.Bytes());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetFormat(), F::ABGR_8888);
        // The expected pixels come from the converted source image, so colour already lost in
        // RGB_565 or PAL_8 does not count against the lossless file.
        std::unique_ptr<lImage> expect(image->Convert(F::ABGR_8888));
        EXPECT_EQ(LevelBytes(*loaded), LevelBytes(*expect));
    }
}

TEST(Png, ColourTypesMapToFormats)
{
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}};
    struct Case {
        const char* name;
        PngSpec spec;
        F format;
        std::vector<uint8_t> level;
    };
    // Bits are read from the top of each byte: 0x44 holds the 2-bit indices 1, 0, 1 and one
    // unused, giving green, red, green, and 0xA0 gives white, black, white. Samples of 16 bits
    // keep their high byte. A transparency list shorter than the palette leaves the remaining
    // entries opaque, so the second colour has alpha 255.
    const Case cases[] = {
        {"palette", {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, palette}, F::BGR_888, {255, 0, 0, 0, 255, 0}},
        {"palette with transparency", {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, palette, {128}}, F::ABGR_8888,
         {255, 0, 0, 128, 0, 255, 0, 255}},
        {"2-bit palette", {3, 1, 2, PNG_COLOR_TYPE_PALETTE, {0x44}, palette}, F::BGR_888, {0, 255, 0, 255, 0, 0, 0, 255, 0}},
        {"16-bit RGB", {1, 1, 16, PNG_COLOR_TYPE_RGB, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, F::BGR_888, {0x12, 0x56, 0x9A}},
        {"grey", {2, 1, 8, PNG_COLOR_TYPE_GRAY, {7, 200}}, F::BGR_888, {7, 7, 7, 200, 200, 200}},
        {"1-bit grey", {3, 1, 1, PNG_COLOR_TYPE_GRAY, {0xA0}}, F::BGR_888, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"grey with alpha", {2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {7, 100, 200, 50}}, F::ABGR_8888,
         {7, 7, 7, 100, 200, 200, 200, 50}},
    };
    for (const Case& c : cases) {
        auto image = LoadPng(PngOf(c.spec));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->GetFormat(), c.format) << c.name;
        EXPECT_EQ(LevelBytes(*image), c.level) << c.name;
    }
}

TEST(Png, MalformedFilesAndFailedWrites)
{
    LogCapture none;
    // Data without a PNG signature, the empty file included, is turned down without a message.
    EXPECT_FALSE(LoadPng({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
    EXPECT_FALSE(LoadPng({}));
    EXPECT_EQ(none.Lines(), 0);

    std::vector<uint8_t> valid = PngOf({8, 8, 8, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(8 * 8 * 3, 9)});
    // The closing IEND chunk takes 12 bytes, so the cut also removes the checksum of the image
    // data and the 4 bytes before it.
    std::vector<uint8_t> cut(valid.begin(), valid.end() - 20);
    LogCapture log;
    EXPECT_FALSE(LoadPng(cut));
    // Searching backwards from position 0 tests for a prefix; the rest of the text is left to the
    // library.
    EXPECT_EQ(log.Text().rfind("libpng error: ", 0), 0u);
    EXPECT_EQ(log.Lines(), 1);

    // A tiny file that claims a huge image is refused before its pixels are allocated.
    std::vector<uint8_t> tall = PngOf({8192, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, std::vector<uint8_t>(8192 * 4, 0)});
    // Overwrites the big-endian height at offset 20 and recomputes the header's checksum at offset
    // 12 + 17 = 29. With a stale checksum libpng would reject the header before the size checks
    // under test could run.
    auto setHeight = [&](uint32_t height) {
        for (int b = 0; b < 4; ++b)
            tall[20 + b] = static_cast<uint8_t>(height >> (24 - 8 * b));
        const uint32_t crc = static_cast<uint32_t>(crc32(0, tall.data() + 12, 17)); // "IHDR" and its 13 bytes
        for (int b = 0; b < 4; ++b)
            tall[29 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
    };
    setHeight(2048);
    LogCapture refused;
    EXPECT_FALSE(LoadPng(tall));
    // Each row needs one filter byte besides its pixels: 2048 * (8192 * 4 + 1) = 67110912.
    EXPECT_EQ(refused.Text().rfind("lImage_PNGLoad: File too short for its pixels (67110912 bytes needed", 0), 0u);
    setHeight(16384);
    LogCapture huge;
    EXPECT_FALSE(LoadPng(tall));
    // At 512 MB of pixels the limit on image size answers first, although the file is too short
    // for this height as well.
    EXPECT_EQ(huge.Text(), "lImage_PNGLoad: Image size 8192 x 16384 with 1 levels refused\n");

    testing::internal::CaptureStderr();
    ExpectPrefixesHandled(lImage_PNGLoad, valid, true);
    testing::internal::GetCapturedStderr();

    auto image = Gradient(16, 16, F::ARGB_8888);
    MemoryStream full;
    // The signature and the IHDR chunk take 8 + 25 = 33 bytes, so writing fails after the header
    // has gone out.
    full.m_iWriteLimit = 40;
    LogCapture write;
    EXPECT_FALSE(lImage_PNGSave(image.get(), &full));
    EXPECT_EQ(write.Text(), "libpng error: Write Error\n");
}
