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

// The device's shader of either kind, made by its creation call.
template <class Shader>
Shader* MakeProgram(IDirect3DDevice9* device, const char* text,
                    HRESULT (IDirect3DDevice9::*create)(const DWORD*, Shader**))
{
    ID3DXBuffer* code = AssembleProgram(text);
    Shader* s = nullptr;
    if (code) {
        EXPECT_EQ((device->*create)(static_cast<const DWORD*>(code->GetBufferPointer()), &s), D3D_OK);
        code->Release();
    }
    return s;
}

inline IDirect3DVertexShader9* MakeVertexProgram(IDirect3DDevice9* device, const char* text)
{
    return MakeProgram(device, text, &IDirect3DDevice9::CreateVertexShader);
}

inline IDirect3DPixelShader9* MakePixelProgram(IDirect3DDevice9* device, const char* text)
{
    return MakeProgram(device, text, &IDirect3DDevice9::CreatePixelShader);
}
