#include "data/fontloader.h"

#include "data/gamedata.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/render/lrfont.h"

#include <memory>

namespace Kelvane_lib {

namespace {

// Never destroyed: the font's sheet texture must not go after the renderer at exit.
lSharedPtr<lrFont>& DefaultFont()
{
    static auto* font = new lSharedPtr<lrFont>();
    return *font;
}

} // namespace

lSharedPtr<lrFont> GameData::LoadFont(const char* name)
{
    std::unique_ptr<lIOStreamSeekable> stream(OpenFile(name));
    if (!stream)
        return lSharedPtr<lrFont>();
    lrFont* font = lrFont::Load(*stream);
    return font ? lSharedPtr<lrFont>(font) : lSharedPtr<lrFont>();
}

void GameData::LoadDefaultFont(const char* name) { DefaultFont() = LoadFont(name); }

const lSharedPtr<lrFont>& GameData::GetDefaultFont() { return DefaultFont(); }

} // namespace Kelvane_lib
