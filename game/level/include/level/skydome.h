// SkyDome: the textured half-sphere drawn around the camera behind everything else of a track. It
// covers the upper half of the sphere and one band below the horizon, and moves with the camera so
// that only turning the view changes what of it is seen.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class lSceneMesh;

class SkyDome {
public:
    // Rings run from the top pole (ring 0) to the bottom pole; vertices ring by ring from the top.
    SkyDome(int segments, int rings, float radius);
    ~SkyDome();
    SkyDome(const SkyDome&) = delete;
    SkyDome& operator=(const SkyDome&) = delete;

    // Draws the dome centred on the current camera with the texture.
    void Render(const RcPtr<lrTextureResourcePC>& texture);
    // Destroys the mesh; a second call does nothing.
    void Release();

    int GetSegments() const { return m_iSegments; }
    int GetRings() const { return m_iRings; }
    lSceneMesh* GetMesh() const { return m_pMesh; }

private:
    int32_t m_iSegments;
    int32_t m_iRings;
    lSceneMesh* m_pMesh = nullptr; // owned
};

} // namespace Kelvane_lib
