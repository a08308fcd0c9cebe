// Image module rates: the texture path (any size to a power of two with a full mip chain), dithered 565,
// palette quantising, and the file readers beside stb_image reading the same bytes. The program ends with a
// table of ours / stb (CPU time, median of the repetitions) and what each side checks on its input.
#include "kelvane/image/limage.h"
#include "kelvane/image/limagecodecs.h"
#include "memory_stream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <vector>
#include <zlib.h>

using namespace Kelvane_lib;

namespace {

// Side of the pictures in the reader files. HdrFile also spells 512 out in its header text, so the
// two must change together.
constexpr uint32_t kSide = 512;

// Smooth ramps with a little noise, the same for every call because the seed is fixed. The noise
// is the top four bits of the generator, 0 to 15, since the low bits of such a generator repeat
// with short periods.
std::unique_ptr<lImage> Photo(uint32_t w, uint32_t h)
{
    auto image = std::make_unique<lImage>(w, h, 1, lImageFormat::ARGB_8888);
    auto* p = reinterpret_cast<uint32_t*>(image->GetLevelData(0));
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = seed >> 28;
            p[y * w + x] = 0xFF000000u | ((x * 255 / w) ^ noise) << 16 | ((y * 255 / h) + noise) << 8 | ((x + y) & 255);
        }
    return image;
}

// Flat patches with noisy seams: what run-length files hold.
uint32_t Poster(uint32_t x, uint32_t y)
{
    // Patches are 24 by 16 pixels, and the first three columns of each vary in green only. At y =
    // 0, x = 27 to 47 is one colour, a run of 21, while x = 24 to 26 differ from it.
    const uint32_t patch = (x / 24) * 7 + (y / 16) * 13;
    const uint32_t seam = (x % 24) < 3 ? (x * 31 + y * 17) & 63 : 0;
    return 0xFF000000u | ((patch * 40) & 255) << 16 | ((patch * 90 + seam) & 255) << 8 | ((patch * 20) & 255);
}

// Takes a plain function pointer. The lambdas passed in capture nothing, so they convert to it,
// and they supply the extra name argument that some of the savers want.
std::vector<uint8_t> Saved(bool (*save)(const lImage*, lIOStream*))
{
    auto image = Photo(kSide, kSide);
    test::MemoryStream out;
    save(image.get(), &out);
    return out.Bytes();
}

std::vector<uint8_t> PngFile()
{
    return Saved([](const lImage* i, lIOStream* s) { return lImage_PNGSave(i, s); });
}
std::vector<uint8_t> JpegFile()
{
    return Saved([](const lImage* i, lIOStream* s) { return lImage_JPEGSave(i, s, "bench.jpg"); });
}
std::vector<uint8_t> TgaFile()
{
    return Saved([](const lImage* i, lIOStream* s) { return lImage_TGASave(i, s, "bench.tga"); });
}

// Low byte first, as TGA and BMP store their numbers. The scanline width in HdrFile is high byte
// first and is written there by hand.
void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x);
    Put16(v, x >> 16);
}

// Type 10, 32 bits, top-left origin; packets stay within a row, as most writers keep them.
std::vector<uint8_t> TgaRleFile()
{
    // Twelve bytes up to the image origin; width, height, depth and descriptor below complete the
    // 18-byte header. Descriptor 0x28 is the top-left origin bit, 0x20, plus 8 alpha bits.
    std::vector<uint8_t> v = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(v, kSide);
    Put16(v, kSide);
    v.push_back(32);
    v.push_back(0x28);
    auto pixel = [&](uint32_t c) { Put32(v, c); };
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide;) {
            // A packet's count has seven bits and is stored less one, hence the limit of 128. The
            // run of 21 at x = 27 in row 0 becomes the byte 0x94 (0x80 | 20) and one colour, and x
            // goes on to 48.
            uint32_t run = 1;
            while (x + run < kSide && run < 128 && Poster(x + run, y) == Poster(x, y))
                ++run;
            if (run > 1) {
                v.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                pixel(Poster(x, y));
                x += run;
                continue;
            }
            // Pixel x is known to differ from its right neighbour or to end the row, so it is
            // literal at once. The literal grows until the next pixel starts a pair: for A B C C
            // it stops at 2, writes the count byte 1 with A and B, and leaves the Cs to a run
            // packet.
            uint32_t literal = 1;
            while (x + literal < kSide && literal < 128 &&
                   (x + literal + 1 >= kSide || Poster(x + literal, y) != Poster(x + literal + 1, y)))
                ++literal;
            v.push_back(static_cast<uint8_t>(literal - 1));
            for (uint32_t i = 0; i < literal; ++i)
                pixel(Poster(x + i, y));
            x += literal;
        }
    return v;
}

// 24 bits, bottom-up, no compression.
std::vector<uint8_t> BmpFile()
{
    auto image = Photo(kSide, kSide);
    const auto* p = reinterpret_cast<const uint32_t*>(image->GetLevelData(0));
    const uint32_t pixelBytes = kSide * kSide * 3;
    std::vector<uint8_t> v = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels. With 786432 pixel bytes the file size is 786486.
    Put32(v, 54 + pixelBytes);
    Put32(v, 0);
    Put32(v, 54);
    // Info header size, width and height. The positive height is what marks the rows as bottom-up.
    for (uint32_t x : {40u, kSide, kSide})
        Put32(v, x);
    Put16(v, 1);
    Put16(v, 24);
    for (uint32_t x : {0u, pixelBytes, 2835u, 2835u, 0u, 0u})
        Put32(v, x);
    // BMP rows are padded to four bytes. A row here is 512 * 3 = 1536 bytes, already a multiple of
    // four, so no padding is written; a side that is not a multiple of four would need it. The
    // test comes before the decrement, so the unsigned y runs from 511 down to 0.
    for (uint32_t y = kSide; y-- > 0;)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t c = p[y * kSide + x];
            v.insert(v.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
        }
    return v;
}

// Radiance RGBE with run-length scanlines: a bright ramp over a sky, light that repeats where it is flat.
std::vector<uint8_t> HdrFile()
{
    const char header[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y 512 +X 512\n";
    // Less one, to leave out the string's terminating zero.
    std::vector<uint8_t> v(header, header + sizeof(header) - 1);
    std::vector<uint8_t> row(kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const float band = (x / 64) % 2 ? 0.2f : 0.2f + 8.0f * x / kSide;
            const float rgb[3] = {band, 0.3f + 0.5f * y / kSide, (y / 32) % 3 ? 0.6f : 2.0f};
            const float top = std::fmax(rgb[0], std::fmax(rgb[1], rgb[2]));
            int e;
            // frexp splits top into a fraction from 0.5 up to 1 and a power of two, so the largest
            // channel lands in 128 to 255 and the others share its exponent. For 0.2, 0.3 and 2.0,
            // e is 2 and the scale 64: the bytes are 12, 19, 128 and the exponent byte 130. Blue
            // is at least 0.6, so top is never zero.
            const float scale = std::frexp(top, &e) * 256.0f / top;
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = static_cast<uint8_t>(rgb[c] * scale);
            row[4 * x + 3] = static_cast<uint8_t>(e + 128);
        }
        // Two bytes of 2 announce a run-length scanline, followed by the width with the high byte
        // first: 2, 0 for 512. The four components then follow one after another, each packed for
        // the whole row.
        v.insert(v.end(), {2, 2, kSide >> 8, kSide & 255});
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t x = 0; x < kSide;) {
                auto at = [&](uint32_t i) { return row[4 * i + c]; };
                uint32_t run = 1;
                // The code byte is 128 + run and must fit in 255, so a run stops at 127.
                while (x + run < kSide && run < 127 && at(x + run) == at(x))
                    ++run;
                if (run >= 4) {
                    v.insert(v.end(), {static_cast<uint8_t>(128 + run), at(x)});
                    x += run;
                    continue;
                }
                // Literals take in repeats shorter than four and stop where four equal bytes
                // begin. For 5 5 9 9 9 9 inside a row the output is 2, 5, 5 and then 132, 9. Codes
                // up to 128 mean a literal, which is why this count may reach 128.
                uint32_t literal = 0;
                while (x + literal < kSide && literal < 128 &&
                       !(x + literal + 3 < kSide && at(x + literal) == at(x + literal + 1) &&
                         at(x + literal) == at(x + literal + 2) && at(x + literal) == at(x + literal + 3)))
                    ++literal;
                if (literal == 0)
                    continue;
                v.push_back(static_cast<uint8_t>(literal));
                for (uint32_t i = 0; i < literal; ++i)
                    v.push_back(at(x + i));
                x += literal;
            }
    }
    return v;
}

// A source of sw x sh converted to tw x th with the engine's filter 2, window 0 and the given dither.
void BM_Convert(benchmark::State& state, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, uint32_t mips,
                lImageFormat format, int32_t dither)
{
    // The source is made outside the timed loop. Each result is freed inside it, so allocation and
    // release of the output count towards the time.
    auto image = Photo(sw, sh);
    for (auto _ : state) {
        std::unique_ptr<lImage> out(image->Convert(tw, th, mips, format, 2, 0, dither, nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    // Items are source pixels, not output pixels: the 300 by 200 case counts 60000 per iteration
    // although it writes a larger image and its mip levels.
    state.SetItemsProcessed(state.iterations() * sw * sh);
}
// The texture path: any size to a power of two with a full mip chain.
BENCHMARK_CAPTURE(BM_Convert, Texture300x200To512x256, 300, 200, 512, 256, 10, lImageFormat::ARGB_8888, 1)
    ->Unit(benchmark::kMillisecond);
// Same size in and out with a single level, so no mip chain enters the figure.
BENCHMARK_CAPTURE(BM_Convert, Dither565_512, 512, 512, 512, 512, 1, lImageFormat::RGB_565, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, QuantisePal8_256, 256, 256, 256, 256, 1, lImageFormat::PAL_8, 0)
    ->Unit(benchmark::kMillisecond);

// One file read by both sides, and what each side checks on the way.
struct Reader {
    // Prefix of the benchmark names and key of the cache in FileOf. Two readers with the same name
    // would share one file and one row of times.
    const char* name;
    std::vector<uint8_t> (*file)();
    lImage* (*ours)(lIOStreamSeekable*, const char*);
    bool hdr; // stb reads Radiance files only as floats, with the exponent applied
    const char* oursChecks;
    const char* stbChecks;
};

// The benchmarks keep pointers to these entries, so the array must outlive the run. PNG has to
// stay first, because BM_PngChecks takes its file from index 0.
const Reader kReaders[] = {
    {"PNG", PngFile, lImage_PNGLoad, false, "CRC-32 of every chunk, zlib Adler-32, sizes against the file",
     "no CRC-32, no Adler-32; sizes"},
    {"JPEG", JpegFile, lImage_JPEGLoad, false, "libjpeg's marker and table checks, size cap",
     "its marker and table checks, size cap"},
    {"TGA-raw", TgaFile, lImage_TGALoad, false, "type and depth, size cap, pixels against the file; short read fails",
     "type and depth, size cap; a short file is no error"},
    {"TGA-RLE", TgaRleFile, lImage_TGALoad, false, "as raw, packets cut at the image end",
     "as raw, packets cut at the image end"},
    {"BMP", BmpFile, lImage_DIBLoad::LoadBitmapWindows, false,
     "header sizes, data offset, size cap, rows against the file; short read fails",
     "header sizes, size cap; a short file is no error"},
    {"HDR", HdrFile, lImage_HDRLoad, true,
     "scanline width, runs cut at the row end, size cap; short read fails; RGBE bytes out",
     "scanline width, runs against the row; a short file is no error; floats out (ldexp)"},
};

// Each file is made on the first request and kept, so both sides read the same bytes. References
// into a std::map stay valid when other keys are added, so callers may hold on to the result.
const std::vector<uint8_t>& FileOf(const Reader& reader)
{
    static std::map<std::string, std::vector<uint8_t>> files;
    auto& bytes = files[reader.name];
    if (bytes.empty())
        bytes = reader.file();
    return bytes;
}

void BM_Ours(benchmark::State& state, const Reader* reader)
{
    test::MemoryStream in(FileOf(*reader));
    for (auto _ : state) {
        // The previous read left the stream further on, so every iteration starts by rewinding it.
        in.Seek(0, lSeek_Begin);
        std::unique_ptr<lImage> image(reader->ours(&in, "b"));
        if (!image)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(image.get());
    }
    state.SetLabel(reader->oursChecks);
}

void BM_Stb(benchmark::State& state, const Reader* reader)
{
    const std::vector<uint8_t>& bytes = FileOf(*reader);
    for (auto _ : state) {
        int w, h, n;
        // The final 0 asks stb for as many channels as the file has, without conversion.
        void* pixels = reader->hdr ? static_cast<void*>(stbi_loadf_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 0))
                                   : static_cast<void*>(stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 0));
        if (!pixels)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetLabel(reader->stbChecks);
}

// What the PNG reader's own checks cost: CRC-32 over every chunk after the signature and Adler-32 over the
// inflated rows, as libpng and zlib compute them on the way. Ours less this is a like-for-like figure.
void BM_PngChecks(benchmark::State& state)
{
    const std::vector<uint8_t>& png = FileOf(kReaders[0]);
    std::vector<uint8_t> idat;
    std::vector<std::pair<size_t, size_t>> chunks; // type and data of each chunk
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. IHDR at 8 has length
    // 13: its checked span starts at 12 and is 17 bytes long, as the CRC covers type and data but
    // not the length, and the next chunk is at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        chunks.emplace_back(at + 4, length + 4);
        // The IDAT chunks together hold one zlib stream, so their data is joined before it is
        // inflated.
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            idat.insert(idat.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    // Room for 32-bit rows, each led by its filter byte. uncompress sets size to the length it
    // really wrote, and only that much is summed below. Inflating happens before the timed loop,
    // so the figure holds the checksums alone.
    std::vector<uint8_t> rows((kSide * 4 + 1) * kSide);
    uLongf size = uLongf(rows.size());
    uncompress(rows.data(), &size, idat.data(), uLong(idat.size()));
    for (auto _ : state) {
        uLong crc = 0;
        // Each chunk gets its own CRC starting from 0. The xor merely folds them into one value,
        // so that none of the work can be dropped.
        for (const auto& [start, count] : chunks)
            crc ^= crc32(0, &png[start], uInt(count));
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(adler32(1, rows.data(), uInt(size)));
    }
}

// Keeps the median CPU time of each run for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions only the aggregate called median is kept; a benchmark run once keeps
        // its single time. Failed runs are left out. The key is the bare function name, such as
        // PNG/ours, without the suffix for repetitions.
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration ? run.repetitions <= 1
                                                                        : run.aggregate_name == "median"))
                m_times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        // The base class still prints its usual console lines.
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const
    {
        std::printf("\nours / stb_image, CPU time, median of the repetitions\n");
        std::printf("%-28s %9s %9s %7s  %s\n", "measure", "ours ms", "stb ms", "ratio", "checks: ours | stb");
        for (const Reader& reader : kReaders) {
            const std::string name = reader.name;
            const double ours = Time(name + "/ours"), stb = Time(name + "/stb");
            // A zero means that a filter or a failure left the side without a time. The row is
            // then dropped, which also keeps the ratio from dividing by zero.
            if (ours > 0 && stb > 0)
                std::printf("%-28s %9.3f %9.3f %7.3f  %s | %s\n", reader.name, ours, stb, ours / stb, reader.oursChecks,
                            reader.stbChecks);
        }
        // For example, 3.0 ms for ours, 0.5 ms of checks and 2.0 ms for stb print 2.5 against 2.0,
        // a ratio of 1.25.
        const double png = Time("PNG/ours"), checks = Time("PNG/checks"), stb = Time("PNG/stb");
        if (png > 0 && checks > 0 && stb > 0)
            std::printf("%-28s %9.3f %9.3f %7.3f  ours less the time of its CRC-32 and Adler-32 (%.3f ms)\n",
                        "PNG without its checks", png - checks, stb, (png - checks) / stb, checks);
    }

private:
    // The time comes in the unit the benchmark was registered with. The table's ms headings hold
    // because main registers all of these in milliseconds.
    double Time(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // The names built here, with /ours, /stb and PNG/checks, are the ones PrintTable looks up.
    // Renaming one in only one place makes its row vanish without an error.
    for (const Reader& reader : kReaders) {
        const std::string name = reader.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), BM_Ours, &reader)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark((name + "/stb").c_str(), BM_Stb, &reader)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("PNG/checks", BM_PngChecks)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    // Initialize takes the library's own flags out of argv. Whatever is left over is reported as
    // unknown and ends the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its times only once the run is over, so the table comes last.
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
