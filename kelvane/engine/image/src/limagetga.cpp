/*
 * Loads and saves TGA images. Loading reads the fixed header, picks an engine format from image
 * type and depth, checks the sizes against the bytes left before it allocates, then takes the
 * image id, colour map and pixels in file order and flips the image by the origin bits of the
 * header. Run-length files go through ReadPackets, plain ones are read in one piece. Saving writes
 * uncompressed data with the top row first, converting other layouts beforehand, and closes with
 * the signature footer.
 */
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"

#include "kelvane/platform/llog.h"

#include <cstring>
#include <memory>

namespace Kelvane_lib {

namespace {

constexpr const char* kLoad = "lImage_TGALoad";
constexpr const char kImageId[3] = {'Q', 'Z', 'R'};
constexpr const char kSignature[18] = "TRUEVISION-XFILE.";

bool Skip(lIOStreamSeekable* stream, uint64_t bytes)
{
    return bytes == 0 || lImageCodec_SeekTo(stream, static_cast<int64_t>(stream->Tell()) + static_cast<int64_t>(bytes));
}

// The colour map into the palette: at most 256 entries are kept, the rest skipped, and entries of sizes the
// reader does not know are skipped whole, so the pixels are read from where they start.
bool ReadColourMap(lIOStreamSeekable* stream, uint32_t length, uint32_t entryBits, uint32_t* palette)
{
    const uint32_t entryBytes = (entryBits + 7) / 8;
    const bool known = entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32;
    // A null palette keeps nothing, so the whole map is skipped; that is how true-colour and grey
    // files with a map get to their pixels.
    const uint32_t kept = palette && known ? (length < 256 ? length : 256) : 0;
    for (uint32_t i = 0; i < kept; ++i) {
        uint8_t e[4] = {};
        if (!lImageCodec_Read(stream, e, entryBytes))
            return false;
        if (entryBytes == 2) {
            const uint32_t v = lImageCodec_U16(e);
            // 5-bit channels go to the top of their bytes with the low three bits zero, so 0x7FFF
            // becomes 0xFFF8F8F8. The top bit is ignored and the entry is opaque.
            palette[i] = 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
        } else {
            palette[i] = (entryBytes == 4 ? static_cast<uint32_t>(e[3]) << 24 : 0xFF000000u) | e[2] << 16 | e[1] << 8 | e[0];
        }
    }
    // A 24-bit map of 300 entries leaves 44 to skip, 132 bytes.
    return Skip(stream, static_cast<uint64_t>(length - kept) * entryBytes);
}

// Run-length packets may cross rows; a packet that would pass the image's end stops there.
bool ReadPackets(lIOStream* stream, uint8_t* pixels, uint64_t count, uint32_t pixelBytes)
{
    uint64_t done = 0;
    while (done < count) {
        uint8_t h;
        if (!lImageCodec_Read(stream, &h, 1))
            return false;
        // 0x83 is a run of 4 pixels, 0x03 announces four separate ones. A packet holds at least
        // one pixel, so the loop moves forward.
        const uint64_t n = (h & 0x7F) + 1u;
        const uint64_t fit = n < count - done ? n : count - done;
        uint8_t* out = pixels + done * pixelBytes;
        if (h & 0x80) {
            uint8_t value[4];
            if (!lImageCodec_Read(stream, value, pixelBytes))
                return false;
            for (uint64_t i = 0; i < fit; ++i)
                std::memcpy(out + i * pixelBytes, value, pixelBytes);
        } else {
            if (!lImageCodec_Read(stream, out, fit * pixelBytes))
                return false;
            // The surplus pixels are still read, which leaves the stream behind the packet.
            uint8_t drop[4];
            for (uint64_t i = fit; i < n; ++i)
                if (!lImageCodec_Read(stream, drop, pixelBytes))
                    return false;
        }
        done += fit;
    }
    return true;
}

lImage* Fail(lImage* image)
{
    delete image;
    return nullptr;
}

} // namespace

lImage* lImage_TGALoad(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    if (!stream || !stream->CanRead())
        return nullptr;
    uint8_t h[18];
    if (!lImageCodec_Read(stream, h, 18))
        return nullptr;
    const uint32_t idLength = h[0], mapType = h[1], type = h[2];
    const uint32_t mapLength = lImageCodec_U16(h + 5), mapBits = h[7];
    const uint32_t width = lImageCodec_U16(h + 12), height = lImageCodec_U16(h + 14);
    const uint32_t depth = h[16], descriptor = h[17];

    lImageFormat format = lImageFormat::UNKNOWN;
    uint32_t pixelBytes = 0;
    const bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11;
    // Grey shares the palette format; a ramp palette set later turns the indices into shades.
    if ((mapped || grey) && depth == 8) {
        format = lImageFormat::PAL_8;
        pixelBytes = 1;
    } else if (type == 2 || type == 10) {
        if (depth == 15 || depth == 16) {
            format = lImageFormat::ARGB_1555;
            pixelBytes = 2; // 15-bit pixels still take two bytes
        } else if (depth == 24) {
            format = lImageFormat::RGB_888;
            pixelBytes = 3;
        } else if (depth == 32) {
            format = lImageFormat::ARGB_8888;
            pixelBytes = 4;
        }
    }
    if (format == lImageFormat::UNKNOWN) {
        lPrintf("lImage_TGALoad:: Unknown type and bit depth combination type:%d depth:%d\n", static_cast<int32_t>(type),
                static_cast<int32_t>(depth));
        return nullptr;
    }
    if (!lImageCodec_CheckSize(kLoad, width, height, 1, format))
        return nullptr;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const uint64_t mapBytes = mapType ? static_cast<uint64_t>(mapLength) * ((mapBits + 7) / 8) : 0;
    const uint64_t there = lImageCodec_Remaining(stream);
    const uint64_t header = idLength + mapBytes;
    // A packet of one header byte and one pixel gives at most 128 pixels.
    const uint64_t needed = type >= 9 ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    // For 100 x 100 run-length pixels of 24 bits that is (10000 + 127) / 128 = 79 packets of 4
    // bytes, 316 in total, against 30000 unpacked. A file shorter than this is turned away before
    // memory is taken.
    if (!lImageCodec_CheckBytes(kLoad, header + needed, there))
        return nullptr;

    lImage* image = lImageCodec_NewImage(width, height, 1, format);
    if (!image)
        return nullptr;
    if (!Skip(stream, idLength))
        return Fail(image);
    uint32_t* palette = image->GetPalette();
    if (mapped) {
        // When there is a map, entries beyond its length stay opaque black.
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = mapType ? 0xFF000000u : 0;
        if (mapType && !ReadColourMap(stream, mapLength, mapBits, palette))
            return Fail(image);
    } else {
        if (grey)
            for (uint32_t i = 0; i < 256; ++i)
                palette[i] = 0xFF000000u | i * 0x010101u;
        if (mapType && !ReadColourMap(stream, mapLength, mapBits, nullptr))
            return Fail(image);
    }
    // Pixels are stored without gaps, so this depends on level 0 having no padding between rows.
    uint8_t* data = image->GetLevelData(0);
    const bool ok = type >= 9 ? ReadPackets(stream, data, pixels, pixelBytes)
                              : lImageCodec_Read(stream, data, pixels * pixelBytes);
    if (!ok)
        return Fail(image);
    // The file's own top bit is dropped: setting bit 7 of the high byte makes the pixel opaque.
    if (format == lImageFormat::ARGB_1555)
        for (uint64_t i = 0; i < pixels; ++i)
            data[2 * i + 1] |= 0x80;
    // Descriptor bit 0x20 means top row first and 0x10 right to left. A descriptor of 0 thus asks
    // for flip 1, 0x20 for 0 and 0x30 for 2.
    image->Flip(((descriptor & 0x20) ? 0 : 1) | ((descriptor & 0x10) ? 2 : 0));
    return image;
}

bool lImage_TGASave(const lImage* image, lIOStream* stream, const char* /*fileName*/)
{
    if (!image || !stream || !stream->CanWrite() || !image->GetLevelData(0))
        return false;
    // Only these layouts are what TGA readers expect of their depth; anything else is converted first.
    const lImageFormat format = image->GetFormat();
    // Owns the converted copy, so the early returns free it; image is then pointed at the copy
    // instead of the caller's image.
    std::unique_ptr<lImage> converted;
    if (format != lImageFormat::ARGB_8888 && format != lImageFormat::RGB_888 && format != lImageFormat::ARGB_1555 &&
        format != lImageFormat::PAL_8) {
        converted.reset(image->Convert(image->GetPaletteSize() ? lImageFormat::PAL_8 : lImageFormat::ARGB_8888));
        if (!converted || !converted->GetLevelData(0))
            return false;
        image = converted.get();
    }
    lImage::LevelInfo info;
    image->GetLevel(0, &info);
    if (info.m_uWidth > 0xFFFF || info.m_uHeight > 0xFFFF)
        return false;
    const uint32_t paletteBits = lImageFormat_GetChannelBits(info.m_eFormat, lImageChannel::PAL);
    const uint32_t entries = 1u << paletteBits;
    bool opaque = true;
    for (uint32_t i = 0; paletteBits && i < entries; ++i)
        opaque = opaque && (info.m_pPalette[i] >> 24) == 0xFF;
    // With a fully opaque palette the alpha byte is left out: 256 entries take 768 bytes instead
    // of 1024.
    const uint32_t entryBits = paletteBits ? (opaque ? 24 : 32) : 0;

    uint8_t h[18] = {};
    h[0] = sizeof(kImageId);
    h[1] = paletteBits ? 1 : 0;
    h[2] = paletteBits ? 1 : 2;
    lImageCodec_PutU16(h + 5, entries);
    h[7] = static_cast<uint8_t>(entryBits);
    lImageCodec_PutU16(h + 12, info.m_uWidth);
    lImageCodec_PutU16(h + 14, info.m_uHeight);
    h[16] = static_cast<uint8_t>(lImageFormat_GetBitsPerPixel(info.m_eFormat));
    // Marks the top row as first, so the rows go out in memory order and lImage_TGALoad does not
    // flip them.
    h[17] = 0x20;
    if (!lImageCodec_Write(stream, h, 18) || !lImageCodec_Write(stream, kImageId, sizeof(kImageId)))
        return false;
    if (paletteBits) {
        // Sized for four bytes per entry; the amount written comes from how far p has moved.
        std::unique_ptr<uint8_t[]> map(new uint8_t[entries * 4]);
        uint8_t* p = map.get();
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t c = info.m_pPalette[i];
            *p++ = static_cast<uint8_t>(c);
            *p++ = static_cast<uint8_t>(c >> 8);
            *p++ = static_cast<uint8_t>(c >> 16);
            if (entryBits == 32)
                *p++ = static_cast<uint8_t>(c >> 24);
        }
        if (!lImageCodec_Write(stream, map.get(), static_cast<size_t>(p - map.get())))
            return false;
    }
    // Packed size of a row; the pitch may be larger, and its padding is not written.
    const size_t rowBytes = static_cast<size_t>(info.m_uWidth) * lImageFormat_GetBitsPerPixel(info.m_eFormat) / 8;
    for (uint32_t y = 0; y < info.m_uHeight; ++y)
        if (!lImageCodec_Write(stream, info.m_pData + static_cast<size_t>(y) * info.m_uPitch, rowBytes))
            return false;
    // The first eight bytes are two offsets left at zero, which says that the file has no
    // extension or developer area.
    uint8_t footer[26] = {};
    std::memcpy(footer + 8, kSignature, sizeof(kSignature));
    return lImageCodec_Write(stream, footer, sizeof(footer));
}

} // namespace Kelvane_lib
