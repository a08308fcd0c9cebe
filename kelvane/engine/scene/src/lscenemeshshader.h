// The mesh draw shader and the HLSL it generates: one vertex shader per lighting configuration (and a
// pixel shader per light set for per-pixel lighting), kept in two module-wide caches. The generated
// text is in lscenemeshshadergen.cpp, the caches in lscenemeshshaders.cpp, the draw shader's states
// and constants in lscenemesh-renderpc.cpp.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrshader.h"

#include <cstdint>

namespace Kelvane_lib {

// Registers of the generated vertex shaders.
namespace lMeshRegisters {
constexpr uint32_t kWvp = 0, kAmbient = 4, kDiffuse = 5, kSpecular = 6, kPower = 7, kViewPos = 8;
constexpr uint32_t kHarmonics = 9, kShadow = 17, kWorld = 21, kFog = 25, kFirstLight = 26;
constexpr uint32_t kMaxMatrix = 40; // bone palette entries, three registers each
// Pixel shaders.
constexpr uint32_t kPixelPower = 0, kPixelViewPos = 1, kPixelDiffuse = 2, kPixelFirstLight = 3;
// Lights 0 to 100 are written; further ones are left out.
constexpr uint32_t kMaxLights = 101;
} // namespace lMeshRegisters

// Growable text for the generator.
class lShaderText {
public:
    void Add(const char* text);
    void AddF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* CStr() const { return m_text.IsEmpty() ? "" : m_text.Data(); }
    int Length() const { return m_text.IsEmpty() ? 0 : m_text.Size() - 1; }

private:
    lArray<char> m_text; // with its closing NUL once anything was added
};

class MeshDrawShader : public lrDefaultDrawShader {
public:
    // One light as the shaders' registers take it.
    struct lightInfo {
        lmVector4 m_vPosition;  // w = 1
        lmVector4 m_vDirection; // w = 1
        lmVector4 m_vAmbient;
        lmVector4 m_vDiffuse;
        lmVector4 m_vSpecular;
        lmVector4 m_vAttenuation; // x constant, y linear, z quadratic, w range
        lmVector4 m_vSpot;        // x cos inner half-angle, y cos outer half-angle, z falloff, w = 1
    };
    enum { kPointList = 0, kDirectionalList = 1, kSpotList = 2 };

    // The vertex-shader configuration. The shadow flag is part of the key, so that a shadowed draw
    // never gets a shader generated without shadow coordinates.
    struct VertexKey {
        uint32_t m_uPointLights = 0;
        uint32_t m_uDirLights = 0;
        uint32_t m_uSpotLights = 0;
        bool m_bHarmonics = false;
        uint32_t m_uFogMode = 0; // 0 none, 1 linear, 2 exponential, 3 exponential squared
        bool m_bSpecular = false;
        uint32_t m_uBoneCount = 0; // non-zero: skinned
        bool m_bVertexColours = false;
        bool m_bPerPixel = false;
        bool m_bShadow = false;
        bool operator==(const VertexKey& o) const;
    };
    struct vshaderHLSL {
        lrHLSLVertexShaderInline* m_pShader;
        VertexKey m_Key;
        uint32_t m_uFirstLightRegister;
        uint32_t m_uFirstBoneRegister;
    };
    struct pshaderHLSL {
        lrHLSLPixelShaderInline* m_pShader;
        uint32_t m_uPointLights, m_uDirLights, m_uSpotLights;
        bool m_bSpecular;
        uint32_t m_uFirstLightRegister;
    };

    MeshDrawShader() { lmMatrix4::Identity(m_mShadow); }
    ~MeshDrawShader() override = default;
    bool Select(lrRenderContext& context) override;
    bool SetupGeometry(lrRenderContext& context) override;

    void AddLight(int list, const lmVector4& position, const lmVector4& direction, const lmVector4& ambient,
                  const lmVector4& diffuse, const lmVector4& specular, const lmVector4& attenuation,
                  const lmVector4& spot);
    void SetMaterial(const lmVector4& ambient, const lmVector4& diffuse, const lmVector4& specular, float power);
    void SetObjectColour(uint32_t colour);
    // Each matrix transposed, its first three rows from the first bone register on.
    void SetBoneMatrices(const lmMatrix4* palette, int size);

    // The caches: a hit returns the compiled shader of the configuration, a miss generates it.
    static lrHLSLVertexShaderInline* GetVertexShader(const VertexKey& key, uint32_t* firstLightRegister,
                                                     uint32_t* firstBoneRegister);
    static lrHLSLPixelShaderInline* GetPixelShader(uint32_t points, uint32_t directionals, uint32_t spots,
                                                   bool specular, uint32_t* firstLightRegister);
    static const vshaderHLSL& GenerateVertexShader(const VertexKey& key);
    static const pshaderHLSL& GeneratePixelShader(uint32_t points, uint32_t directionals, uint32_t spots,
                                                  bool specular);
    static void Precompile();
    // The ten configurations Precompile compiles.
    static const VertexKey* PrecompiledKeys(int* count);
    // Frees both caches and their shaders.
    static void ReleaseCaches();

    // The generated texts (no compilation). Vertex: the register where the bone palette starts.
    static void VertexShaderText(const VertexKey& key, lShaderText& out, uint32_t* firstBoneRegister);
    static void PixelShaderText(uint32_t points, uint32_t directionals, uint32_t spots, bool specular,
                                lShaderText& out);

    bool m_bHarmonics = false;
    bool m_bLights = true;
    bool m_bSpecular = true;
    bool m_bObjectColour = false;
    bool m_bShadowReceiver = false;
    bool m_bVertexColours = false;
    bool m_bPerPixel = false;
    float m_fSpecularPower = 0.0f;
    uint32_t m_uBoneCount = 0;
    uint32_t m_uFogMode = 0;
    uint32_t m_uFogColour = 0;
    uint32_t m_uAddressU = 1, m_uAddressV = 1, m_uAddressW = 1; // D3DTADDRESS: 1 wrap
    uint32_t m_uFirstBoneRegister = 0;
    lmMatrix4 m_mShadow;
    bool m_bAlphaTestWhenBlending = true;
    lArray<lightInfo> m_Lights[3]; // point, directional, spot
};

} // namespace Kelvane_lib
