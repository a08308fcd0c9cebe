/*
 * Saves chosen frames of a running program as PNG pictures with a text file of notes beside each.
 * The settings come from two environment variables, read once on first use into a single Capture
 * that the public functions share. While a requested time has been reached but not yet served,
 * CaptureNote gathers lines; CaptureAtPresent then reads the back buffer, writes the files for the
 * times reached and clears the notes for the next frame. WritePng builds the whole file in memory,
 * filtering the rows and compressing them with zlib before it opens the output.
 */
#include "frame_capture.h"

#include "compat/d3d9hooks.h"
#include "scripted_input.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace compat::d3d9 {

namespace {

struct Capture {
    std::string folder;
    std::vector<DWORD> times; // ascending, each once
    // Index of the first time not yet served; it only moves forward, so a time is captured once.
    size_t next = 0;
    std::string notes; // of the frame being drawn
    bool ticking = false;
    DWORD firstTick = 0;
};

// Both variables set, or no capture at all.
std::unique_ptr<Capture> ReadEnvironment()
{
    const char* folder = std::getenv("COMPAT_CAPTURE_DIR");
    const char* list = std::getenv("COMPAT_CAPTURE_FRAMES");
    // An empty folder name counts as unset. An empty list does not: capture is then enabled with
    // no frame ever due.
    if (!folder || !*folder || !list)
        return nullptr;
    auto capture = std::make_unique<Capture>();
    capture->folder = folder;
    for (const char* p = list; *p;) {
        if (*p == ',' || *p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const unsigned long ms = std::strtoul(p, &end, 10);
        // A number must end at a comma, a space or the end of the text. From "100,250x,40" the
        // middle entry is reported and skipped, leaving 40 and 100 after sorting.
        if (end == p || (*end && *end != ',' && *end != ' ') || ms > 0xFFFFFFFFul) {
            std::fprintf(stderr, "COMPAT_CAPTURE_FRAMES: not a time in milliseconds: %s\n", p);
            while (*p && *p != ',' && *p != ' ')
                ++p;
            continue;
        }
        capture->times.push_back(static_cast<DWORD>(ms));
        p = end;
    }
    // CaptureDue looks only at the next time and CaptureAtPresent stops at the first later one, so
    // both rely on ascending order.
    std::sort(capture->times.begin(), capture->times.end());
    capture->times.erase(std::unique(capture->times.begin(), capture->times.end()), capture->times.end());
    // An existing folder is fine. Other failures are only reported here, and the later writes then
    // fail with their own messages.
    if (mkdir(folder, 0777) != 0 && errno != EEXIST)
        std::fprintf(stderr, "COMPAT_CAPTURE_DIR: cannot make %s: %s\n", folder, std::strerror(errno));
    return capture;
}

Capture* State()
{
    // The environment is read on the first call only, and a null result is kept just the same.
    static const std::unique_ptr<Capture> capture = ReadEnvironment();
    return capture.get();
}

// The program's test clock, or the tick count from the first frame shown.
DWORD Now(Capture& c)
{
    DWORD ms = 0;
    if (sdl::ReadScriptedInputClock(&ms))
        return ms;
    // Zero is the first call that gets here, which may come from CaptureDue before a frame is
    // shown.
    if (!c.ticking) {
        c.ticking = true;
        c.firstTick = GetTickCount();
    }
    // Unsigned subtraction survives the tick count wrapping: from 0xFFFFFFF0 to 0x10 is 0x20, or
    // 32 ms.
    return GetTickCount() - c.firstTick;
}

std::string FramePath(const Capture& c, DWORD ms, const char* extension)
{
    char name[32];
    // 1500 with "png" gives "/frame-001500.png". The largest DWORD has ten digits and still fits
    // the buffer.
    std::snprintf(name, sizeof name, "/frame-%06lu.%s", static_cast<unsigned long>(ms), extension);
    return c.folder + name;
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    // Highest byte first, as PNG wants: 640 becomes 00 00 02 80.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size)
{
    Put32(out, static_cast<uint32_t>(size));
    // Marks the start of the type, because the checksum covers type and data but not the length
    // before them.
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(size + 4))));
}

int Paeth(int a, int b, int c)
{
    // With a=50, b=60 and c=40, p is 70 and the distances are 20, 10 and 30, so b is chosen. Ties
    // must go to a, then b, or decoders would rebuild other bytes.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Each row with the filter that leaves the smallest sum of bytes taken as signed, which packs best.
std::vector<unsigned char> FilteredRows(const std::vector<D3DCOLOR>& argb, UINT width, UINT height)
{
    const size_t stride = size_t(width) * 3;
    std::vector<unsigned char> rgb(stride * height);
    for (size_t i = 0; i < argb.size() && i < size_t(width) * height; ++i) {
        // Alpha is dropped: 0xFF336699 becomes 33 66 99.
        rgb[i * 3] = static_cast<unsigned char>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(argb[i]);
    }
    std::vector<unsigned char> out;
    out.reserve((stride + 1) * height);
    std::vector<unsigned char> trial(stride), best(stride);
    // Stands in for the row above the first one, which PNG defines as zero.
    const std::vector<unsigned char> zeros(stride, 0);
    for (UINT y = 0; y < height; ++y) {
        const unsigned char* row = rgb.data() + stride * y;
        const unsigned char* up = y ? row - stride : zeros.data();
        long bestCost = -1;
        unsigned char bestType = 0;
        for (unsigned char type = 0; type < 5; ++type) {
            long cost = 0;
            for (size_t i = 0; i < stride; ++i) {
                // Three bytes back is the same channel of the pixel to the left; pixels beyond the
                // left edge count as zero.
                const int a = i >= 3 ? row[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
                const int predicted = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : Paeth(a, b, c);
                // The difference wraps at 256: 5 less a prediction of 10 is stored as 251, which
                // counts as -5 and costs 5.
                trial[i] = static_cast<unsigned char>(row[i] - predicted);
                cost += std::abs(static_cast<signed char>(trial[i]));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = type;
                // The swap avoids a copy; the old contents now in trial are fully overwritten by
                // the next filter.
                best.swap(trial);
            }
        }
        // The filter number leads its row, which is why a row takes stride + 1 bytes.
        out.push_back(bestType);
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

} // namespace

bool WritePng(const std::string& path, const std::vector<D3DCOLOR>& argb, UINT width, UINT height)
{
    if (width == 0 || height == 0 || argb.size() < size_t(width) * height)
        return false;
    const std::vector<unsigned char> raw = FilteredRows(argb, width, height);
    // Holds the worst-case size going in; compress2 replaces it with the size really used, which
    // the IDAT chunk needs.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    Chunk(file, "IHDR", header.data(), header.size());
    Chunk(file, "IDAT", packed.data(), packedSize);
    Chunk(file, "IEND", nullptr, 0);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing comes first so that it happens even after a short write, and a failed close counts
    // as a failed file.
    return std::fclose(f) == 0 && written;
}

bool CaptureEnabled() { return State() != nullptr; }

bool CaptureDue()
{
    Capture* c = State();
    return c && c->next < c->times.size() && c->times[c->next] <= Now(*c);
}

void CaptureNote(const char* line)
{
    // Lines are dropped unless a capture is due. On a running clock a frame can fall due part way
    // through, and its notes begin there.
    if (!line || !CaptureDue())
        return;
    Capture& c = *State();
    c.notes += line;
    c.notes += '\n';
}

void CaptureAtPresent(Gpu& gpu, GpuStorage* backBuffer)
{
    Capture* c = State();
    if (!c)
        return;
    // Read once, so the whole list is judged against the same moment.
    const DWORD now = Now(*c);
    std::vector<DWORD> due;
    // One frame can serve several times: at 130 ms, requests for 100 and 120 both get this picture
    // under their own names.
    while (c->next < c->times.size() && c->times[c->next] <= now)
        due.push_back(c->times[c->next++]);
    if (!due.empty()) {
        std::vector<D3DCOLOR> pixels;
        // With a null back buffer this is false, which also keeps the loop from reading its width
        // and height.
        const bool read = backBuffer && gpu.ReadColour(backBuffer, &pixels);
        for (DWORD ms : due) {
            const std::string png = FramePath(*c, ms, "png");
            if (!read || !WritePng(png, pixels, backBuffer->width, backBuffer->height))
                std::fprintf(stderr, "COMPAT_CAPTURE_DIR: cannot write %s\n", png.c_str());
            // The notes are written even when the picture could not be.
            if (FILE* f = std::fopen(FramePath(*c, ms, "txt").c_str(), "wb")) {
                std::fwrite(c->notes.data(), 1, c->notes.size(), f);
                std::fclose(f);
            }
        }
    }
    // Cleared at each present, due or not, so notes never run over into a later frame.
    c->notes.clear();
}

} // namespace compat::d3d9
