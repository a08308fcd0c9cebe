// The font file: a "FORM" of type "LFNT" whose chunks come in a fixed order, the glyph sheet last as a
// native image. The file is hostile: short chunks fail in the chunk layer, and glyph rectangles and
// scales are checked before a font is made of them.
#include "kelvane/render/lrfont.h"

#include "kelvane/iff/liff.h"
#include "kelvane/platform/lbytes.h"
#include "kelvane/platform/llog.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kLFNT = lIFF_MakeId("LFNT");
constexpr uint32_t kVERS = lIFF_MakeId("VERS"), kDEFW = lIFF_MakeId("DEFW"), kDEFH = lIFF_MakeId("DEFH");
constexpr uint32_t kSCAL = lIFF_MakeId("SCAL"), kSCLX = lIFF_MakeId("SCLX"), kSCLY = lIFF_MakeId("SCLY");
constexpr uint32_t kCHIN = lIFF_MakeId("CHIN"), kCOLO = lIFF_MakeId("COLO");

void Check(int32_t code)
{
    if (code != lIFFError_None)
        throw lIFFException(code);
}

// The next chunk of the form, true when it has the id.
bool Next(lIFFContext& form, uint32_t id)
{
    // The form moves on whether or not the id matches, so a caller that wants to test the same
    // chunk for a second id must look at m_uChunkId rather than call Next again.
    Check(lIFF_ChunkNext(&form));
    return form.m_uChunkId == id;
}

uint32_t ReadU32(lIFFContext& form)
{
    uint8_t b[4];
    Check(lIFF_ChunkRead(&form, b, 4));
    return lBytes_U32(b);
}

// The four bytes are taken as a bit pattern, and memcpy moves it into the float without breaking
// the aliasing rules. Any pattern is possible, NaN and infinity included, so LoadIFF tests the
// scales before it hands out the font.
float ReadF32(lIFFContext& form)
{
    const uint32_t bits = ReadU32(form);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Logs the chunk that was expected and gives back null, so that LoadIFF can report and leave in
// one statement; the unique_ptr there frees the half-filled font.
lrFont* NotAFont(const char* missing)
{
    lPrintf("lrFont::LoadIFF: Not a font, missing %s chunk\n", missing);
    return nullptr;
}

} // namespace

// The exceptions thrown by Check end here, so the caller gets null both for a broken file and for
// one that is not a font.
lrFont* lrFont::Load(lIOStreamSeekable& stream)
{
    try {
        lIFFContext context;
        Check(lIFF_ReaderInit(&context, &stream));
        return LoadIFF(context);
    } catch (const lIFFException& e) {
        lPrintf("IFF Exception : %s\n", e.GetText());
        return nullptr;
    }
}

// Walks the chunks strictly in order: VERS, DEFW, DEFH, the scale, CHIN, COLO and then the image.
// The caller owns the font returned. Chunk errors leave as lIFFException, which Load catches; any
// other caller must do so itself.
lrFont* lrFont::LoadIFF(lIFFContext& context)
{
    Check(lIFF_ChunkNext(&context));
    if (context.m_uChunkId != lIFF_FORM || context.m_uGroupType != kLFNT)
        return NotAFont("LFNT");
    lIFFContext form;
    Check(lIFF_GroupEnter(&context, &form));
    std::unique_ptr<lrFont> font(new lrFont);
    if (!Next(form, kVERS))
        return NotAFont("vers");
    ReadU32(form);
    if (!Next(form, kDEFW))
        return NotAFont("DEFW");
    font->m_uDefaultWidth = ReadU32(form);
    if (!Next(form, kDEFH))
        return NotAFont("DEFH");
    font->m_uDefaultHeight = ReadU32(form);

    bool scaleX = false, scaleY = false;
    if (Next(form, kSCAL)) {
        font->m_fScaleX = font->m_fScaleY = ReadF32(form);
        scaleX = scaleY = true;
    } else {
        // Next has already moved to this chunk while looking for SCAL, so its id is compared
        // directly; another Next would skip it. SCLY is then expected right after SCLX.
        if (form.m_uChunkId == kSCLX) {
            font->m_fScaleX = ReadF32(form);
            scaleX = true;
        }
        if (Next(form, kSCLY)) {
            font->m_fScaleY = ReadF32(form);
            scaleY = true;
        }
    }
    if (!scaleX || !scaleY)
        return NotAFont("SCAL or SCLX/SCLY");

    if (!Next(form, kCHIN))
        return NotAFont("CHIN");
    // One record of 8 bytes for each of the 256 glyphs: four 16-bit values, low byte first, so the
    // bytes 34 12 (hex) give 0x1234.
    uint8_t records[256 * 8];
    Check(lIFF_ChunkRead(&form, records, sizeof records));
    for (int i = 0; i < 256; ++i) {
        const uint8_t* r = records + 8 * i;
        font->m_glyphs[i] = {static_cast<uint16_t>(r[0] | r[1] << 8), static_cast<uint16_t>(r[2] | r[3] << 8),
                             static_cast<uint16_t>(r[4] | r[5] << 8), static_cast<uint16_t>(r[6] | r[7] << 8)};
    }
    if (!Next(form, kCOLO))
        return NotAFont("COLO");
    font->m_uColour = ReadU32(form);

    std::unique_ptr<lImage> sheet(lImage::LoadIFF(&form));
    // A palettised sheet is converted before the texture is made. Convert runs on the old image
    // first, and reset deletes that image only afterwards.
    if (sheet && sheet->GetChannelBits(lImageChannel::PAL)) {
        lPrintf("lrFont::LoadIFF: Converting font from %s to %s\n", sheet->GetFormatName(),
                lImageFormat_GetName(lImageFormat::ARGB_8888));
        sheet.reset(sheet->Convert(lImageFormat::ARGB_8888));
    }
    if (sheet) {
        font->m_fSheetWidth = static_cast<float>(sheet->GetWidth());
        font->m_fSheetHeight = static_cast<float>(sheet->GetHeight());
        // A sheet the texture rules cannot take (sides no powers of two, no levels) makes no texture.
        lrTextureResourcePC* texture = lrTextureResourcePC::CreateFromImage(*sheet);
        if (texture && texture->GetMipCount() == 0) {
            delete texture;
            texture = nullptr;
        }
        font->m_pTexture = RcPtr<lrTextureResourcePC>(texture);
    } else {
        lPrintf("lrFont::LoadIFF: Image load failed\n");
    }
    // A sheet that failed to load also ends here, since the texture is then unset. Past this point
    // the sheet is not null, which the glyph test below relies on.
    if (!font->m_pTexture) {
        lPrintf("lrFont::LoadIFF: Texture create failed\n");
        return nullptr;
    }

    // What the file says must be what it has: glyphs inside the sheet and scales that are numbers.
    if (!std::isfinite(font->m_fScaleX) || !std::isfinite(font->m_fScaleY)) {
        lPrintf("lrFont::LoadIFF: Not a font, scale %g x %g\n", static_cast<double>(font->m_fScaleX),
                static_cast<double>(font->m_fScaleY));
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) {
        const Glyph& g = font->m_glyphs[i];
        // The sums are made in 32 bits, so x 65535 with width 10 gives 65545 and not a wrapped 9.
        // A glyph may end exactly on the sheet's edge, and one with no width or no height is
        // accepted wherever it lies.
        const uint32_t right = uint32_t(g.x) + g.width, bottom = uint32_t(g.y) + g.height;
        if (g.width && g.height && (right > sheet->GetWidth() || bottom > sheet->GetHeight())) {
            lPrintf("lrFont::LoadIFF: Not a font, glyph %d (%u, %u, %u x %u) lies outside the %u x %u sheet\n", i,
                    unsigned(g.x), unsigned(g.y), unsigned(g.width), unsigned(g.height), sheet->GetWidth(),
                    sheet->GetHeight());
            return nullptr;
        }
    }

    lPrintf("FontLoad\n");
    lPrintf(" %d %d %.2f %.2f %08x\n", static_cast<int>(font->m_uDefaultWidth), static_cast<int>(font->m_uDefaultHeight),
            static_cast<double>(font->m_fScaleX), static_cast<double>(font->m_fScaleY), font->m_uColour);
    return font.release();
}

} // namespace Kelvane_lib
