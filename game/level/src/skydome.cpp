#include "level/skydome.h"

#include "kelvane/object/lobject.h"
#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"

#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265f;
// The seam lies 10 degrees before azimuth 0.
constexpr float kSeamAzimuth = -0.17453292f;
// Textured, vertex colours only, no depth writes: the dome stays behind what is drawn after it.
constexpr uint32_t kSkyFlags = 0x42010;
// What is being drawn, for the options' draw-kind word (nothing in the engine reads it).
constexpr uint32_t kDrawKindLevel = 2;

} // namespace

SkyDome::SkyDome(int segments, int rings, float radius) : m_iSegments(segments), m_iRings(rings)
{
    m_pMesh = static_cast<lSceneMesh*>(lClass::CreateObject(lSceneMesh::GetStaticClass()));
    if (!m_pMesh || segments < 1 || rings < 1)
        return;
    lSceneMeshSurface& surface = m_pMesh->m_surfaceList[m_pMesh->m_surfaceList.AddDefault()];
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    surface.m_pMaterial = new lSceneMeshMaterial;

    // The angles are stepped, not computed per vertex, so every ring shares its rounding.
    const float ringStep = kPi / static_cast<float>(rings);
    const float segmentStep = 2.0f * kPi / static_cast<float>(segments);
    surface.m_vertices.SetReserve((segments + 1) * (rings + 1));
    float elevation = 1.5707964f;
    for (int i = 0; i <= rings; ++i) {
        float azimuth = kSeamAzimuth;
        for (int j = 0; j <= segments; ++j) {
            lSceneMeshVertex v = {};
            v.m_position[0] = radius * std::sin(azimuth) * std::cos(elevation);
            v.m_position[1] = radius * std::sin(elevation);
            v.m_position[2] = radius * std::cos(elevation) * std::cos(azimuth);
            for (float& c : v.m_colour)
                c = 1.0f;
            v.m_u = static_cast<float>(j) / static_cast<float>(segments);
            v.m_v = static_cast<float>(i) / static_cast<float>(rings);
            surface.m_vertices.Append(&v, 1);
            azimuth += segmentStep;
        }
        elevation -= ringStep;
    }

    // The bands from ring 1 down to one below the horizon, then the cap joining the top ring to ring 1.
    const int w = segments + 1;
    surface.m_indices.SetReserve((rings / 2 * 6 + 3) * segments);
    auto add = [&surface](int a, int b, int c) {
        for (int i : {a, b, c})
            surface.m_indices.Append(static_cast<uint16_t>(i));
    };
    for (int k = 1; k <= rings / 2; ++k) {
        for (int l = 0; l < segments; ++l) {
            add(l + k * w, l + k * w + 1, (k + 1) * w + l + 1);
            add(l + k * w, (k + 1) * w + l + 1, (k + 1) * w + l);
        }
    }
    for (int k = 0; k < segments; ++k)
        add(segments + k + 2, segments + k + 1, k);
}

SkyDome::~SkyDome() { Release(); }

void SkyDome::Release()
{
    delete m_pMesh;
    m_pMesh = nullptr;
}

void SkyDome::Render(const RcPtr<lrTextureResourcePC>& texture)
{
    if (!m_pMesh || m_pMesh->m_surfaceList.IsEmpty())
        return;
    lSceneMeshMaterial* material = m_pMesh->m_surfaceList[0].m_pMaterial;
    material->m_layers[lSceneMeshMaterial::kBaseLayer].m_pTexture = texture;
    // Both bytes of the flag pair after the colours on; the sky's flags take no material colours, so
    // neither changes how it is drawn.
    material->m_bWireframe = true;
    material->m_bFlag2 = true;
    material->m_uBlendMode = 0;

    lmMatrix4 view, camera;
    lRender::GetMatrix(1, view);
    lmMatrix4::InvertOrthonormal(camera, view);
    lmMatrix4 centred;
    lmMatrix4::Identity(centred);
    centred[3][0] = camera[3][0];
    centred[3][1] = camera[3][1];
    centred[3][2] = camera[3][2];
    lRender::PushMatrixPost(centred);
    lSceneMeshRenderOptions options;
    options.m_uFlags = kSkyFlags;
    options.m_uReserved = kDrawKindLevel;
    m_pMesh->RenderOptions(options);
    lRender::PopMatrix();
}

} // namespace Kelvane_lib
