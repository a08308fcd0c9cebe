// What a new mesh-shader configuration costs inside a frame, before GL sees it: writing its HLSL text
// and translating that text to GLSL, for each of the ten configurations compiled at start-up and for
// a per-pixel pixel shader with three lights.
#include "lscenemeshshader.h"

#include "compat/d3dx9.h"

#include <benchmark/benchmark.h>

using namespace Kelvane_lib;

namespace {

const MeshDrawShader::VertexKey& Key(int64_t index)
{
    int count = 0;
    const MeshDrawShader::VertexKey* keys = MeshDrawShader::PrecompiledKeys(&count);
    return keys[index % count];
}

void Compile(const lShaderText& text, const char* profile)
{
    ID3DXBuffer* code = nullptr;
    D3DXCompileShader(text.CStr(), static_cast<UINT>(text.Length()), nullptr, nullptr, "main", profile, 0, &code,
                      nullptr, nullptr);
    if (code)
        code->Release();
    else
        throw "a generated shader did not compile";
}

void BM_VertexText(benchmark::State& state)
{
    for (auto _ : state) {
        lShaderText text;
        uint32_t bones = 0;
        MeshDrawShader::VertexShaderText(Key(state.range(0)), text, &bones);
        benchmark::DoNotOptimize(text.CStr());
    }
}
BENCHMARK(BM_VertexText)->DenseRange(0, 9);

void BM_VertexTextAndCompile(benchmark::State& state)
{
    for (auto _ : state) {
        lShaderText text;
        uint32_t bones = 0;
        MeshDrawShader::VertexShaderText(Key(state.range(0)), text, &bones);
        Compile(text, "vs_1_1");
    }
}
BENCHMARK(BM_VertexTextAndCompile)->DenseRange(0, 9);

void BM_PixelTextAndCompile(benchmark::State& state)
{
    for (auto _ : state) {
        lShaderText text;
        MeshDrawShader::PixelShaderText(1, 1, 1, true, text);
        Compile(text, "ps_2_0");
    }
}
BENCHMARK(BM_PixelTextAndCompile);

} // namespace
