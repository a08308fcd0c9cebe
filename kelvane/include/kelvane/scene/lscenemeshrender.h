// What the caller fills to draw a scene mesh with lSceneMesh::RenderOptions: ambient harmonics, the
// lights (animation nodes bound to scene lights), fog, a shadow matrix and a flags word choosing what
// is drawn and how.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/scene/lsphericalharmonics.h"

#include <cstdint>

namespace Kelvane_lib {

class lAnimNode;

struct lSceneMeshRenderOptions {
    enum : uint32_t {
        kLights = 1u << 0,             // the light list becomes shader lights
        kHarmonics = 1u << 1,          // ambient harmonics (with the lights of kLightsToHarmonics)
        kSpecular = 1u << 2,           // in effect only with a specular power above 0
        kShadowReceiver = 1u << 3,     // the shadow matrix and the shadow pixel program
        kTextures = 1u << 4,
        kWireframe = 1u << 5,
        kMaterialColours = 1u << 6,    // otherwise a white material
        kBoneBoxes = 1u << 8,          // debug: a box at every bone (unless kNoSkinning)
        kSurfaceColours = 1u << 9,     // debug: every surface in its own flat colour, lights off
        kNoSkinning = 1u << 10,        // also suppresses the bone boxes
        kObjectColour = 1u << 11,      // one colour made from the object colour field
        kMaterialAmbient = 1u << 12,   // otherwise ambient is zero
        kVertexColoursOnly = 1u << 13, // lights and per-pixel lighting off
        kBindBoxes = 1u << 14,         // debug: a box at every bone's bind matrix
        kSkinning = 1u << 15,
        kLightsToHarmonics = 1u << 16, // the lights go into the ambient harmonics instead
        kFog = 1u << 17,
        kNoDepthWrite = 1u << 18,
        kNoDepthTest = 1u << 19,
        kPerPixel = 1u << 20,
    };
    static constexpr uint32_t kDefaultFlags = 95; // lights, harmonics, specular, shadow, textures, material

    lSceneMeshRenderOptions();

    lSphericalHarmonics m_Harmonics; // zero
    void* m_pReserved = nullptr;     // not read by the engine
    lmMatrix4 m_mShadow;             // identity
    uint32_t m_uObjectColour = 0;    // increased by every draw that uses it
    uint32_t m_uReserved = 0;        // not read by the engine
    lArray<void*> m_SecondLights;    // not read by the engine
    uint32_t m_uFogMode = 1;         // 0 none, 1 linear, 2 exponential, 3 exponential squared
    uint32_t m_uFogColour = 0;       // A8R8G8B8
    float m_aFogParams[4] = {0.0f, 10000.0f, 0.0001f, 1.0f}; // x unused, y end, z 1 / (end - start), w density
    lArray<lAnimNode*> m_Lights;     // not owned; each bound to an lSceneLight
    uint32_t m_uFlags = kDefaultFlags;
};

// RGBA in 0..1 as an A8R8G8B8 word, each channel times 255 and truncated.
uint32_t PackColour(float r, float g, float b, float a);

} // namespace Kelvane_lib
