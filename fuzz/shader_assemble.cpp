// The shader assembler on arbitrary text: it translates or reports errors, never both, and what it
// hands back is a well-formed code blob for the stage the text names, or an error text.
#include "compat/d3dx9.h"
#include "compat/shaderblob.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), nullptr,
                                          nullptr, 0, &code, &errors);
    if (SUCCEEDED(hr) != (code != nullptr) || FAILED(hr) != (errors != nullptr))
        std::abort();
    if (code) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        compat::ShaderBlobHeader header;
        std::memcpy(&header, words, sizeof header);
        const bool pixel = compat::IsPixelShaderVersion(header.version);
        const char* text = compat::ShaderBlobText(words, pixel);
        if (!text || compat::ShaderBlobSize(words) != code->GetBufferSize() ||
            std::strlen(text) + 1 != header.textBytes)
            std::abort();
        code->Release();
    }
    if (errors) {
        const char* text = static_cast<const char*>(errors->GetBufferPointer());
        const DWORD bytes = errors->GetBufferSize();
        if (bytes < 2 || text[bytes - 1] != '\0' || std::strlen(text) + 1 != bytes)
            std::abort();
        errors->Release();
    }
    return 0;
}
