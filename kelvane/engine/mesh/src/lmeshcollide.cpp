// The mesh's pair colliders against planes, rays and spheres, and their registration. Capsules and
// boxes are in lmeshcapsule.cpp and lmeshbox.cpp.
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/mesh/lmeshgeom.h"

#include "meshdistance.h"
#include "meshvec.h"

#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

const lMeshGeom& Mesh(const lmGeom* g)
{
    return *static_cast<const lMeshGeom*>(g);
}

lmVector3 ToVector(const lmVector4& v)
{
    return lmVector3(v.x, v.y, v.z);
}

// The nearest cached triangle the ray meets before best; -1 for none. The cache holds world-space
// triangles with their edges ready, so neither the mesh's transform nor its tree is used.
int NearestCachedHit(const lMeshGeom::TriangleCache& cache, const lmVector3& origin, const lmVector3& dir, float& best)
{
    int hit = -1;
    for (int i = 0; i < cache.m_cachedTris.Size(); ++i) {
        const lMeshGeom::CachedTri& tri = cache.m_cachedTris[i];
        const lmVector3 e1 = ToVector(tri.m_vEdge1), e2 = ToVector(tri.m_vEdge2), a = ToVector(tri.m_vA);
        lmVector3 P, S, Q;
        dir.Cross(P, e2);
        const float det = e1.Dot(P);
        if (double(det) > -1e-6 && double(det) < 1e-6)
            continue;
        lmVector3::Sub(S, origin, a);
        const float u = S.Dot(P) / det;
        if (u < 0 || u > 1)
            continue;
        S.Cross(Q, e1);
        const float v = dir.Dot(Q) / det;
        if (v < 0 || u + v > 1)
            continue;
        const float t = e2.Dot(Q) / det;
        if (t >= 0 && t < best) {
            best = t;
            hit = i;
        }
    }
    return hit;
}

} // namespace

void lMeshGeom::RegisterColliders()
{
    RegisterClass(kClassMesh, "Mesh", 0);
    SetCollider(kClassMesh, kClassSphere, CollideSphere);
    SetCollider(kClassMesh, kClassBox, CollideBox);
    SetCollider(kClassMesh, kClassPlane, CollidePlane);
    SetCollider(kClassMesh, kClassRay, CollideRay);
    SetCollider(kClassMesh, kClassCapsule, CollideCapsule);
}

// One contact per penetrating triangle, at its deepest vertex (the first of equally deep ones).
int lMeshGeom::CollidePlane(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                            const lmMatrix4& otherMatrix)
{
    const lMeshGeom& m = Mesh(mesh);
    if (!m.m_pTree)
        return 0;
    const lmPlane3f plane = static_cast<const lmPlaneGeom*>(other)->Place(otherMatrix);
    MeshQueryResult result;
    if (!m.m_pTree->QueryPlane(plane, result, nullptr, &meshMatrix))
        return 0;
    const lmVector3 normal = Unit(plane.m_vNormal);
    const meshvec::TriangleSource triangles(m, meshMatrix);
    int added = 0;
    for (const uint32_t g : result.m_indices) {
        lmTri<float> tri;
        triangles.Get(g, tri);
        float deepest = 0;
        const lmVector3* at = nullptr;
        for (const lmVector3* v : {&tri.m_vA, &tri.m_vB, &tri.m_vC}) {
            const float s = plane.m_vNormal.Dot(*v) + plane.m_fD;
            if (s < deepest) {
                deepest = s;
                at = v;
            }
        }
        if (at && list.AddContact(*at, normal, -deepest))
            ++added;
    }
    return added;
}

namespace {

// The nearest hit of the world-space ray over the triangles the tree hands over.
struct NearestHit {
    const meshvec::TriangleSource& triangles;
    lmRay ray;
    float best;
    bool found;
    lmVector3 normal;

    // The tree measured the hit in the mesh's frame; only a placed mesh needs it measured again.
    static float Visit(uint32_t, const MeshTriangleVertices& v, float meshT, void* user)
    {
        NearestHit& h = *static_cast<NearestHit*>(user);
        lmTri<float> tri;
        h.triangles.FromVertices(v, tri);
        float t = meshT, a, b;
        if ((h.triangles.IsIdentity() || lmTri<float>::IntersectRay(h.ray, tri, t, a, b)) && t < h.best) {
            h.best = t;
            h.normal = Cross(tri.m_vB - tri.m_vA, tri.m_vC - tri.m_vA);
            h.found = true;
        }
        return h.best;
    }
};

struct SphereContacts {
    lmGeomContactList& list;
    const meshvec::TriangleSource& triangles;
    lmVector3 centre;
    float r;
    int added;

    static void Visit(uint32_t, const MeshTriangleVertices& v, void* user)
    {
        SphereContacts& c = *static_cast<SphereContacts*>(user);
        lmTri<float> tri;
        c.triangles.FromVertices(v, tri);
        c.Triangle(tri);
    }

    void Triangle(const lmTri<float>& tri)
    {
        const lmVector3 e0 = tri.m_vB - tri.m_vA, e1 = tri.m_vC - tri.m_vA;
        lmVector3 n = Cross(e0, e1);
        // A degenerate triangle has no face to push along.
        if (n.Normalise() == 0)
            return;
        if (n.Dot(centre) - n.Dot(tri.m_vA) < 0)
            return;
        float s, t;
        const float sq = lmPointTriangleDistanceSq(centre, tri.m_vA, tri.m_vB, tri.m_vC, s, t);
        const float dist = std::sqrt(std::fabs(sq));
        if (dist > r)
            return;
        const lmVector3 q(tri.m_vA.x + s * e0.x + t * e1.x, tri.m_vA.y + s * e0.y + t * e1.y,
                          tri.m_vA.z + s * e0.z + t * e1.z);
        const lmVector3 toCentre = centre - q;
        const float penetration = r - dist;
        const float length = std::sqrt(toCentre.LengthSquared());
        // Over the inside of the face the centre lies along the normal, so the whole penetration counts;
        // that also holds for a centre on the face, whose direction to the closest point is only noise.
        const bool inside = s > 0 && t > 0 && s + t < 1;
        const float depth = inside || length == 0 ? penetration : penetration * toCentre.Dot(n) / length;
        if (list.AddContact(q, -n, depth))
            ++added;
    }
};

} // namespace

int lMeshGeom::CollideRay(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                          const lmMatrix4& otherMatrix)
{
    const lMeshGeom& m = Mesh(mesh);
    if (!m.m_pTree)
        return 0;
    lmRay ray;
    ray.m_vOrigin = Row(otherMatrix, 3);
    ray.m_vDirection = Row(otherMatrix, 2);
    ray.m_fLength = static_cast<const lmRayGeom*>(other)->m_fLength;
    lmVector3 position, normal;
    float best = ray.m_fLength;

    if (m.m_pCache) {
        ray.m_vDirection.Normalise();
        const int hit = NearestCachedHit(*m.m_pCache, ray.m_vOrigin, ray.m_vDirection, best);
        if (hit < 0)
            return 0;
        const CachedTri& tri = m.m_pCache->m_cachedTris[hit];
        ToVector(tri.m_vEdge1).Cross(normal, ToVector(tri.m_vEdge2));
    } else {
        // The ray's tree query, keeping only the nearest hit as it goes.
        const meshvec::TriangleSource triangles(m, meshMatrix);
        NearestHit hit{triangles, ray, best, false, lmVector3(0, 0, 0)};
        m.m_pTree->VisitRayNearest(ray, triangles.Placement(), NearestHit::Visit, &hit);
        if (!hit.found)
            return 0;
        best = hit.best;
        normal = hit.normal;
    }
    normal.Normalise();
    ray.GetPoint(position, best);
    return list.AddContact(position, normal, best) ? 1 : 0;
}

// One-sided: the side the face normal (B - A) x (C - A) points to is outside. One contact per touching
// triangle, at its closest point, with the penetration projected on the face normal.
int lMeshGeom::CollideSphere(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                             const lmMatrix4& otherMatrix)
{
    const lMeshGeom& m = Mesh(mesh);
    if (!m.m_pTree)
        return 0;
    const float r = static_cast<const lmSphereGeom*>(other)->m_fRadius;
    const meshvec::TriangleSource triangles(m, meshMatrix);
    SphereContacts contacts{list, triangles, Row(otherMatrix, 3), r, 0};
    m.m_pTree->VisitSphere(lmVector3(0, 0, 0), r, &otherMatrix, triangles.Placement(), SphereContacts::Visit,
                           &contacts);
    return contacts.added;
}

} // namespace Kelvane_lib
