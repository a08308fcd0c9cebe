// Font files written with the chunked-file writer, whole or with a piece changed, for the font tests.
#pragma once

#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"
#include "kelvane/render/lrfont.h"

#include "memory_stream.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace font_test {

// Holds the contents of one font file as plain fields and turns them into bytes on request. The
// constructor fills in a consistent font, a test changes the fields it is about, Bytes writes the
// chunks in a fixed order, and Load parses the result. Bytes is const and starts a new stream on
// each call, so one object can be written again after another change. Copies of the struct have
// their own glyph table but share the sheet's pixels.
struct FontFile {
    enum class Scale { One, Two, XOnly, YOnly, None };

    uint32_t formType = Kelvane_lib::lIFF_MakeId("LFNT");
    bool version = true;
    bool widthBeforeHeight = true;
    uint32_t defaultWidth = 8, defaultHeight = 20;
    Scale scale = Scale::One;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool glyphChunk = true;
    // The whole table is 256 records of 8 bytes, 2048. A smaller value cuts it short and a larger
    // one pads it with zeros.
    uint32_t glyphBytes = 2048; // what the glyph chunk holds
    bool colourChunk = true;
    uint32_t colour = 0xFF204080;
    Kelvane_lib::lrFont::Glyph glyphs[256] = {};
    // The sheet; null writes a form of another type in its place.
    std::shared_ptr<Kelvane_lib::lImage> sheet;

    // A 32 x 16 ARGB sheet, glyph c at (c % 4 * 8, c / 4 % 2 * 8), 6 x 8 pixels, space 4 wide.
    FontFile()
    {
        sheet = std::make_shared<Kelvane_lib::lImage>(32, 16, 1, Kelvane_lib::lImageFormat::ARGB_8888);
        std::memset(sheet->GetLevelData(0), 0xFF, sheet->GetLevelSize(0));
        // The 256 characters share eight cells. For c = 65, 65 % 4 = 1 gives x = 8 and 65 / 4 % 2
        // = 0 gives y = 0.
        for (int c = 0; c < 256; ++c)
            glyphs[c] = {static_cast<uint16_t>(c % 4 * 8), static_cast<uint16_t>(c / 4 % 2 * 8), 6, 8};
        glyphs[' '] = {0, 0, 4, 0};
    }

    std::vector<uint8_t> Bytes() const
    {
        using namespace Kelvane_lib;
        test::MemoryStream stream;
        lIFFContext top, form;
        lIFF_WriterInit(&top, &stream);
        lIFF_GroupBegin(&top, &form, lIFF_FORM, lIFF_SizeDeferred, formType);
        auto put = [&](const char (&id)[5], uint32_t value) {
            // The shifts put the low byte first whatever the host's byte order: 0xFF204080 is
            // written as 80 40 20 FF.
            uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
            lIFF_ChunkPut(&form, lIFF_MakeId(id), b, 4);
        };
        auto putFloat = [&](const char (&id)[5], float value) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            put(id, bits);
        };
        if (version)
            put("VERS", 1);
        if (widthBeforeHeight) {
            put("DEFW", defaultWidth);
            put("DEFH", defaultHeight);
        } else {
            put("DEFH", defaultHeight);
            put("DEFW", defaultWidth);
        }
        // One writes scaleX alone and ignores scaleY; None matches none of these three conditions,
        // so the file has no scale chunk.
        if (scale == Scale::One)
            putFloat("SCAL", scaleX);
        if (scale == Scale::Two || scale == Scale::XOnly)
            putFloat("SCLX", scaleX);
        if (scale == Scale::Two || scale == Scale::YOnly)
            putFloat("SCLY", scaleY);
        if (glyphChunk) {
            std::vector<uint8_t> records(glyphBytes, 0);
            // Only records that fit whole are written. With glyphBytes = 2044 the last one is i =
            // 254, ending at 2040, and the four bytes after it stay zero.
            for (uint32_t i = 0; i < 256 && 8 * i + 8 <= glyphBytes; ++i) {
                const uint16_t v[4] = {glyphs[i].x, glyphs[i].y, glyphs[i].width, glyphs[i].height};
                for (int k = 0; k < 4; ++k) {
                    records[8 * i + 2 * k] = uint8_t(v[k]);
                    records[8 * i + 2 * k + 1] = uint8_t(v[k] >> 8);
                }
            }
            lIFF_ChunkPut(&form, lIFF_MakeId("CHIN"), records.data(), glyphBytes);
        }
        if (colourChunk)
            put("COLO", colour);
        if (sheet) {
            sheet->SaveIFF(&form);
        } else {
            lIFFContext other;
            const uint8_t one[4] = {1, 0, 0, 0};
            lIFF_GroupBegin(&form, &other, lIFF_FORM, lIFF_SizeDeferred, lIFF_MakeId("JUNK"));
            lIFF_ChunkPut(&other, lIFF_MakeId("VERS"), one, 4);
            lIFF_GroupEnd(&form, &other);
        }
        lIFF_GroupEnd(&top, &form);
        return stream.Bytes();
    }
};

inline Kelvane_lib::lrFont* Load(const std::vector<uint8_t>& bytes)
{
    // The stream is local to this call, so the font must have read all it needs from it when Load
    // returns.
    Kelvane_lib::test::MemoryStream stream(bytes);
    return Kelvane_lib::lrFont::Load(stream);
}

} // namespace font_test
