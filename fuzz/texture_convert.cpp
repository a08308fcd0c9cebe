// Texture conversion of a game run from loose files, on arbitrary image bytes: byte 0 picks the
// source's extension (".png", ".tga", ".jpg", ".bmp"), the rest is the source. With no ".lmg" beside
// it the source is converted and the texture loaded from what the conversion wrote. A ".lmg" written
// must load, and every texture that loads is ARGB_8888 with sides of at least 4.
#include "fuzz_files.h"
#include "max_len.h"
#include "quiet_log.h"
#include "recorded_drawing.h"

#include "data/gamedata.h"
#include "data/texturecache.h"

#include "kelvane/image/limageformat.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 20)

namespace {

const char* const kExtensions[] = {".png", ".tga", ".jpg", ".bmp"};

// Sources are looked for below the working folder, the ".lmg" below the data root: both are the
// fuzz folder.
void Setup()
{
    RecordedDrawing();
    Once([] {
        if (chdir(FuzzFolder().c_str()) != 0)
            std::abort();
        GameData::SetRoot("");
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size == 0)
        return 0;
    Setup();
    std::error_code ignored;
    for (const char* extension : kExtensions)
        std::filesystem::remove(std::string("tex/fuzz") + extension, ignored);
    std::filesystem::remove("tex/fuzz.lmg", ignored);
    WriteFuzzFile(std::string("tex/fuzz") + kExtensions[data[0] % 4], data + 1, size - 1);

    RcPtr<lrTextureResourcePC> texture = GameData::LoadTexture("tex/fuzz");
    if (std::filesystem::exists("tex/fuzz.lmg") && !texture)
        std::abort();
    if (texture && (texture->GetFormat() != lImageFormat::ARGB_8888 || texture->GetWidth() < 4 ||
                    texture->GetHeight() < 4))
        std::abort();
    return 0;
}
