// GroundShadow: the dark patch under a vehicle. A one-surface mesh rebuilt every frame from the
// track's triangles around the vehicle (the physics model's ground cache), lifted a little off the
// ground along its slope and textured with "3d/shadow" turned with the vehicle's yaw. The patch grows
// and spreads as the vehicle rises above the ground.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/mesh/lmeshgeom.h"

namespace Kelvane_lib {

class lSceneMesh;
class EffectsWorld;
struct lSceneMeshRenderOptions;

class GroundShadow {
public:
    // Room the mesh keeps; the per-frame build allocates nothing while within it.
    static constexpr int kVertexRoom = 300;
    static constexpr int kIndexRoom = 900;

    explicit GroundShadow(const EffectsWorld* world);
    ~GroundShadow();
    GroundShadow(const GroundShadow&) = delete;
    GroundShadow& operator=(const GroundShadow&) = delete;

    // Rebuilds the mesh from the cached triangles around the position; size is the shadow's half
    // width across the vehicle, aspect the width across over the length along it.
    void Build(const lMeshGeom::TriangleCache& cache, const lmVector3& position, const lmVector3& heading, float size,
               float aspect);
    void Render(const lSceneMeshRenderOptions& options) const;
    void Update(float) {}

    // The first contact of a ray cast 100 down from 2 above the position, or the position itself.
    lmVector3 FindGround(const lMeshGeom::TriangleCache& cache, const lmVector3& position) const;
    // Texture coordinates of a vertex q of the shadow centred on p, turned by M, of scaled size a.
    static void ShadowUV(const lmVector3& p, const lmVector3& q, const lmMatrix4& M, float a, float aspect, float& u,
                         float& v);

    lSceneMesh* GetMesh() const { return m_pMesh; }

private:
    const EffectsWorld* m_pWorld;
    lSceneMesh* m_pMesh; // owned
    lmVector3 m_corners[kVertexRoom]; // the ground corner each vertex of the last build was made from
    // Vertices by corner, open addressing over a hash of the corner (-1 an empty slot): a build looks
    // a corner up here instead of through every vertex made before it.
    static constexpr int kCornerSlots = 1024; // a power of two, over three times the room
    int16_t m_cornerSlots[kCornerSlots];
};

} // namespace Kelvane_lib
