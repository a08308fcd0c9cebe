/*
 * Loads fonts by data name and holds one default font for the whole game. A missing or damaged
 * file is logged and gives an empty pointer, so callers must test the result before drawing.
 */
#include "data/fontloader.h"

#include "data/gamedata.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"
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
    // A null name becomes empty text, which keeps the "%s" in the log lines valid.
    if (!name)
        name = "";
    std::unique_ptr<lIOStreamSeekable> stream(OpenFile(name));
    if (!stream) {
        lPrintf("GameData::LoadFont: %s not found\n", name);
        return lSharedPtr<lrFont>();
    }
    lrFont* font = lrFont::Load(*stream);
    if (!font) {
        lPrintf("GameData::LoadFont: %s is damaged: it is no font\n", name);
        return lSharedPtr<lrFont>();
    }
    return lSharedPtr<lrFont>(font);
}

// A failed load also replaces the earlier default, leaving it empty.
void GameData::LoadDefaultFont(const char* name) { DefaultFont() = LoadFont(name); }

const lSharedPtr<lrFont>& GameData::GetDefaultFont() { return DefaultFont(); }

} // namespace Kelvane_lib
