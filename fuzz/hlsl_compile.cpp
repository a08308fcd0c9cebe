// The HLSL compiler on arbitrary text, for a vertex and a pixel profile: it compiles or reports
// errors, and either way hands back exactly one of the two buffers.
#include "compat/d3dx9.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* profile : {"vs_1_1", "ps_2_0"}) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr = D3DXCompileShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), nullptr,
                                             nullptr, "main", profile, 0, &code, &errors, nullptr);
        if (SUCCEEDED(hr) != (code != nullptr) || FAILED(hr) != (errors != nullptr))
            std::abort();
        if (code)
            code->Release();
        if (errors)
            errors->Release();
    }
    return 0;
}
