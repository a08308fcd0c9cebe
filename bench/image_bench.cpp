// Image module rates: the texture path (any size to a power of two with a full mip chain), dithered 565,
// palette quantising, and the PNG and JPEG readers beside stb_image reading the same bytes.
#include "kelvane/image/limage.h"
#include "kelvane/image/limagecodecs.h"
#include "memory_stream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stb/stb_image.h>

using namespace Kelvane_lib;

namespace {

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

std::vector<uint8_t> Encoded(bool png)
{
    auto image = Photo(512, 512);
    test::MemoryStream out;
    if (png)
        lImage_PNGSave(image.get(), &out);
    else
        lImage_JPEGSave(image.get(), &out, "bench.jpg");
    return out.Bytes();
}

// A source of sw x sh converted to tw x th with the engine's filter 2, window 0 and the given dither.
void BM_Convert(benchmark::State& state, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, uint32_t mips,
                lImageFormat format, int32_t dither)
{
    auto image = Photo(sw, sh);
    for (auto _ : state) {
        std::unique_ptr<lImage> out(image->Convert(tw, th, mips, format, 2, 0, dither, nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * sw * sh);
}
// The texture path: any size to a power of two with a full mip chain.
BENCHMARK_CAPTURE(BM_Convert, Texture300x200To512x256, 300, 200, 512, 256, 10, lImageFormat::ARGB_8888, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, Dither565_512, 512, 512, 512, 512, 1, lImageFormat::RGB_565, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, QuantisePal8_256, 256, 256, 256, 256, 1, lImageFormat::PAL_8, 0)
    ->Unit(benchmark::kMillisecond);

template <bool Png>
void BM_EngineDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Encoded(Png);
    for (auto _ : state) {
        test::MemoryStream in(bytes);
        std::unique_ptr<lImage> image(Png ? lImage_PNGLoad(&in, "b") : lImage_JPEGLoad(&in, "b"));
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_EngineDecode<true>)->Name("BM_EngineDecodePng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecode<false>)->Name("BM_EngineDecodeJpeg")->Unit(benchmark::kMillisecond);

template <bool Png>
void BM_StbDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Encoded(Png);
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 0);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_StbDecode<true>)->Name("BM_StbDecodePng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecode<false>)->Name("BM_StbDecodeJpeg")->Unit(benchmark::kMillisecond);

} // namespace
