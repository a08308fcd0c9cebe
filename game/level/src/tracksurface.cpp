// Dropping the race lines onto the collision surface: vertical rays from each key and four probes
// around it, and short walks along the line for keys that lie off the surface.
#include "level/tracksplines.h"

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspline.h"
#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

// The length bounds the search: a surface further than this above or below a point counts as no
// hit.
constexpr float kRayLength = 100000.0f;
constexpr float kProbeOffset = 0.2f;
constexpr float kWalkStep = 0.1f;
// The walks count from step 0, so 40 steps of 0.1 reach at most 39 * 0.1 = 3.9 units from the key.
constexpr int kWalkSteps = 40;

// The contact depths of a vertical ray from the point; smallest or largest of them in `depth`.
bool CastVertical(lmGeom* collision, const lmVector3& point, float dirY, bool nearest, float& depth)
{
    lmRayGeom ray;
    ray.m_fLength = kRayLength;
    const lmMatrix4 M = VerticalRayPlacement(point, dirY);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);

    // The contact list is a global one, so it is emptied before the cast, to keep out earlier
    // contacts, and again after it, to leave none behind.
    lmGeomContactList& contacts = g_geomContactList;
    contacts.Reset();
    const int n = lmGeom::Collide(contacts, &ray, M, collision, identity, nullptr, nullptr);
    bool found = false;
    for (int i = 0; i < n && i < contacts.Size(); ++i) {
        const float d = contacts[i].m_fDepth;
        // The first contact seeds `depth` whatever the caller had in it; with no contact it is
        // left as it was.
        if (!found || (nearest ? d < depth : d > depth))
            depth = d;
        found = true;
    }
    contacts.Reset();
    return found;
}

lmVector3 Along(const lmVector3& p, const lmVector3& dir, float s)
{
    lmVector3 offset, out;
    lmVector3::Scale(offset, dir, s);
    lmVector3::Add(out, p, offset);
    return out;
}

lmVector3 UnitFromTo(const lmVector3& from, const lmVector3& to)
{
    lmVector3 d;
    lmVector3::Sub(d, to, from);
    d.Normalise();
    return d;
}

} // namespace

// Builds on the identity by exchanging the Y and Z axes. dirY has to be 1 or -1, or rows 1 and 2
// would lose their unit length.
lmMatrix4 VerticalRayPlacement(const lmVector3& point, float dirY)
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    // Row 2 carries the ray's direction, row 3 its origin.
    M[1][1] = 0.0f;
    M[1][2] = dirY;
    M[2][1] = dirY;
    M[2][2] = 0.0f;
    M[3][0] = point.x;
    M[3][1] = point.y;
    M[3][2] = point.z;
    return M;
}

// Looks down first and takes the nearest surface: from y = 5 over surfaces at 3 and 1 the depths
// are 2 and 4, and the hit is at y = 3. With nothing below it looks up and takes the farthest:
// from y = 0 under surfaces at 2 and 6 the hit is at y = 6. `hit` is written only on success.
bool CastToSurface(lmGeom* collision, const lmVector3& point, lmVector3& hit)
{
    if (!collision)
        return false;
    float depth = 0.0f;
    if (CastVertical(collision, point, -1.0f, true, depth)) {
        hit = lmVector3(point.x, point.y - depth, point.z);
        return true;
    }
    if (CastVertical(collision, point, 1.0f, false, depth)) {
        hit = lmVector3(point.x, point.y + depth, point.z);
        return true;
    }
    return false;
}

// The point itself is probed first and a later probe must be strictly closer to win, so a tie
// keeps the earlier hit.
bool CollapsePoint(const lmVector3& point, lmGeom* collision, lmVector3& hit)
{
    static const lmVector3 kProbes[5] = {
        lmVector3(0.0f, 0.0f, 0.0f),
        lmVector3(kProbeOffset, 0.0f, kProbeOffset),
        lmVector3(-kProbeOffset, 0.0f, -kProbeOffset),
        lmVector3(kProbeOffset, 0.0f, -kProbeOffset),
        lmVector3(-kProbeOffset, 0.0f, kProbeOffset),
    };
    bool found = false;
    float best = 0.0f;
    for (const lmVector3& offset : kProbes) {
        lmVector3 probe, probeHit;
        lmVector3::Add(probe, point, offset);
        if (!CastToSurface(collision, probe, probeHit))
            continue;
        // Measured from the original point, not the probe, so a sideways hit pays for its offset:
        // 0.5 below a corner probe gives 0.04 + 0.04 + 0.25 = 0.33, which still beats a hit 1.0
        // straight below.
        const float d = lmVector3::DistanceSquared(probeHit, point);
        if (!found || d < best) {
            best = d;
            hit = probeHit;
            found = true;
        }
    }
    return found;
}

// Moves the keys in place, first to last, so a key's predecessor has already been dropped when the
// key is handled, while its successor has not. A key that finds no surface keeps its position and
// is logged; a line of one key has no neighbour to walk toward.
void CollapseSpline(lmSplineTCB* line, lmGeom* collision)
{
    if (!line)
        return;
    const int n = line->m_keys.Size();
    for (int i = 0; i < n; ++i) {
        lmSplineTCBKey& key = line->m_keys[i];
        if (key.m_vec.Size() < 3)
            continue;
        const lmVector3 p = SplineKeyPosition(key);
        lmVector3 hit;
        bool found = CollapsePoint(p, collision, hit);
        if (!found && n >= 2) {
            // Off the surface: walk along the line toward a neighbour until a cast hits.
            if (i == 0) {
                const lmVector3 dir = UnitFromTo(p, SplineKeyPosition(line->m_keys[1]));
                for (int j = 0; j < kWalkSteps && !found; ++j)
                    found = CollapsePoint(Along(p, dir, kWalkStep * float(j)), collision, hit);
            } else if (i == n - 1) {
                // The direction runs from the neighbour to the end key, hence the negative steps
                // below, which lead back into the line.
                const lmVector3 dir = UnitFromTo(SplineKeyPosition(line->m_keys[i - 1]), p);
                for (int j = 0; j < kWalkSteps && !found; ++j)
                    found = CollapsePoint(Along(p, dir, -kWalkStep * float(j)), collision, hit);
            } else {
                // An inner key tries both ways at each distance, forward first, so it takes the
                // smallest step that hits on either side.
                const lmVector3 dir = UnitFromTo(p, SplineKeyPosition(line->m_keys[i + 1]));
                for (int j = 0; j < kWalkSteps && !found; ++j) {
                    found = CollapsePoint(Along(p, dir, kWalkStep * float(j)), collision, hit) ||
                            CollapsePoint(Along(p, dir, -kWalkStep * float(j)), collision, hit);
                }
            }
        }
        if (found) {
            key.m_vec[0] = hit.x;
            key.m_vec[1] = hit.y;
            key.m_vec[2] = hit.z;
        } else {
            lPrintf("Point %d, did not collapse onto surface\n", i);
        }
    }
}

} // namespace Kelvane_lib
