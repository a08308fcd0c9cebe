// Shader programs for the device tests: a text assembled by D3DX and made into the device's shader,
// with a test failure (and null) when either refuses it.
#pragma once

#include "compat/d3d9.h"
#include "compat/d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>

inline ID3DXBuffer* AssembleProgram(const char* text)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors)
        errors->Release();
    return code;
}

inline IDirect3DVertexShader9* MakeVertexProgram(IDirect3DDevice9* device, const char* text)
{
    ID3DXBuffer* code = AssembleProgram(text);
    IDirect3DVertexShader9* s = nullptr;
    if (code) {
        EXPECT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &s), D3D_OK);
        code->Release();
    }
    return s;
}

inline IDirect3DPixelShader9* MakePixelProgram(IDirect3DDevice9* device, const char* text)
{
    ID3DXBuffer* code = AssembleProgram(text);
    IDirect3DPixelShader9* s = nullptr;
    if (code) {
        EXPECT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &s), D3D_OK);
        code->Release();
    }
    return s;
}
