/*
 * Builds a patch of triangles that hugs the track beneath an object and draws it with a shadow
 * texture. Build finds the ground with a downward ray, sizes the shadow by the height above it,
 * then copies nearby triangles from the caller's cache, pulling far corners in and sharing common
 * ones. ShadowUV lays the texture over the result, centred under the object. Each Build replaces
 * the previous patch and frees the renderer's uploaded copies, and Render draws whatever the last
 * Build left.
 */
#include "effects/groundshadow.h"

#include "data/texturecache.h"
#include "effects/effectsworld.h"
#include "level/tracksplines.h"

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Kelvane_lib {

namespace {

// The ray starts this far above the position, so a point slightly sunk into the track still meets
// the surface. With a length of 100 it reaches 98 below the position.
constexpr float kRayLift = 2.0f;
constexpr float kRayLength = 100.0f;
constexpr float kLift = 0.1f; // off the ground along its normal

lmVector3 Sub(const lmVector3& a, const lmVector3& b) { return lmVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

lmVector3 Cross(const lmVector3& a, const lmVector3& b)
{
    return lmVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool SamePoint(const lmVector3& a, const lmVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float DistanceSq(const lmVector3& a, const lmVector3& b)
{
    const lmVector3 d = Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Equal corners hash alike: 0 and -0 count as one, as they compare equal.
uint32_t CornerHash(const lmVector3& c)
{
    const auto bits = [](float f) {
        const float same = f == 0.0f ? 0.0f : f;
        uint32_t u;
        std::memcpy(&u, &same, sizeof u);
        return u;
    };
    uint32_t h = bits(c.x);
    // Each pass mixes the hash before taking in the next value, so the closing 0 is there to give
    // z a mixing round of its own.
    for (const uint32_t next : {bits(c.y), bits(c.z), 0u}) {
        // Every bit of the corner reaches the low bits the slot is taken from.
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        h ^= next;
    }
    return h;
}

// The renderer keeps an uploaded copy until its cache slot is freed.
void FreeSlot(lrMemCachePC::Item& item)
{
    if (item.m_pCache && item.m_bLoaded)
        item.m_pCache->Free(item);
    else
        item.m_bLoaded = false;
}

} // namespace

GroundShadow::GroundShadow(const EffectsWorld* world) : m_pWorld(world), m_pMesh(new lSceneMesh)
{
    lSceneMeshSurface& surface = m_pMesh->m_surfaceList[m_pMesh->m_surfaceList.AddDefault()];
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    surface.m_uCullMode = lSceneMeshSurface::kCull_None;
    surface.m_vertices.SetReserve(kVertexRoom);
    surface.m_indices.SetReserve(kIndexRoom);
    auto* material = new lSceneMeshMaterial;
    material->m_name = "shadow";
    lSceneMeshMaterial::Layer& layer = material->m_layers[lSceneMeshMaterial::kBaseLayer];
    layer.m_name = "3d/shadow";
    layer.m_pTexture = GameData::GetTexture("3d/shadow");
    // A blended shadow fades out to its edge; the alpha cut-off would leave a hard rim.
    material->m_bNoAlphaTest = true;
    surface.m_pMaterial = material;
}

GroundShadow::~GroundShadow() { delete m_pMesh; }

lmVector3 GroundShadow::FindGround(const lMeshGeom::TriangleCache& cache, const lmVector3& position) const
{
    lmGeom* track = m_pWorld ? m_pWorld->GetCollision() : nullptr;
    // Without a track, as when the ray misses, the position itself counts as the ground. Build
    // then sees a height of 0 and makes the shadow at its base size.
    if (!track)
        return position;
    lMeshGeom* mesh = track->GetClassId() == lmGeom::kClassMesh ? static_cast<lMeshGeom*>(track) : nullptr;
    lMeshGeom::TriangleCache* previous = nullptr;
    if (mesh) {
        // The mesh works with the caller's cache for this one ray. The earlier pointer is put back
        // afterwards, so the track is not left pointing at a cache it does not own.
        previous = mesh->GetTriangleCache();
        mesh->SetTriangleCache(const_cast<lMeshGeom::TriangleCache*>(&cache));
    }

    lmRayGeom ray;
    ray.m_fLength = kRayLength;
    const lmMatrix4 M = VerticalRayPlacement(lmVector3(position.x, position.y + kRayLift, position.z), -1.0f);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);

    lmGeomContactList& contacts = g_geomContactList;
    // The contact list is global, so it is emptied before use and again before returning; the hit
    // point has been copied out by then.
    contacts.Reset();
    const int n = lmGeom::Collide(contacts, &ray, M, track, identity, nullptr, nullptr);
    lmVector3 ground = position;
    if (n > 0 && contacts.Size() > 0)
        ground = contacts[0].m_vPosition;
    contacts.Reset();

    if (mesh)
        mesh->SetTriangleCache(previous);
    return ground;
}

void GroundShadow::ShadowUV(const lmVector3& p, const lmVector3& q, const lmMatrix4& M, float a, float aspect,
                            float& u, float& v)
{
    const lmVector3 r(p.x - q.x, 0.0f, p.z - q.z);
    lmVector3 d;
    r.MulMatrix3(d, M);
    d.Normalise();
    // Only the horizontal distance counts, measured in units of a, so a slope does not stretch the
    // texture. Directly below the object u and v are 0.5. With a 2, a corner 1 away along the
    // turned x axis has t 0.5 and u 0.75. An aspect of 2 brings v to the texture's edge at half
    // the distance.
    const float t = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z)) / a;
    u = 0.5f + 0.5f * t * d.x;
    v = 0.5f + 0.5f * t * aspect * d.z;
}

void GroundShadow::Build(const lMeshGeom::TriangleCache& cache, const lmVector3& p, const lmVector3& heading,
                         float size, float aspect)
{
    lSceneMeshSurface& surface = m_pMesh->m_surfaceList[0];
    lArray<lSceneMeshVertex>& vertices = surface.m_vertices;
    lArray<uint16_t>& indices = surface.m_indices;
    vertices.DestroyElements();
    indices.DestroyElements();
    // Every slot starts empty at -1. The search below stops only at a match or an empty slot, so
    // there must be more slots than vertices, and their number must be a power of two for the mask
    // to work.
    std::fill(m_cornerSlots, m_cornerSlots + kCornerSlots, int16_t(-1));

    const lmVector3 ground = FindGround(cache, p);
    const float height = std::fabs(p.y - ground.y);
    // The shadow spreads with height: at 5 above the ground L is 1.5, so a size of 1 gives a = 1.5
    // and R = 4.5 * 1.5 * 1.5 = 10.125.
    const float L = height * 0.1f + 1.0f;
    const float a = size * L;
    const float R = 4.5f * a * L;
    const float topY = p.y + 0.5f * a;

    lmVector3 d(heading.x, 0.0f, heading.z);
    d.Normalise();
    // Opposite headings share a yaw, so the heading sets the line the shadow lies along and not
    // which end is the front: (0.6, 0.8) and (-0.6, -0.8) in x and z both give acos(0.6), about
    // 0.93.
    const float yaw = heading.z > 0.0f ? std::acos(d.x) : std::acos(-d.x);
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    M.RotateEuler(lmVector3(0.0f, yaw, 0.0f));

    // A triangle adds at most three vertices, so stopping three short keeps the patch within its
    // vertex room. Triangles later in the cache are then left out.
    for (int t = 0; t < cache.m_triangles.Size() && vertices.Size() + 3 < kVertexRoom; ++t) {
        const lmTri<float>& tri = cache.m_triangles[t];
        const lmVector3 A = tri.m_vA, B = tri.m_vB, C = tri.m_vC;
        const float RSq = R * R;
        // One corner within R of the object keeps the whole triangle; its farther corners are
        // pulled in below. The test is phrased so that distances that are not numbers reject the
        // triangle.
        if (!(DistanceSq(A, p) < RSq || DistanceSq(B, p) < RSq || DistanceSq(C, p) < RSq))
            continue;

        lmVector3 n = Cross(Sub(B, C), Sub(A, B));
        const lmVector3 n2 = Cross(Sub(C, A), Sub(B, C));
        const lmVector3 n3 = Cross(Sub(A, B), Sub(C, A));
        n = lmVector3(n.x + n2.x + n3.x, n.y + n2.y + n3.y, n.z + n2.z + n3.z);
        // Three times (C - A) x (B - A): the outside of the collision mesh, as the box collider that
        // the chassis rests on takes it.
        n.Normalise();

        for (const lmVector3* c : {&A, &B, &C}) {
            // Neighbours share the vertex of a corner they have in common. The corners the vertices
            // were made from are compared, not the vertices: a vertex lies the lift away from its
            // corner, which rounding puts either side of a test against that distance.
            int found = -1;
            uint32_t slot = CornerHash(*c) & (kCornerSlots - 1);
            // Linear probing, wrapping at the end of the table. When no match turns up, slot is
            // left at the empty place where the new corner is recorded.
            for (; m_cornerSlots[slot] >= 0; slot = (slot + 1) & (kCornerSlots - 1)) {
                if (SamePoint(m_corners[m_cornerSlots[slot]], *c)) {
                    found = m_cornerSlots[slot];
                    break;
                }
            }
            // The first triangle to reach a corner decides the vertex's normal, and with it the
            // direction of the lift; later triangles only reuse the index.
            if (found < 0) {
                lmVector3 q = *c;
                const float reach = std::sqrt(DistanceSq(q, p));
                if (reach > R) {
                    // Pulled onto the circle; a steep face is pulled straight down instead.
                    lmVector3 toward = n.y < 0.1f ? lmVector3(0.0f, -1.0f, 0.0f) : Sub(p, q);
                    toward.Normalise();
                    // With reach 12 and R 10 the corner moves 2, which puts it exactly R from the
                    // object when it is pulled towards it.
                    const float excess = reach - R;
                    q = lmVector3(q.x + toward.x * excess, q.y + toward.y * excess, q.z + toward.z * excess);
                }
                q = lmVector3(q.x + kLift * n.x, q.y + kLift * n.y, q.z + kLift * n.z);
                // Checked after the lift, so no vertex ends up more than half of a above the
                // object, even where a wall rises beside it.
                if (q.y > topY)
                    q.y = topY;
                lSceneMeshVertex v;
                v.m_position[0] = q.x, v.m_position[1] = q.y, v.m_position[2] = q.z;
                v.m_normal[0] = n.x, v.m_normal[1] = n.y, v.m_normal[2] = n.z;
                for (float& k : v.m_colour)
                    k = 1.0f;
                // Uses the moved point, not the original corner, so the texture matches where the
                // vertex really lies.
                ShadowUV(p, q, M, a, aspect, v.m_u, v.m_v);
                found = vertices.Append(v);
                m_corners[found] = *c;
                m_cornerSlots[slot] = static_cast<int16_t>(found);
            }
            indices.Append(static_cast<uint16_t>(found));
        }
    }

    if (surface.m_pBufferSlots) {
        // The vertices and indices were both rebuilt, so both uploaded copies are stale and must
        // go together.
        FreeSlot(surface.m_pBufferSlots->m_Vertices);
        FreeSlot(surface.m_pBufferSlots->m_Indices);
    }
}

void GroundShadow::Render(const lSceneMeshRenderOptions& options) const
{
    lSceneMeshRenderOptions copy = options;
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    // The vertices are in world coordinates.
    lRender::PushMatrixAbsolute(identity);
    m_pMesh->RenderOptions(copy);
    lRender::PopMatrix();
}

} // namespace Kelvane_lib
