// The frame capture on a GL device: the test's run sets COMPAT_CAPTURE_DIR and COMPAT_CAPTURE_FRAMES
// ("0,100,100,250"), and the frames are counted on a clock of the test's own.
#include "device_fixture.h"
#include "scripted_input.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

DWORD g_now = 0;
DWORD TestClock() { return g_now; }

std::string Folder() { return std::getenv("COMPAT_CAPTURE_DIR"); }
std::string Path(const char* name) { return Folder() + "/" + name; }
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
    D3DCOLOR At(UINT x, UINT y) const
    {
        const png_byte* p = &rgb[(size_t(y) * width + x) * 3];
        return 0xFF000000u | D3DCOLOR(p[0]) << 16 | D3DCOLOR(p[1]) << 8 | p[2];
    }
};

// Through libpng, which checks every chunk's CRC and the stream's checksum.
bool Decode(const std::string& path, Picture* out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

class FrameCapture : public DeviceTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"frame-000000.png", "frame-000000.txt", "frame-000100.png", "frame-000100.txt",
                                 "frame-000250.png"})
            std::remove(Path(name).c_str());
        compat::sdl::SetScriptedInputClock(TestClock);
        OpenDevice(compat::d3d9::Backend::GL, 0x90CE0000u, 64, 48, false);
    }
    void TearDown() override
    {
        compat::sdl::SetScriptedInputClock(nullptr);
        DeviceTest::TearDown();
    }
    void Frame(DWORD ms, D3DCOLOR colour, const char* note)
    {
        g_now = ms;
        compat::d3d9::CaptureNote(note);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        const D3DRECT corner = {0, 0, 8, 4}; // the top left corner, to see the rows' order
        ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
};

TEST_F(FrameCapture, WritesTheFramesAskedForWithTheirNotes)
{
    ASSERT_TRUE(compat::d3d9::CaptureEnabled());
    g_now = 0;
    EXPECT_TRUE(compat::d3d9::CaptureDue());
    Frame(0, 0xFF204080, "text 0.1 0.2");
    // Between the times: nothing is due, the note is dropped and no file is written.
    g_now = 60;
    EXPECT_FALSE(compat::d3d9::CaptureDue());
    Frame(60, 0xFF00FF00, "dropped");
    // Two frames later than 100: the first of them is the one (100 was asked for twice).
    Frame(130, 0xFFC01020, "late");
    Frame(140, 0xFF0000FF, "later");

    Picture first, late;
    ASSERT_TRUE(Decode(Path("frame-000000.png"), &first));
    EXPECT_EQ(first.width, 64u);
    EXPECT_EQ(first.height, 48u);
    EXPECT_EQ(first.At(40, 30), 0xFF204080u);
    EXPECT_EQ(first.At(2, 1), 0xFFFFFFFFu);   // top rows first
    EXPECT_EQ(first.At(2, 46), 0xFF204080u);
    EXPECT_EQ(Read(Path("frame-000000.txt")), "text 0.1 0.2\n");
    ASSERT_TRUE(Decode(Path("frame-000100.png"), &late));
    EXPECT_EQ(late.At(40, 30), 0xFFC01020u);
    EXPECT_EQ(Read(Path("frame-000100.txt")), "late\n");
    EXPECT_FALSE(Exists(Path("frame-000250.png")));
}

} // namespace
