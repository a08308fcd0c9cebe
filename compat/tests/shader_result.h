// What D3DXAssembleShader or D3DXCompileShader handed back, read out of its buffers (which it
// releases): the program text of the code buffer, its stage, and the error text.
#pragma once

#include "compat/d3dx9.h"
#include "compat/shaderblob.h"

#include <gtest/gtest.h>

#include <string>

struct ShaderResult {
    HRESULT hr;
    std::string glsl;
    bool pixel = false;
    std::string errors;
};

inline ShaderResult TakeShaderResult(HRESULT hr, ID3DXBuffer* code, ID3DXBuffer* errors)
{
    ShaderResult r;
    r.hr = hr;
    EXPECT_EQ(SUCCEEDED(hr), code != nullptr);
    if (code) {
        const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
        EXPECT_EQ(code->GetBufferSize(), compat::ShaderBlobSize(function));
        const char* vertex = compat::ShaderBlobText(function, false);
        const char* pixel = compat::ShaderBlobText(function, true);
        EXPECT_TRUE((vertex != nullptr) != (pixel != nullptr)) << "a blob is one kind of stage";
        r.pixel = pixel != nullptr;
        r.glsl = vertex ? vertex : pixel ? pixel : "";
        code->Release();
    }
    if (errors) {
        r.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return r;
}
