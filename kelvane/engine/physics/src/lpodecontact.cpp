/*
 * Turns one contact point into at most three constraint rows: one along the normal that can only
 * push, and up to two for friction across it. Fill copies the point and sets the surface.
 * GetRowCounts then decides the number of rows and keeps it in m_iRowCount, and GetRowInfo writes
 * that many. The counts must therefore be asked for first, and the contact must not change in
 * between.
 */
#include "kelvane/physics/lphysicsjoint.h"

#include "kelvane/math/lmvectorops.h"

#include "lpodeinternal.h"

#include <cmath>
#include <limits>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

void Put(float* p, const lmVector3& v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

float Dot3(const float* a, const lmVector3& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }

} // namespace

bool lPhysicsDefaultContactCallback::Fill(const lmGeomContactPoint& point, void* /*reserved1*/,
                                          void* /*reserved2*/, lPhysicsContact& contact)
{
    // With neither kMu2 nor kFrictionDir1 set, the one mu serves both friction directions and
    // PlaneSpace chooses them, so a valid normal gets three rows.
    lPhysicsContactSurface& s = contact.m_surface;
    s.m_uMode = lPhysicsContactSurface::kApprox1 | lPhysicsContactSurface::kSoftCFM | lPhysicsContactSurface::kBounce;
    s.m_fMu = 0.05f;
    s.m_fBounce = 0.1f;
    s.m_fBounceVel = 0.2f;
    s.m_fSoftCFM = 0.0001f;
    contact.m_geom.m_vPosition = point.m_vPosition;
    contact.m_geom.m_vNormal = point.m_vNormal;
    contact.m_geom.m_fDepth = point.m_fDepth;
    return true;
}

lPhysicsContactJoint::lPhysicsContactJoint(lPhysicsWorld* world) : lPhysicsJoint(world), m_contact()
{
    m_iType = kTypeContact;
}

// Expects a unit n and gives t1 perpendicular to it and t2 = n × t1. The branch picks two
// components whose squares sum to at least 0.5, which keeps the root away from zero: n = (0, 0, 1)
// gives a = 1, t1 = (0, -1, 0) and t2 = (1, 0, 0). The result is false when a is zero, as for an n
// so short that its squares vanish, or NaN; t1 and t2 are then unusable.
bool lPhysicsContactJoint::PlaneSpace(const lmVector3& n, lmVector3& t1, lmVector3& t2)
{
    if (std::fabs(n.z) > 0.70710677f) {
        const float a = n.y * n.y + n.z * n.z;
        const float k = 1.0f / std::sqrt(a);
        t1 = lmVector3(0.0f, -n.z * k, n.y * k);
        t2 = lmVector3(a * k, -n.x * t1.z, n.x * t1.y);
        return a > 0.0f && std::isfinite(k);
    }
    const float a = n.x * n.x + n.y * n.y;
    const float k = 1.0f / std::sqrt(a);
    t1 = lmVector3(-n.y * k, n.x * k, 0.0f);
    t2 = lmVector3(-n.z * t1.y, n.z * t1.x, a * k);
    return a > 0.0f && std::isfinite(k);
}

void lPhysicsContactJoint::GetRowCounts(lPhysicsRowCounts& counts)
{
    lPhysicsContactSurface& s = m_contact.m_surface;
    // The clamped value is stored back because GetRowInfo uses -mu and mu as bounds, and a
    // negative mu would swap them.
    if (s.m_fMu < 0.0f)
        s.m_fMu = 0.0f;
    int m, nub;
    if (s.m_uMode & lPhysicsContactSurface::kMu2) {
        if (s.m_fMu2 < 0.0f)
            s.m_fMu2 = 0.0f;
        // One row for the normal and one for each direction with friction; nub counts the
        // directions whose friction has no limit. A mu of 0 with an infinite mu2 gives m = 2 and
        // nub = 1.
        m = 1 + (s.m_fMu > 0.0f ? 1 : 0) + (s.m_fMu2 > 0.0f ? 1 : 0);
        nub = (s.m_fMu == kInfinity ? 1 : 0) + (s.m_fMu2 == kInfinity ? 1 : 0);
    } else {
        m = s.m_fMu > 0.0f ? 3 : 1;
        nub = s.m_fMu == kInfinity ? 2 : 0;
    }
    // A zero or broken normal would spread NaN through the friction basis into the bodies.
    const lmVector3& n = m_contact.m_geom.m_vNormal;
    lmVector3 t1, t2;
    if (!lPhysics_IsFinite(n) || n.LengthSquared() == 0.0f ||
        (m >= 2 && !(s.m_uMode & lPhysicsContactSurface::kFrictionDir1) && !PlaneSpace(n, t1, t2))) {
        m = 0;
        nub = 0;
    }
    m_iRowCount = m;
    counts.m = m;
    counts.nub = nub;
}

void lPhysicsContactJoint::GetRowInfo(lPhysicsRowInfo& info)
{
    const lPhysicsContactSurface& s = m_contact.m_surface;
    const lmGeomContactPoint& g = m_contact.m_geom;
    const uint32_t mode = s.m_uMode;
    const int skip = info.rowskip;
    lPhysicsBody* b1 = GetBody(0);
    lPhysicsBody* b2 = GetBody(1);

    // Attach moves a lone second body into slot 0 and sets kFlagReversed, so the normal must flip
    // for the push to go the right way.
    const lmVector3 n = (GetFlags() & kFlagReversed) ? -g.m_vNormal : g.m_vNormal;
    lmVector3 c1(0.0f, 0.0f, 0.0f), c2(0.0f, 0.0f, 0.0f);
    if (b1)
        lmVector3::Sub(c1, g.m_vPosition, b1->GetPosition());
    if (b2)
        lmVector3::Sub(c2, g.m_vPosition, b2->GetPosition());

    // With opposite signs for the two bodies, a row measures their relative velocity at the
    // contact along dir. The second body's blocks are written only if there is one.
    const auto putRow = [&](int row, const lmVector3& dir) {
        Put(info.J1l + row * skip, dir);
        Put(info.J1a + row * skip, Cross(c1, dir));
        if (b2) {
            Put(info.J2l + row * skip, -dir);
            Put(info.J2a + row * skip, -Cross(c2, dir));
        }
    };

    putRow(0, n);
    const float erp = (mode & lPhysicsContactSurface::kSoftERP) ? s.m_fSoftERP : info.erp;
    info.c[0] = erp * info.fps * g.m_fDepth;
    if (mode & lPhysicsContactSurface::kSoftCFM)
        info.cfm[0] = s.m_fSoftCFM;
    if (mode & lPhysicsContactSurface::kBounce) {
        // Relative normal velocity along row 0: negative while the bodies approach.
        float outgoing = 0.0f;
        if (b1) {
            lmVector3 v, w;
            b1->GetLinearVel(v);
            b1->GetAngularVel(w);
            outgoing += Dot3(info.J1l, v) + Dot3(info.J1a, w);
        }
        if (b2) {
            lmVector3 v, w;
            b2->GetLinearVel(v);
            b2->GetAngularVel(w);
            outgoing += Dot3(info.J2l, v) + Dot3(info.J2a, w);
        }
        // Bounce and depth correction are not added; the faster one wins. With erp 0.2, fps 60 and
        // depth 0.01, c[0] is 0.12; approaching at 2 with bounce 0.1 gives a target of 0.2, which
        // replaces it. A negative threshold turns bounce off.
        if (s.m_fBounceVel >= 0.0f && -outgoing > s.m_fBounceVel) {
            const float target = -s.m_fBounce * outgoing;
            if (target > info.c[0])
                info.c[0] = target;
        }
    }
    info.lo[0] = 0.0f;
    info.hi[0] = kInfinity;

    if (m_iRowCount < 2)
        return;
    lmVector3 t1, t2;
    if (mode & lPhysicsContactSurface::kFrictionDir1) {
        t1 = m_contact.m_vFrictionDir1;
        n.Cross(t2, t1);
    } else {
        // The result needs no check: GetRowCounts has already tried this normal, and flipping its
        // sign does not change the squares that decide.
        PlaneSpace(n, t1, t2);
    }

    // Row 1 takes the second direction when only mu2 gives friction.
    const bool secondOnly = (mode & lPhysicsContactSurface::kMu2) && s.m_fMu == 0.0f;
    // Settings whose mode bit is clear keep what the caller put in info. A findex of 0 names row
    // 0, the normal row, as the one this friction depends on.
    const auto frictionRow = [&](int row, bool second) {
        putRow(row, second ? t2 : t1);
        const float mu = second && (mode & lPhysicsContactSurface::kMu2) ? s.m_fMu2 : s.m_fMu;
        info.lo[row] = -mu;
        info.hi[row] = mu;
        if (mode & (second ? lPhysicsContactSurface::kMotion2 : lPhysicsContactSurface::kMotion1))
            info.c[row] = second ? s.m_fMotion2 : s.m_fMotion1;
        if (mode & (second ? lPhysicsContactSurface::kApprox1_2 : lPhysicsContactSurface::kApprox1_1))
            info.findex[row] = 0;
        if (mode & (second ? lPhysicsContactSurface::kFrictionCFM2 : lPhysicsContactSurface::kFrictionCFM1))
            info.cfm[row] = second ? s.m_fFrictionCFM2 : s.m_fFrictionCFM1;
    };
    frictionRow(1, secondOnly);
    if (m_iRowCount >= 3)
        frictionRow(2, true);
}

} // namespace Kelvane_lib
