// The font reader on hostile bytes: a font or none, never a crash, and every glyph of a font it makes
// lies on its sheet.
#include "memory_stream.h"
#include "quiet_log.h"

#include "kelvane/render/lrfont.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Kelvane_lib;
    Kelvane_lib::test::QuietLog();
    test::MemoryStream stream(data, size);
    std::unique_ptr<lrFont> font(lrFont::Load(stream));
    if (!font)
        return 0;
    for (const lrFont::Glyph& g : font->m_glyphs)
        if (g.width && g.height && (g.x + g.width > font->m_fSheetWidth || g.y + g.height > font->m_fSheetHeight))
            __builtin_trap();
    return 0;
}
