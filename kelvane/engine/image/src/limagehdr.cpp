/*
 * Loads a picture that starts with a "#?" text header and goes on with rows of four-byte pixels.
 * lImage_HDRLoad reads the header, checks the claimed size, allocates the image and then uses the
 * first four bytes of each row to choose between ReadRunLength and ReadFlat. Both write straight
 * into the image row and keep the file's byte order. Rows must be decoded from first to last,
 * because they share a pointer to the last pixel written and a repeat code may refer back across a
 * row boundary.
 */
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"

#include <cstdio>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr const char* kLoad = "lImage_HDRLoad";

// A header line of at most 127 characters, ending after its newline; false at the end of the stream.
bool ReadLine(lIOStream* stream, char line[128])
{
    int n = 0;
    // Stopping at 127 leaves room for the terminator; the rest of a longer line comes back from
    // the next call.
    while (n < 127) {
        char c;
        if (stream->Read(&c, 1) != 1)
            break;
        line[n++] = c;
        if (c == '\n')
            break;
    }
    line[n] = 0;
    return n > 0;
}

struct Header {
    char program[40] = {};
    char format[40] = {};
    float gamma = 1.0f;
    float exposure = 1.0f;
    int width = 0, height = 0;
};

bool ReadHeader(lIOStream* stream, Header* header)
{
    char line[128];
    // A line of one character has its terminator at line[1], so both tests read only what ReadLine
    // has written.
    if (!ReadLine(stream, line) || line[0] != '#' || line[1] != '?')
        return false;
    std::sscanf(line + 2, "%39[^ \n]", header->program);
    for (;;) {
        if (!ReadLine(stream, line))
            return false;
        if (std::strcmp(line, "\n") == 0)
            break;
        if (std::sscanf(line, "FORMAT=%39s", header->format) == 1)
            continue;
        if (std::sscanf(line, "GAMMA=%g", &header->gamma) == 1)
            continue;
        std::sscanf(line, "EXPOSURE=%g", &header->exposure);
    }
    char ySign, xSign;
    // All four conversions must match: "-Y 480 +X 640" gives height 480 and width 640, while a
    // line that puts X first fails the header.
    return ReadLine(stream, line) &&
           std::sscanf(line, "%cY %d %cX %d", &ySign, &header->height, &xSign, &header->width) == 4;
}

// Run-length coded per component: a count above 128 repeats the next byte, 1 to 128 literal bytes follow.
bool ReadRunLength(lIOStream* stream, uint8_t* row, uint32_t width)
{
    // The components of a row come one after another, each width values long, and are spread out
    // to every fourth byte.
    for (uint32_t c = 0; c < 4; ++c) {
        uint32_t x = 0;
        while (x < width) {
            uint8_t count;
            if (!lImageCodec_Read(stream, &count, 1))
                return false;
            // A count of 131 followed by 7 writes 7 to three pixels; a count of 3 takes the next
            // three bytes as they are. A run that overshoots the row is cut at width.
            if (count > 128) {
                uint8_t value;
                if (!lImageCodec_Read(stream, &value, 1))
                    return false;
                for (uint32_t n = count - 128u; n > 0 && x < width; --n)
                    row[4 * x++ + c] = value;
            } else {
                uint8_t literal[128];
                if (!lImageCodec_Read(stream, literal, count))
                    return false;
                for (uint32_t n = 0; n < count && x < width; ++n)
                    row[4 * x++ + c] = literal[n];
            }
        }
    }
    return true;
}

// Flat pixels; (1, 1, 1, n) repeats the previous pixel n times, shifted by 8 bits for each repeat code just
// before it. Repeats stop at the row's end, and one with no pixel before it in the image repeats nothing.
bool ReadFlat(lIOStream* stream, uint8_t* row, uint32_t width, const uint8_t first[4], const uint8_t** previous)
{
    uint8_t pixel[4];
    std::memcpy(pixel, first, 4);
    uint32_t x = 0, shift = 0;
    for (;;) {
        if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
            const uint64_t n = pixel[3];
            // Codes (1, 1, 1, 2) and (1, 1, 1, 1) in a row give counts of 2 and 1 << 8 = 256,
            // together 258 pixels. From a shift of 32 on the count saturates, because shifting a
            // 64-bit value by 64 or more is undefined.
            const uint64_t count = shift >= 32 ? (n ? UINT64_MAX : 0) : n << shift;
            shift += 8;
            for (uint64_t n = 0; n < count && x < width && *previous; ++n, ++x) {
                std::memcpy(row + 4 * x, *previous, 4);
                *previous = row + 4 * x;
            }
        } else {
            std::memcpy(row + 4 * x, pixel, 4);
            *previous = row + 4 * x++;
            shift = 0;
        }
        if (x >= width)
            return true;
        if (!lImageCodec_Read(stream, pixel, 4))
            return false;
    }
}

} // namespace

lImage* lImage_HDRLoad(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    Header header;
    if (!stream || !stream->CanRead() || !ReadHeader(stream, &header))
        return nullptr;
    // Even the shortest row takes four bytes, so a height of 1000 needs at least 4000 more bytes
    // in the stream. This is tested before the image is allocated.
    if (!lImageCodec_CheckSize(kLoad, header.width, header.height, 1, lImageFormat::ARGB_8888) ||
        !lImageCodec_CheckBytes(kLoad, 4ull * static_cast<uint64_t>(header.height), lImageCodec_Remaining(stream)))
        return nullptr;
    const uint32_t width = static_cast<uint32_t>(header.width), height = static_cast<uint32_t>(header.height);
    lImage* image = lImageCodec_NewImage(width, height, 1, lImageFormat::ARGB_8888);
    if (!image)
        return nullptr;
    uint8_t* data = image->GetLevelData(0);
    const uint8_t* previous = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * width * 4;
        uint8_t start[4];
        bool ok = lImageCodec_Read(stream, start, 4);
        // Two bytes of 2 mark a run-length row, and the next two hold its width, high byte first:
        // 4 and 0 mean 1024. A width other than the header's fails the load. Other starts are
        // already the first flat pixel, so they are handed to ReadFlat.
        if (ok && start[0] == 2 && start[1] == 2) {
            ok = static_cast<uint32_t>(start[2] << 8 | start[3]) == width && ReadRunLength(stream, row, width);
            // Lets a flat row that follows begin by repeating this row's last pixel.
            previous = row + 4 * (width - 1);
        } else if (ok) {
            ok = ReadFlat(stream, row, width, start, &previous);
        }
        if (!ok) {
            delete image;
            return nullptr;
        }
    }
    return image;
}

} // namespace Kelvane_lib
