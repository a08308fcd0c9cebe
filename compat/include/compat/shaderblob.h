// The shader code that D3DXAssembleShader (and later D3DXCompileShader) hands out and that
// CreateVertexShader / CreatePixelShader take: a small header, then the translated GLSL 3.30 text.
// Where Direct3D has byte code, this layer has a program that GL compiles at creation.
#pragma once

#include "compat/d3d9.h"

#include <cstring>

namespace compat {

constexpr DWORD kShaderBlobMagic = MAKEFOURCC('K', 'G', 'S', 'L');
constexpr DWORD kShaderBlobMaxText = 1u << 20;

struct ShaderBlobHeader {
    DWORD magic;
    DWORD version;   // the Direct3D version token: 0xFFFEmmnn for vertex, 0xFFFFmmnn for pixel programs
    DWORD textBytes; // the GLSL text with its closing NUL
};

inline bool IsPixelShaderVersion(DWORD version) { return (version & 0xFFFF0000u) == 0xFFFF0000u; }
inline bool IsVertexShaderVersion(DWORD version) { return (version & 0xFFFF0000u) == 0xFFFE0000u; }

// The GLSL text of a blob for the stage asked for, or null when the code is not such a blob.
inline const char* ShaderBlobText(const DWORD* code, bool pixel)
{
    if (!code)
        return nullptr;
    ShaderBlobHeader h;
    std::memcpy(&h, code, sizeof h);
    if (h.magic != kShaderBlobMagic || h.textBytes == 0 || h.textBytes > kShaderBlobMaxText)
        return nullptr;
    if (pixel ? !IsPixelShaderVersion(h.version) : !IsVertexShaderVersion(h.version))
        return nullptr;
    const char* text = reinterpret_cast<const char*>(code) + sizeof h;
    return text[h.textBytes - 1] == '\0' ? text : nullptr;
}

inline UINT ShaderBlobSize(const DWORD* code)
{
    ShaderBlobHeader h;
    std::memcpy(&h, code, sizeof h);
    return static_cast<UINT>(sizeof h) + h.textBytes;
}

} // namespace compat
