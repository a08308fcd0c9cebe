// Drawing the level for one view: the sky dome behind everything, then the meshes the culling walk
// keeps, opaque first and the blended ones after all of them without depth writes.
#include "level/level.h"

#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemeshrender.h"

namespace Kelvane_lib {

namespace {

using Options = lSceneMeshRenderOptions;

// Textured, lit by the baked vertex colours, fogged.
constexpr uint32_t kLevelFlags = 0x22010;
// What is being drawn, for the options' draw-kind word: the level.
constexpr uint32_t kDrawKindLevel = 2;

void DrawMesh(lSceneMesh* mesh, bool blendedPass, void* context)
{
    Options& options = *static_cast<Options*>(context);
    if (blendedPass)
        options.m_uFlags |= Options::kNoDepthWrite;
    mesh->RenderOptions(options);
    if (blendedPass)
        options.m_uFlags &= ~Options::kNoDepthWrite;
}

} // namespace

void Level::Render(lSceneMeshRenderOptions& options)
{
    lmMatrix4 view, projection;
    lRender::GetMatrix(1, view);
    lRender::GetMatrix(2, projection);
    if (m_pSkyDome)
        m_pSkyDome->Render(m_pSkyTexture);

    const uint32_t flags = options.m_uFlags;
    options.m_uFlags = kLevelFlags;
    options.m_uReserved = kDrawKindLevel;
    DrawVisible(view, projection, &DrawMesh, &options);
    options.m_uFlags = flags;
    options.m_uReserved = 0;
}

} // namespace Kelvane_lib
