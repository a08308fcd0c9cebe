/*
 * Drives lImage::Import and lImage::Export through real files in a temporary folder. A file name's
 * extension selects the codec, without regard to case, from the built-in ones or from those
 * registered at run time. The tests cover round trips, formats that can be read but not written,
 * refused names, damaged native files, and the adding and removal of handlers. Several cases also
 * check what is logged, or that no file is left behind after a refusal.
 */
#include "kelvane/image/limagecodecs.h"
#include "kelvane/image/limagefile.h"

#include "codec_testing.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Kelvane_lib;
using F = lImageFormat;
namespace fs = std::filesystem;

namespace {

// Each test gets a folder that is created before it and removed after it, so no test sees
// another's files. The process id in the name keeps test programs running at the same time apart.
class ImportExport : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("image_io_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the file for reading.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadFile(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

std::unique_ptr<lImage> Sample()
{
    auto image = std::make_unique<lImage>(4, 3, 1, F::ARGB_8888);
    // The largest step is 11 * 0x15 = 0xE7, so no channel carries into the next and alpha stays
    // 0xFF.
    for (uint32_t i = 0; i < 12; ++i)
        reinterpret_cast<uint32_t*>(image->GetLevelData(0))[i] = 0xFF000000u | i * 0x151515u;
    return image;
}

int s_imports = 0;
// Reading one byte shows that the stream arrives open and has data. The new image passes to the
// caller of Import, which has to delete it.
lImage* CountingImporter(lIOStreamSeekable* stream, const char*)
{
    ++s_imports;
    uint8_t byte;
    return stream->Read(&byte, 1) == 1 ? new lImage(1, 1, 1, F::A_8) : nullptr;
}

bool WritingExporter(const lImage*, lIOStream* stream, const char*) { return stream->Write("x", 1) == 1; }

} // namespace

TEST_F(ImportExport, EachExtensionReachesItsCodec)
{
    auto image = Sample();
    struct Case {
        const char* name;
        F loaded;
        bool exact;
    };
    // Only formats that come back as ARGB_8888 can be compared byte for byte: PNG returns another
    // channel order, and JPEG is lossy as well.
    const Case cases[] = {
        {"a.tga", F::ARGB_8888, true},  {"IMAGE.PNG", F::ABGR_8888, false}, {"b.lmg", F::ARGB_8888, true},
        {"X.JPEG", F::BGR_888, false},  {"c.jpg", F::BGR_888, false},       {"d.Jpe", F::BGR_888, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(image->Export(Path(c.name).c_str())) << c.name;
        std::unique_ptr<lImage> back(lImage::Import(Path(c.name).c_str()));
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->GetFormat(), c.loaded) << c.name;
        EXPECT_EQ(back->GetWidth(), 4u) << c.name;
        if (c.exact) {
            EXPECT_EQ(LevelBytes(*back), LevelBytes(*image)) << c.name;
        }
    }
    // The TGA reader under its other names, the 5-letter one included.
    const std::vector<uint8_t> tga = ReadFile("a.tga");
    for (const char* name : {"A.TPIC", "e.vda", "f.ICB", "g.vst"}) {
        WriteFile(name, tga);
        std::unique_ptr<lImage> back(lImage::Import(Path(name).c_str()));
        EXPECT_TRUE(back) << name;
    }
    // BMP, DDS and HDR files are read only.
    Bytes hdr;
    hdr.text("#?RGBE\n\n-Y 1 +X 1\n").raw({1, 2, 3, 4});
    WriteFile("h.HDR", hdr.v);
    std::unique_ptr<lImage> fromHdr(lImage::Import(Path("h.HDR").c_str()));
    ASSERT_TRUE(fromHdr);
    // The four RGBE bytes reach the level as stored, with no conversion to floats.
    EXPECT_EQ(LevelBytes(*fromHdr), (std::vector<uint8_t>{1, 2, 3, 4}));
    Bytes bmp;
    // The file header takes 14 bytes and the info header 40, its last 24 being zeros, which gives
    // the pixel offset 54. The fourth pixel byte pads the 3-byte row to a multiple of four.
    bmp.text("BM").u32(0).u32(0).u32(54).u32(40).u32(1).u32(1).u16(1).u16(24).zeros(24).raw({7, 8, 9, 0});
    for (const char* name : {"i.bmp", "j.RLE", "k.dib"}) {
        WriteFile(name, bmp.v);
        std::unique_ptr<lImage> back(lImage::Import(Path(name).c_str()));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->GetFormat(), F::RGB_888);
    }
}

TEST_F(ImportExport, RefusedNamesAndFiles)
{
    auto image = Sample();
    LogCapture log; // the file layer reports the files that are not there
    EXPECT_FALSE(lImage::Import(nullptr));
    EXPECT_FALSE(lImage::Import(""));
    EXPECT_FALSE(lImage::Import(".pn"));
    EXPECT_FALSE(lImage::Import(Path("missing.png").c_str()));
    EXPECT_FALSE(lImage::Import(Path("nodot").c_str()));
    EXPECT_FALSE(lImage::Import(Path("unknown.xyz").c_str()));
    EXPECT_FALSE(image->Export(nullptr));
    EXPECT_FALSE(image->Export("a.b"));
    EXPECT_FALSE(image->Export(Path("picture.BMP").c_str()));
    // BMP has a reader but no writer. The refusal must come before the file is created, or an
    // empty one would remain.
    EXPECT_FALSE(fs::exists(Path("picture.BMP")));
    EXPECT_FALSE(image->Export(Path("unknown.xyz").c_str()));
    EXPECT_FALSE(fs::exists(Path("unknown.xyz")));
    EXPECT_FALSE(image->Export(Path("no/such/folder.tga").c_str()));
}

TEST_F(ImportExport, NativeFileErrorsAreCaughtAndLogged)
{
    // A font form is not an image: null without a message.
    Bytes font;
    // The form size is big-endian, and its 4 bytes cover just the type name that follows.
    font.text("FORM").raw({0, 0, 0, 4}).text("LFNT");
    WriteFile("font.lmg", font.v);
    {
        LogCapture log;
        EXPECT_FALSE(lImage::Import(Path("font.lmg").c_str()));
        EXPECT_EQ(log.Lines(), 0);
    }
    // A LIMG group whose size runs past the file cannot be entered.
    Bytes broken;
    // The header promises 40 bytes, but only the 4 of the type name follow. The reader's exception
    // must end inside Import as a null result and one logged line.
    broken.text("FORM").raw({0, 0, 0, 40}).text("LIMG");
    WriteFile("broken.lmg", broken.v);
    LogCapture log;
    EXPECT_FALSE(lImage::Import(Path("broken.lmg").c_str()));
    EXPECT_EQ(log.Text(), "lImage::Import: IFF Exception : Bad format IFF\n");
}

TEST_F(ImportExport, RegisteredHandlersByExtensionWithoutCase)
{
    // One handler can serve several extensions separated by semicolons. The returned number is
    // what the Get and Remove calls take.
    const int importer = lImage_AddImporter(CountingImporter, ".abc;.Raw", "test importer");
    const int exporter = lImage_AddExporter(WritingExporter, ".raw", "test exporter");
    EXPECT_EQ(lImage_FindImporter(".RAW"), importer);
    EXPECT_EQ(lImage_FindImporter(".abc"), importer);
    // A registered extension must match in full; the beginning of ".abc" is not enough.
    EXPECT_EQ(lImage_FindImporter(".ab"), -1);
    EXPECT_EQ(lImage_FindImporter(nullptr), -1);
    EXPECT_EQ(lImage_FindExporter(".RAW"), exporter);
    // Importers and exporters are looked up separately: ".abc" was registered for reading alone.
    EXPECT_EQ(lImage_FindExporter(".abc"), -1);
    EXPECT_STREQ(lImage_GetImporter(importer)->m_description.CStr(), "test importer");

    WriteFile("picture.RAW", {1, 2, 3});
    // The counter is static, so it is reset in case the test is run repeatedly in one process.
    s_imports = 0;
    std::unique_ptr<lImage> image(lImage::Import(Path("picture.RAW").c_str()));
    EXPECT_TRUE(image);
    EXPECT_EQ(s_imports, 1);
    {
        LogCapture log;
        EXPECT_FALSE(lImage::Import(Path("missing.abc").c_str())); // the file does not open: no call
    }
    EXPECT_EQ(s_imports, 1);
    EXPECT_TRUE(image->Export(Path("out.Raw").c_str()));
    EXPECT_EQ(ReadFile("out.Raw"), (std::vector<uint8_t>{'x'}));

    // The handlers are registered outside the fixture and would otherwise stay in place for later
    // tests.
    lImage_RemoveImporter(importer);
    lImage_RemoveExporter(exporter);
    EXPECT_EQ(lImage_FindImporter(".raw"), -1);
    EXPECT_FALSE(lImage::Import(Path("picture.RAW").c_str()));
}
