// Reading the demo pack: every deflated entry opened by name through the pack reader and read whole,
// against zlib inflating the same streams straight from the same bytes in memory (one inflate call per
// entry into a buffer of its size: the least work zlib can do), both in every iteration; the counter
// "ratio" is the reader's rate over zlib's. Also every entry, stored ones included, through the reader,
// and the reader's Adler-32 beside zlib's over the whole pack's bytes.
// Both sides read a pack that is already in memory: the reader through the platform's mapping, zlib
// from a copy read beforehand.
//
//   pack_bench [--pack FILE] [benchmark options]    (default: the release build's gamedata-pack)
#include "data/packformat.h"
#include "data/packreader.h"
#include "packchecksum.h"
#include "quiet_log.h"

#include "kelvane/platform/liostream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

std::string g_packPath = SKARN_BENCH_PACK;

struct Pack {
    PackReader reader;
    std::vector<uint8_t> bytes; // the same file, for zlib
    std::vector<fileEntry> deflated;
    std::vector<fileEntry> all;
    uint64_t deflatedBytes = 0;
    uint64_t allBytes = 0;
    std::vector<uint8_t> out;

    Pack()
    {
        Kelvane_lib::test::QuietLog();
        std::ifstream file(g_packPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (bytes.empty() || !reader.LoadFile(g_packPath.c_str())) {
            std::fprintf(stderr, "pack_bench: cannot mount %s\n", g_packPath.c_str());
            std::exit(1);
        }
        size_t largest = 0;
        for (const fileEntry& entry : reader.GetPack(0).m_directory) {
            all.push_back(entry);
            allBytes += entry.size;
            if (entry.method == kPackMethod_Deflated) {
                deflated.push_back(entry);
                deflatedBytes += entry.size;
            }
            largest = std::max<size_t>(largest, entry.size);
        }
        out.resize(largest + 1);
    }
};

Pack& GetPack()
{
    static Pack pack;
    return pack;
}

// Opens each entry by its name and reads it whole in one call.
void ReadThroughReader(Pack& pack, const std::vector<fileEntry>& entries, benchmark::State& state)
{
    for (const fileEntry& entry : entries) {
        std::unique_ptr<lIOStreamSeekable> stream(pack.reader.Open(entry.name));
        if (!stream || stream->Read(pack.out.data(), static_cast<int32_t>(entry.size)) != static_cast<int32_t>(entry.size)) {
            state.SkipWithError("an entry did not read back");
            return;
        }
        benchmark::DoNotOptimize(pack.out.data());
    }
}

void InflateWithZlib(Pack& pack, benchmark::State& state)
{
    for (const fileEntry& entry : pack.deflated) {
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) {
            state.SkipWithError("inflateInit");
            return;
        }
        z.next_in = pack.bytes.data() + entry.offset;
        z.avail_in = static_cast<uInt>(pack.bytes.size() - entry.offset);
        z.next_out = pack.out.data();
        z.avail_out = entry.size;
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END || z.total_out != entry.size) {
            state.SkipWithError("an entry did not inflate");
            return;
        }
        benchmark::DoNotOptimize(pack.out.data());
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Both sides in every iteration, in turns, so a noisy neighbour slows both alike. The time is the
// reader's; "ratio" is zlib's time over the reader's, the reader's rate in zlib's.
void Deflated(benchmark::State& state)
{
    Pack& pack = GetPack();
    double zlib = 0.0, reader = 0.0;
    bool zlibFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const Clock::time_point t0 = Clock::now();
            if ((side == 0) == zlibFirst) {
                InflateWithZlib(pack, state);
                zlib += Seconds(t0);
            } else {
                ReadThroughReader(pack, pack.deflated, state);
                const double t = Seconds(t0);
                reader += t;
                state.SetIterationTime(t);
            }
        }
        zlibFirst = !zlibFirst;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * pack.deflatedBytes));
    state.counters["entries"] = double(pack.deflated.size());
    state.counters["ratio"] = reader > 0.0 ? zlib / reader : 0.0;
}

void All(benchmark::State& state)
{
    Pack& pack = GetPack();
    for (auto _ : state)
        ReadThroughReader(pack, pack.all, state);
    state.SetBytesProcessed(int64_t(state.iterations() * pack.allBytes));
    state.counters["entries"] = double(pack.all.size());
}

// The stream checksum the reader takes over from zlib, on the same bytes.
template <bool kOurs>
void Adler(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetPack().bytes;
    for (auto _ : state) {
        const uint32_t sum = kOurs ? PackAdler32(kPackAdlerStart, bytes.data(), bytes.size())
                                   : uint32_t(adler32(1, bytes.data(), uInt(bytes.size())));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--pack") == 0) {
            g_packPath = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    benchmark::RegisterBenchmark("pack/deflated", Deflated)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pack/all", All)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("adler/ours", Adler<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("adler/zlib", Adler<false>)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
