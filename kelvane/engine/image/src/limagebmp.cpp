/*
 * Reads Windows bitmaps into an image with one level. The loader parses the headers, picks a
 * format from the bit depth and compression, checks the claimed size, and then allocates.
 * Palettised files may be run-length coded and go through the DecodeRLE template; other pixels are
 * copied row by row by ReadRows. Once an image exists, failures go through Fail, which frees it
 * and returns null.
 */
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"

#include "kelvane/platform/llog.h"

#include <cstring>
#include <memory>

namespace Kelvane_lib {

namespace {

constexpr const char* kLoad = "lImage_DIBLoad::LoadBitmapWindows";

// Builds the mask a channel covers in a pixel: 5 bits at shift 10 give 31 << 10 = 0x7C00. A
// channel with no bits gives 0, which equals an absent mask in the file. The 64-bit shift keeps a
// 32-bit wide channel defined.
uint32_t MaskOf(lImageFormat format, lImageChannel kind)
{
    const uint64_t bits = lImageFormat_GetChannelBits(format, kind);
    return static_cast<uint32_t>(((uint64_t(1) << bits) - 1) << lImageFormat_GetChannelShift(format, kind));
}

// Bit-field masks against the table: a format whose alpha also matches wins at once, else the last one
// whose colour masks matched.
lImageFormat MatchBitFields(uint32_t bpp, const uint32_t masks[4])
{
    lImageFormat found = lImageFormat::UNKNOWN;
    for (uint32_t f = 0; f < lImageFormat_Count; ++f) {
        const lImageFormat format = static_cast<lImageFormat>(f);
        if (lImageFormat_GetBitsPerPixel(format) != bpp || MaskOf(format, lImageChannel::R) != masks[0] ||
            MaskOf(format, lImageChannel::G) != masks[1] || MaskOf(format, lImageChannel::B) != masks[2])
            continue;
        if (MaskOf(format, lImageChannel::A) == masks[3])
            return format;
        found = format;
    }
    return found;
}

// Both run-length decoders: 2-byte codes, end of line, end of bitmap, deltas and literal runs. Pixels of
// rows past the last one (after a final end of line, or a delta onto the row after the image) are dropped.
template <uint32_t Bits>
bool DecodeRLE(const char* name, lIOStream* stream, uint32_t width, uint32_t height, bool bottomUp, uint8_t* level,
               size_t levelSize, uint32_t pitch)
{
    // Deltas and early line ends skip pixels without writing them, so those keep index 0 from this
    // clear.
    std::memset(level, 0, levelSize);
    uint64_t x = 0, y = 0;
    // Writes one pixel at the current row. Bottom-up files start with the lowest row, so with
    // height 4 the first decoded row lands in row 3.
    auto store = [&](uint64_t column, uint32_t value) {
        if (y >= height)
            return;
        const uint64_t row = bottomUp ? height - 1 - y : y;
        const uint64_t at = row * pitch + column * Bits / 8;
        // A 4-bit level can be smaller than its rows at the pitch. For 3 x 2 pixels it has 3 bytes
        // and a pitch of 2, so column 2 of row 1 falls at byte 3 and is dropped.
        if (at >= levelSize)
            return;
        if constexpr (Bits == 8) {
            level[at] = static_cast<uint8_t>(value);
        } else {
            // Even columns take the high half of the byte and odd ones the low half; the mask
            // keeps the neighbour already stored there.
            const uint32_t shift = (column & 1) ? 0 : 4;
            level[at] = static_cast<uint8_t>((level[at] & ~(15u << shift)) | ((value & 15u) << shift));
        }
    };
    uint8_t code[2];
    while (lImageCodec_Read(stream, code, 2)) {
        // A non-zero first byte is a run length and the second its value. A zero first byte makes
        // the second a command: 0 ends the line, 1 ends the bitmap, 2 is a delta, and 3 or more
        // counts literal pixels.
        const uint32_t n = code[0], v = code[1];
        if (n > 0) {
            if (x + n > width) {
                lPrintf("lImage_DIBLoad::%s: Error: Run-length data would run off scan line\n", name);
                return false;
            }
            // A 4-bit run alternates the two halves of its value: the code 05 12 stores 1, 2, 1,
            // 2, 1.
            for (uint32_t j = 0; j < n; ++j)
                store(x + j, Bits == 8 ? v : ((j & 1) ? v & 15 : v >> 4));
            x += n;
        } else if (v == 0) {
            ++y;
            x = 0;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            uint8_t delta[2];
            if (!lImageCodec_Read(stream, delta, 2))
                return false;
            x += delta[0];
            y += delta[1];
            // Equality is allowed: x may rest just past the last column and y just past the last
            // row, because store drops pixels of such a row.
            if (x > width || y > height) {
                lPrintf("lImage_DIBLoad::%s: Error: delta would move outside of image\n", name);
                return false;
            }
        } else {
            if (x + v > width) {
                lPrintf("lImage_DIBLoad::%s: Error: Absolute data would run off scan line\n", name);
                return false;
            }
            // Literal bytes, padded to a 2-byte boundary.
            const uint32_t bytes = (v * Bits + 7) / 8;
            // The count is at most 255, so with the pad byte no more than 256 bytes are read. Five
            // 4-bit pixels need 3 bytes and read 4.
            uint8_t literal[256];
            if (!lImageCodec_Read(stream, literal, bytes + (bytes & 1)))
                return false;
            for (uint32_t j = 0; j < v; ++j)
                store(x + j, Bits == 8 ? literal[j] : ((j & 1) ? literal[j / 2] & 15 : literal[j / 2] >> 4));
            x += v;
        }
    }
    // Reached when the stream ends before an end-of-bitmap code, so a truncated file fails even if
    // all its rows were filled.
    return false;
}

// File rows are padded to whole 32-bit words.
inline uint32_t FilePitch(uint64_t width, uint32_t bits) { return static_cast<uint32_t>(((width * bits + 31) / 32) * 4); }

// Compares the bytes the padded rows need with those left after dataPos; a position past the end
// counts as 0 bytes available. Call it after lImageCodec_CheckSize, since it takes width and
// height to be positive and small.
bool RowsFit(lIOStreamSeekable* stream, int64_t dataPos, int64_t width, int64_t height, uint32_t bits)
{
    const int64_t there = static_cast<int64_t>(stream->GetLength()) - dataPos;
    return lImageCodec_CheckBytes(kLoad, static_cast<uint64_t>(FilePitch(width, bits)) * height,
                                  there > 0 ? static_cast<uint64_t>(there) : 0);
}

bool ReadRows(lIOStreamSeekable* stream, lImage* image, uint32_t bits, bool bottomUp)
{
    lImage::LevelInfo info;
    if (!image->GetLevel(0, &info))
        return false;
    const uint32_t rowBytes = lImage::RowPitch(info.m_eFormat, info.m_uWidth);
    // Each file row is read whole, padding included, so that the next read starts on a row
    // boundary. A 24-bit row of 5 pixels holds 15 bytes and takes 16 in the file.
    const uint32_t filePitch = FilePitch(info.m_uWidth, bits);
    std::unique_ptr<uint8_t[]> row(new uint8_t[filePitch]);
    for (uint32_t i = 0; i < info.m_uHeight; ++i) {
        if (!lImageCodec_Read(stream, row.get(), filePitch))
            return false;
        // A sub-byte level whose rows do not fill whole bytes keeps only the bytes it has.
        const size_t at = static_cast<size_t>(bottomUp ? info.m_uHeight - 1 - i : i) * info.m_uPitch;
        if (at < info.m_uSize)
            std::memcpy(info.m_pData + at, row.get(), rowBytes < info.m_uSize - at ? rowBytes : info.m_uSize - at);
    }
    return true;
}

lImage* Fail(lImage* image)
{
    delete image;
    return nullptr;
}

} // namespace

bool lImage_DIBLoad::DecodeRLE8(lIOStream* stream, uint32_t width, uint32_t height, bool bottomUp, uint8_t* level,
                                size_t levelSize, uint32_t pitch)
{
    return DecodeRLE<8>("DecodeRLE8", stream, width, height, bottomUp, level, levelSize, pitch);
}

bool lImage_DIBLoad::DecodeRLE4(lIOStream* stream, uint32_t width, uint32_t height, bool bottomUp, uint8_t* level,
                                size_t levelSize, uint32_t pitch)
{
    return DecodeRLE<4>("DecodeRLE4", stream, width, height, bottomUp, level, levelSize, pitch);
}

// Returns an image the caller owns, or null. Positions are taken relative to where the stream
// stands on entry, so a bitmap embedded in a larger stream also loads.
lImage* lImage_DIBLoad::LoadBitmapWindows(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    if (!stream || !stream->CanRead())
        return nullptr;
    const int64_t start = stream->Tell();
    uint8_t file[14];
    if (!lImageCodec_Read(stream, file, 14) || file[0] != 'B')
        return nullptr;
    int64_t headerEnd = start + 14;
    // A 'BA' header may come before the bitmap's own header. It is skipped, and the next 14 bytes
    // must then start with 'BM'.
    if (file[1] == 'A') {
        if (!lImageCodec_Read(stream, file, 14) || file[0] != 'B')
            return nullptr;
        headerEnd += 14;
    }
    if (file[1] != 'M')
        return nullptr;
    uint8_t header[40] = {};
    // Peeks at the info header's size, then seeks back so that the full read below starts at that
    // size field and the offsets into header hold.
    if (!lImageCodec_Read(stream, header, 4) || !lImageCodec_SeekTo(stream, headerEnd))
        return nullptr;
    const uint32_t infoSize = lImageCodec_U32(header);
    const int64_t dataPos = start + lImageCodec_U32(file + 10);
    const int64_t tablePos = headerEnd + infoSize;

    int64_t width, height;
    uint32_t bits, compression = 0, coloursUsed = 0;
    if (infoSize == 12) {
        if (!lImageCodec_Read(stream, header, 12))
            return nullptr;
        width = lImageCodec_U16(header + 4);
        height = lImageCodec_U16(header + 6);
        bits = lImageCodec_U16(header + 10);
        // The 12-byte header has no colour count, so it is worked out from the gap before the
        // pixels at 3 bytes an entry: 768 bytes give 256 colours.
        coloursUsed = dataPos > tablePos ? static_cast<uint32_t>((dataPos - tablePos) / 3) : 0;
    } else if (infoSize >= 40) {
        if (!lImageCodec_Read(stream, header, 40))
            return nullptr;
        width = static_cast<int32_t>(lImageCodec_U32(header + 4));
        height = static_cast<int32_t>(lImageCodec_U32(header + 8));
        bits = lImageCodec_U16(header + 14);
        compression = lImageCodec_U32(header + 16);
        coloursUsed = lImageCodec_U32(header + 32);
    } else {
        lPrintf("lImage_DIBLoad:: Unknown header size %d\n", static_cast<int32_t>(infoSize));
        return nullptr;
    }
    // A negative height marks rows stored from the top down. Negation is done in 64 bits, so even
    // the lowest 32-bit value has a positive counterpart.
    const bool bottomUp = height >= 0;
    height = height < 0 ? -height : height;

    lImage* image = nullptr;
    if (bits == 1 || bits == 4 || bits == 8) {
        const lImageFormat format = bits == 1 ? lImageFormat::PAL_1 : bits == 4 ? lImageFormat::PAL_4 : lImageFormat::PAL_8;
        const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
        if (compression != 0 && !rle) {
            lPrintf("lImage_DIBLoad::LoadBitmapWindows: Unknown compression type %d for %d-bit image\n",
                    static_cast<int32_t>(compression), static_cast<int32_t>(bits));
            return nullptr;
        }
        // Run-length data can be far shorter than its pixels, so the length test is made for plain
        // rows and the decoder finds truncation itself.
        if (!lImageCodec_CheckSize(kLoad, width, height, 1, format) ||
            (!rle && !RowsFit(stream, dataPos, width, height, bits)))
            return nullptr;
        image = lImageCodec_NewImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, format);
        if (!image)
            return nullptr;
        const uint32_t entries = 1u << bits;
        // A count of 0, or one larger than the bit depth can index, means a full table. This also
        // keeps the read within the 1024 bytes of table.
        const uint32_t count = coloursUsed > 0 && coloursUsed <= entries ? coloursUsed : entries;
        const uint32_t entryBytes = infoSize == 12 ? 3 : 4;
        uint32_t* palette = image->GetPalette();
        uint8_t table[256 * 4];
        if (!lImageCodec_SeekTo(stream, tablePos) || !lImageCodec_Read(stream, table, count * entryBytes))
            return Fail(image);
        // Entries are stored blue, green, red, and any fourth byte is ignored in favour of full
        // alpha: 10 20 30 becomes 0xFF302010. Entries the file does not supply become 0.
        for (uint32_t i = 0; i < entries; ++i)
            palette[i] = i < count ? 0xFF000000u | table[i * entryBytes] | table[i * entryBytes + 1] << 8 |
                                         table[i * entryBytes + 2] << 16
                                   : 0;
        // The pixels need not follow the table directly, so the header's offset decides where they
        // begin.
        if (!lImageCodec_SeekTo(stream, dataPos))
            return Fail(image);
        lImage::LevelInfo info;
        image->GetLevel(0, &info);
        bool ok;
        if (compression == 1)
            ok = DecodeRLE8(stream, info.m_uWidth, info.m_uHeight, bottomUp, info.m_pData, info.m_uSize, info.m_uPitch);
        else if (compression == 2)
            ok = DecodeRLE4(stream, info.m_uWidth, info.m_uHeight, bottomUp, info.m_pData, info.m_uSize, info.m_uPitch);
        else
            ok = ReadRows(stream, image, bits, bottomUp);
        return ok ? image : Fail(image);
    }
    if (bits == 16 || bits == 24 || bits == 32) {
        lImageFormat format;
        if (compression == 0) {
            format = bits == 16 ? lImageFormat::ARGB_1555 : bits == 24 ? lImageFormat::RGB_888 : lImageFormat::ARGB_8888;
        } else if (compression == 3) {
            // The masks start right after the first 40 header bytes, where the stream now stands,
            // whether they belong to a longer header or follow a short one. Below a header size of
            // 56 no alpha mask is read and it stays 0.
            uint8_t fields[16] = {};
            if (!lImageCodec_Read(stream, fields, infoSize >= 56 ? 16 : 12))
                return nullptr;
            const uint32_t masks[4] = {lImageCodec_U32(fields), lImageCodec_U32(fields + 4),
                                       lImageCodec_U32(fields + 8), lImageCodec_U32(fields + 12)};
            format = MatchBitFields(bits, masks);
            if (format == lImageFormat::UNKNOWN) {
                lPrintf("lImage_DIBLoad::LoadBitmapWindows: Unsupported type\n");
                return nullptr;
            }
        } else {
            lPrintf("lImage_DIBLoad::LoadBitmapWindows: Unknown compression type %d for %d-bit image\n",
                    static_cast<int32_t>(compression), static_cast<int32_t>(bits));
            return nullptr;
        }
        // The order matters: the size check bounds the numbers RowsFit multiplies, and both come
        // before any memory is allocated for the pixels.
        if (!lImageCodec_CheckSize(kLoad, width, height, 1, format) || !RowsFit(stream, dataPos, width, height, bits) ||
            !lImageCodec_SeekTo(stream, dataPos))
            return nullptr;
        image = lImageCodec_NewImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, format);
        if (!image)
            return nullptr;
        return ReadRows(stream, image, bits, bottomUp) ? image : Fail(image);
    }
    lPrintf("lImage_DIBLoad::LoadBitmapWindows: Unknown bit depth (%d-bit)\n", static_cast<int32_t>(bits));
    return nullptr;
}

} // namespace Kelvane_lib
