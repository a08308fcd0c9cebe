// Islands and the quick-step solver: bodies connected through joints are solved together by a fixed
// number of projected SOR sweeps over their constraint rows, without warm starting.
//
// Islands share no body, so several are prepared, swept and moved as one batch: their sweeps are
// interleaved row by row, which keeps the processor busy while one row waits on the previous row's
// update of the same body, and gives exactly what solving them one after the other gives.
#include "kelvane/physics/lphysicsworld.h"

#include "lpodeinternal.h"

#include "kelvane/platform/lassert.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace Kelvane_lib {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kBatch = 8;

uint32_t g_uShuffleSeed = 1;

template <class T>
T* Take(size_t count)
{
    return static_cast<T*>(g_physicsArena.Alloc(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T)));
}

inline __m128 Load3(const float* p) { return _mm_setr_ps(p[0], p[1], p[2], 0.0f); }
inline __m128 Load3(const lmVector3& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); }

inline void Store3(lmVector3& out, __m128 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    out.x = f[0];
    out.y = f[1];
    out.z = f[2];
}

// Lanes 0 + 1, then + 2, in that order.
inline float Sum3(__m128 v)
{
    const __m128 t = _mm_add_ss(v, _mm_shuffle_ps(v, v, 1));
    return _mm_cvtss_f32(_mm_add_ss(t, _mm_movehl_ps(v, v)));
}

// v·M (= M·v) for a symmetric 3x3 of three padded rows.
inline __m128 MulSym(const float* M, __m128 v)
{
    alignas(16) float a[4];
    _mm_store_ps(a, v);
    return _mm_setr_ps(M[0] * a[0] + M[1] * a[1] + M[2] * a[2], M[4] * a[0] + M[5] * a[1] + M[6] * a[2],
                       M[8] * a[0] + M[9] * a[1] + M[10] * a[2], 0.0f);
}

inline __m128 Cross(__m128 a, __m128 b)
{
    alignas(16) float x[4], y[4];
    _mm_store_ps(x, a);
    _mm_store_ps(y, b);
    return _mm_setr_ps(x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0], 0.0f);
}

inline __m128 Scale(__m128 v, float s) { return _mm_mul_ps(v, _mm_set1_ps(s)); }

uint32_t NextSeed(uint32_t seed) { return seed * 214013u + 2531011u; }

void Shuffle(lPhysicsSorRow** order, int m, uint32_t& seedInOut)
{
    uint32_t seed = seedInOut;
    for (int k = 1; k < m; ++k) {
        seed = NextSeed(seed);
        const uint32_t r = (seed >> 16) & 0x7FFFu;
        const int s = static_cast<int>((static_cast<uint64_t>(k + 1) * r) >> 15);
        lPhysicsSorRow* const t = order[k];
        order[k] = order[s];
        order[s] = t;
    }
    seedInOut = seed;
}

// One projected Gauss-Seidel update of a row, without branches: clamping outcomes are random from row
// to row. The operand order of min and max lets NaN bounds (an infinite friction coefficient times a
// zero multiplier) leave the row unbounded, as the comparisons of the plain formulation would.
inline void SolveRow(lPhysicsSorRow& r)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 fhi = _mm_andnot_ps(sign, _mm_mul_ss(_mm_load_ss(&r.hicopy), _mm_load_ss(r.ref)));
    const __m128 hi = _mm_max_ss(_mm_load_ss(&r.hi), fhi);
    const __m128 lo = _mm_min_ss(_mm_load_ss(&r.lo), _mm_xor_ps(fhi, sign));

    __m128* c1 = r.c1;
    __m128* c2 = r.c2;
    // Without a second body its part of the dot product is the zero its blocks would give.
    const __m128 second = c2 ? _mm_add_ps(_mm_mul_ps(c2[0], r.J[2]), _mm_mul_ps(c2[1], r.J[3])) : _mm_setzero_ps();
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c1[0], r.J[0]), _mm_mul_ps(c1[1], r.J[1])), second);
    const __m128 sum = _mm_add_ss(_mm_add_ss(dot, _mm_shuffle_ps(dot, dot, 1)), _mm_movehl_ps(dot, dot));
    const __m128 old = _mm_load_ss(&r.lambda);
    const __m128 delta = _mm_sub_ss(_mm_sub_ss(_mm_load_ss(&r.rhs), _mm_mul_ss(old, _mm_load_ss(&r.Ad))), sum);
    const __m128 clamped = _mm_min_ss(hi, _mm_max_ss(lo, _mm_add_ss(old, delta)));
    _mm_store_ss(&r.lambda, clamped);

    // The change actually made, so the body updates always match the multiplier.
    const __m128 change = _mm_sub_ss(clamped, old);
    const __m128 dv = _mm_shuffle_ps(change, change, 0);
    c1[0] = _mm_add_ps(c1[0], _mm_mul_ps(dv, r.iMJ[0]));
    c1[1] = _mm_add_ps(c1[1], _mm_mul_ps(dv, r.iMJ[1]));
    if (c2) {
        c2[0] = _mm_add_ps(c2[0], _mm_mul_ps(dv, r.iMJ[2]));
        c2[1] = _mm_add_ps(c2[1], _mm_mul_ps(dv, r.iMJ[3]));
    }
}

// The island's own copies of its body and joint lists, which the search reuses for the next island.
bool TakeIsland(lPhysicsIsland& isl, lPhysicsBody* const* body, int nb, lPhysicsJoint* const* joint, int nj)
{
    isl.body = Take<lPhysicsBody*>(static_cast<size_t>(nb));
    isl.joint = Take<lPhysicsJoint*>(static_cast<size_t>(nj));
    if (!isl.body || (nj && !isl.joint))
        return false;
    std::memcpy(isl.body, body, sizeof(lPhysicsBody*) * static_cast<size_t>(nb));
    if (nj)
        std::memcpy(isl.joint, joint, sizeof(lPhysicsJoint*) * static_cast<size_t>(nj));
    isl.nb = nb;
    isl.nj = nj;
    return true;
}

} // namespace

uint32_t lPhysics_GetShuffleSeed() { return g_uShuffleSeed; }
void lPhysics_SetShuffleSeed(uint32_t seed) { g_uShuffleSeed = seed; }

uint32_t lPhysics_AdvanceShuffleSeed(uint32_t seed, int m, int iterations)
{
    if (m < 2 || iterations <= 0)
        return seed;
    const int64_t draws = static_cast<int64_t>(m - 1) * ((iterations + 7) / 8);
    for (int64_t i = 0; i < draws; ++i)
        seed = NextSeed(seed);
    return seed;
}

void SOR_LCP(lPhysicsIsland* islands, int count, const lPhysicsQuickStepParameters& params)
{
    int maxRows = 0, rows = 0;
    for (int b = 0; b < count; ++b) {
        maxRows = islands[b].m > maxRows ? islands[b].m : maxRows;
        rows += islands[b].m;
    }
    // One sweep's rows in the order they are solved, row k of every island before row k + 1: laid out
    // again whenever the shuffles change the islands' orders.
    lPhysicsSorRow** sweep = Take<lPhysicsSorRow*>(static_cast<size_t>(rows));
    for (int it = 0; it < params.m_iIterations; ++it) {
        if ((it & 7) == 0) {
            for (int b = 0; b < count; ++b)
                if (islands[b].m >= 2)
                    Shuffle(islands[b].order, islands[b].m, islands[b].seed);
            if (sweep) {
                int n = 0;
                for (int k = 0; k < maxRows; ++k)
                    for (int b = 0; b < count; ++b)
                        if (k < islands[b].m)
                            sweep[n++] = islands[b].order[k];
            }
        }
        if (sweep) {
            for (int j = 0; j < rows; ++j)
                SolveRow(*sweep[j]);
            continue;
        }
        for (int k = 0; k < maxRows; ++k)
            for (int b = 0; b < count; ++b) {
                const lPhysicsIsland& isl = islands[b];
                if (k < isl.m)
                    SolveRow(*isl.order[k]);
            }
    }
}

void lPhysicsWorld::processIslandsQuick(float h)
{
    if (!m_pFirstBody)
        return;
    AutoDisable(h);

    const int nbWorld = m_nBodies;
    const int njWorld = m_nJoints;
    const int stackSize = nbWorld < njWorld ? nbWorld : njWorld;
    lPhysicsBody** body = Take<lPhysicsBody*>(static_cast<size_t>(nbWorld));
    lPhysicsJoint** joint = Take<lPhysicsJoint*>(static_cast<size_t>(njWorld));
    lPhysicsBody** stack = Take<lPhysicsBody*>(static_cast<size_t>(stackSize));
    lPhysicsIsland* batch = Take<lPhysicsIsland>(kBatch);
    const bool ready = body && batch && (joint || njWorld == 0) && (stack || stackSize == 0);

    for (lPhysicsBody* b = m_pFirstBody; b; b = b->m_pNext)
        b->m_iTag = 0;
    for (lPhysicsJoint* j = m_pFirstJoint; j; j = j->m_pNext)
        j->m_iTag = 0;

    const lScratchArena::Mark batchMark = g_physicsArena.GetMark();
    int pending = 0;
    for (lPhysicsBody* seed = ready ? m_pFirstBody : nullptr; seed; seed = seed->m_pNext) {
        if (seed->m_iTag || (seed->m_uFlags & lPhysicsBody::kFlagDisabled))
            continue;
        seed->m_iTag = 1;
        int nb = 0, nj = 0, sp = 0;
        body[nb++] = seed;
        for (lPhysicsBody* b = seed;;) {
            for (lPhysicsJointNode* node = b->m_pFirstJointNode; node; node = node->m_pNext) {
                lPhysicsJoint* J = node->m_pJoint;
                // Anything reached beyond this world's counts is a joint or body of no world (or of
                // another one): left out instead of written past the lists.
                if (!J->m_iTag) {
                    if (!L_ASSERT(nj < njWorld, "island joint count <= numJoints"))
                        continue;
                    J->m_iTag = 1;
                    joint[nj++] = J;
                }
                lPhysicsBody* other = node->m_pBody;
                if (other && !other->m_iTag) {
                    if (!L_ASSERT(sp < stackSize, "stacksize <= numBodies && stacksize <= numJoints"))
                        continue;
                    if (!L_ASSERT(nb + sp < nbWorld, "island body count <= numBodies"))
                        continue;
                    other->m_iTag = 1;
                    stack[sp++] = other;
                }
            }
            if (sp == 0)
                break;
            b = stack[--sp];
            body[nb++] = b;
        }

        if (TakeIsland(batch[pending], body, nb, joint, nj) && PrepareIsland(batch[pending], h))
            ++pending;
        // The preparation numbered the bodies inside the island; the search needs them marked visited.
        for (int i = 0; i < nb; ++i) {
            body[i]->m_iTag = 1;
            body[i]->m_uFlags &= ~lPhysicsBody::kFlagDisabled;
        }
        for (int i = 0; i < nj; ++i)
            joint[i]->m_iTag = 1;

        if (pending == kBatch) {
            SolveIslands(batch, pending, h);
            pending = 0;
            g_physicsArena.ReleaseToMark(batchMark);
        }
    }
    if (pending)
        SolveIslands(batch, pending, h);

    ProcessBrokenJoints();
    ApplyDamping(h);
    InternalCheckConsistency();
}

void lPhysicsWorld::dxQuickStepper(lPhysicsBody* const* bodies, int nb, lPhysicsJoint* const* joints, int nj,
                                   float h)
{
    const lScratchArena::Mark mark = g_physicsArena.GetMark();
    lPhysicsIsland isl;
    if (TakeIsland(isl, bodies, nb, joints, nj) && PrepareIsland(isl, h))
        SolveIslands(&isl, 1, h);
    g_physicsArena.ReleaseToMark(mark);
}

void lPhysicsWorld::SolveIslands(lPhysicsIsland* islands, int count, float h)
{
    // Each island shuffles from the seed it would have found had the ones before it been solved first.
    for (int b = 0; b < count; ++b) {
        islands[b].seed = g_uShuffleSeed;
        g_uShuffleSeed = lPhysics_AdvanceShuffleSeed(g_uShuffleSeed, islands[b].m, m_quickStep.m_iIterations);
    }
    SOR_LCP(islands, count, m_quickStep);
    for (int b = 0; b < count; ++b)
        FinishIsland(islands[b], h);
}

bool lPhysicsWorld::PrepareIsland(lPhysicsIsland& isl, float h)
{
    const int nb = isl.nb;
    lPhysicsBody* const* body = isl.body;
    lPhysicsJoint** joint = isl.joint;
    const float invh = 1.0f / h;
    for (int i = 0; i < nb; ++i)
        body[i]->m_iTag = i;

    isl.info = Take<lPhysicsRowCounts>(static_cast<size_t>(isl.nj));
    isl.ofs = Take<int32_t>(static_cast<size_t>(isl.nj));
    isl.invI = Take<float>(12 * static_cast<size_t>(nb));
    isl.Iw = Take<float>(12 * static_cast<size_t>(nb));
    isl.cforce = Take<__m128>(2 * static_cast<size_t>(nb));
    if ((isl.nj && (!isl.info || !isl.ofs)) || !isl.invI || !isl.Iw || !isl.cforce)
        return false;
    std::memset(static_cast<void*>(isl.cforce), 0, sizeof(__m128) * 2 * static_cast<size_t>(nb));

    // World inertias, the gyroscopic torque and gravity.
    for (int i = 0; i < nb; ++i) {
        lPhysicsBody& b = *body[i];
        lPhysics_RotateTensor(isl.invI + 12 * i, b.m_mR, b.m_mInvInertia);
        lPhysics_RotateTensor(isl.Iw + 12 * i, b.m_mR, b.m_mass.m_mInertia);
        const __m128 w = Load3(b.m_vAngularVel);
        Store3(b.m_vTorque, _mm_sub_ps(Load3(b.m_vTorque), Cross(w, MulSym(isl.Iw + 12 * i, w))));
        if (!(b.m_uFlags & lPhysicsBody::kFlagNoGravity)) {
            const float mass = b.m_mass.m_fMass;
            b.m_vForce.x += mass * m_vGravity.x;
            b.m_vForce.y += mass * m_vGravity.y;
            b.m_vForce.z += mass * m_vGravity.z;
        }
    }

    // Row counts; joints without rows sit this step out.
    const auto inIsland = [&](const lPhysicsBody* b) {
        return b->m_iTag >= 0 && b->m_iTag < nb && body[b->m_iTag] == b;
    };
    int m = 0;
    int active = 0;
    for (int i = 0; i < isl.nj; ++i) {
        // A joint whose bodies were left out of the island (see processIslandsQuick) is not solved.
        const lPhysicsBody* b1 = joint[i]->m_node[0].m_pBody;
        const lPhysicsBody* b2 = joint[i]->m_node[1].m_pBody;
        if (!b1 || !inIsland(b1) || (b2 && !inIsland(b2)))
            continue;
        lPhysicsRowCounts counts = {0, 0};
        joint[i]->GetRowCounts(counts);
        if (!L_ASSERT(counts.m >= 0 && counts.m <= 6 && counts.nub >= 0 && counts.nub <= counts.m,
                      "info[i].m >= 0 && info[i].m <= 6 && info[i].nub >= 0 && info[i].nub <= info[i].m"))
            continue;
        if (counts.m > 0) {
            joint[active] = joint[i];
            isl.info[active] = counts;
            isl.ofs[active] = m;
            ++active;
            m += counts.m;
        }
    }
    isl.nj = active;
    isl.m = m;
    if (m == 0)
        return true;

    isl.rows = Take<lPhysicsSorRow>(static_cast<size_t>(m));
    isl.order = Take<lPhysicsSorRow*>(static_cast<size_t>(m));
    if (!isl.rows || !isl.order)
        return false;

    // v/h + M⁻¹f per body (the joints below read the bodies but change nothing of them).
    const lScratchArena::Mark mark = g_physicsArena.GetMark();
    __m128* tmp = Take<__m128>(2 * static_cast<size_t>(nb));
    // Rows that bound others (normals) go first in the order, friction rows (bound by another row of
    // their joint) after them, each in row order: these wait here.
    lPhysicsSorRow** friction = Take<lPhysicsSorRow*>(static_cast<size_t>(m));
    if (!tmp || !friction) {
        g_physicsArena.ReleaseToMark(mark);
        return false;
    }
    for (int i = 0; i < nb; ++i) {
        const lPhysicsBody& b = *body[i];
        tmp[2 * i] = _mm_add_ps(Scale(Load3(b.m_vForce), b.m_fInvMass), Scale(Load3(b.m_vLinearVel), invh));
        tmp[2 * i + 1] = _mm_add_ps(MulSym(isl.invI + 12 * i, Load3(b.m_vTorque)), Scale(Load3(b.m_vAngularVel), invh));
    }

    // Each joint writes its rows into plain arrays, packed at once into solver rows: rhs = c/h − J·tmp,
    // cfm/h, M⁻¹Jᵀ, and the relaxation Ad = w / (J M⁻¹ Jᵀ + cfm) that scales the Jacobian and the rhs.
    constexpr int kMaxRows = 6;
    const float w = m_quickStep.m_fOverRelaxation;
    const __m128 zero = _mm_setzero_ps();
    int normals = 0, frictions = 0;
    for (int i = 0; i < isl.nj; ++i) {
        const int first = isl.ofs[i];
        const int mi = isl.info[i].m;
        float c[kMaxRows], cfm[kMaxRows], lo[kMaxRows], hi[kMaxRows];
        int32_t findex[kMaxRows];
        float J[12 * kMaxRows];
        for (int k = 0; k < mi; ++k) {
            c[k] = 0.0f;
            cfm[k] = m_fCFM;
            lo[k] = -kInfinity;
            hi[k] = kInfinity;
            findex[k] = -1;
        }
        std::memset(J, 0, sizeof(float) * 12 * static_cast<size_t>(mi));
        lPhysicsRowInfo ri;
        ri.fps = invh;
        ri.erp = m_fERP;
        ri.J1l = J;
        ri.J1a = J + 3;
        ri.J2l = J + 6;
        ri.J2a = J + 9;
        ri.rowskip = 12;
        ri.c = c;
        ri.cfm = cfm;
        ri.lo = lo;
        ri.hi = hi;
        ri.findex = findex;
        joint[i]->GetRowInfo(ri);

        const int b1 = joint[i]->m_node[0].m_pBody->m_iTag;
        const lPhysicsBody* second = joint[i]->m_node[1].m_pBody;
        const int b2 = second ? second->m_iTag : -1;
        for (int k = 0; k < mi; ++k) {
            lPhysicsSorRow& r = isl.rows[first + k];
            const float* Jr = J + 12 * k;
            for (int q = 0; q < 4; ++q)
                r.J[q] = Load3(Jr + 3 * q);
            float dot = Sum3(_mm_mul_ps(r.J[0], tmp[2 * b1])) + Sum3(_mm_mul_ps(r.J[1], tmp[2 * b1 + 1]));
            if (b2 >= 0)
                dot += Sum3(_mm_mul_ps(r.J[2], tmp[2 * b2])) + Sum3(_mm_mul_ps(r.J[3], tmp[2 * b2 + 1]));
            const float rhs = invh * c[k] - dot;
            const float rowCfm = cfm[k] * invh;

            r.iMJ[0] = Scale(r.J[0], body[b1]->m_fInvMass);
            r.iMJ[1] = MulSym(isl.invI + 12 * b1, r.J[1]);
            r.iMJ[2] = zero;
            r.iMJ[3] = zero;
            float sum = Sum3(_mm_mul_ps(r.iMJ[0], r.J[0])) + Sum3(_mm_mul_ps(r.iMJ[1], r.J[1]));
            if (b2 >= 0) {
                r.iMJ[2] = Scale(r.J[2], body[b2]->m_fInvMass);
                r.iMJ[3] = MulSym(isl.invI + 12 * b2, r.J[3]);
                sum += Sum3(_mm_mul_ps(r.iMJ[2], r.J[2])) + Sum3(_mm_mul_ps(r.iMJ[3], r.J[3]));
            } else {
                r.J[2] = zero;
                r.J[3] = zero;
            }
            const float Ad = w / (sum + rowCfm);
            for (__m128& block : r.J)
                block = Scale(block, Ad);
            r.rhs = rhs * Ad;
            r.Ad = Ad * rowCfm;
            r.c1 = isl.cforce + 2 * b1;
            r.c2 = b2 >= 0 ? isl.cforce + 2 * b2 : nullptr;
            // Friction indices come relative to the joint's first row; one outside the joint would
            // read another joint's multiplier, or past the rows.
            if (findex[k] >= 0 && findex[k] < mi) {
                r.lo = kInfinity;
                r.hi = -kInfinity;
                r.hicopy = hi[k];
                r.ref = &isl.rows[first + findex[k]].lambda;
                friction[frictions++] = &r;
            } else {
                r.lo = lo[k];
                r.hi = hi[k];
                r.hicopy = 0.0f;
                r.ref = &r.lambda;
                isl.order[normals++] = &r;
            }
            r.lambda = 0.0f;
        }
    }
    std::memcpy(isl.order + normals, friction, sizeof(lPhysicsSorRow*) * static_cast<size_t>(frictions));

    g_physicsArena.ReleaseToMark(mark);
    return true;
}

void lPhysicsWorld::FinishIsland(lPhysicsIsland& isl, float h)
{
    const int nb = isl.nb;
    lPhysicsBody* const* body = isl.body;

    if (isl.m > 0) {
        for (int i = 0; i < nb; ++i) {
            lPhysicsBody& b = *body[i];
            Store3(b.m_vLinearVel, _mm_add_ps(Load3(b.m_vLinearVel), Scale(isl.cforce[2 * i], h)));
            const __m128 dw = Scale(isl.cforce[2 * i + 1], h);
            if (m_bAngularImpulseThreshold) {
                alignas(16) float d[4];
                _mm_store_ps(d, dw);
                lmVector3& w = b.m_vAngularVel;
                if (std::fabs(d[0]) > m_fAngularImpulseThreshold)
                    w.x += d[0];
                if (std::fabs(d[1]) > m_fAngularImpulseThreshold)
                    w.y += d[1];
                if (std::fabs(d[2]) > m_fAngularImpulseThreshold)
                    w.z += d[2];
            } else {
                Store3(b.m_vAngularVel, _mm_add_ps(Load3(b.m_vAngularVel), dw));
            }
        }

        // Feedback reports the whole constraint force on each body, as forces and torques.
        int firstFeedback = 0;
        while (firstFeedback < isl.nj && !isl.joint[firstFeedback]->m_pFeedback)
            ++firstFeedback;
        if (firstFeedback < isl.nj) {
            for (int i = 0; i < nb; ++i) {
                isl.cforce[2 * i] = Scale(isl.cforce[2 * i], body[i]->m_mass.m_fMass);
                isl.cforce[2 * i + 1] = MulSym(isl.Iw + 12 * i, isl.cforce[2 * i + 1]);
            }
            for (int i = firstFeedback; i < isl.nj; ++i) {
                lPhysicsJointFeedback* fb = isl.joint[i]->m_pFeedback;
                if (!fb)
                    continue;
                const lPhysicsSorRow& r = isl.rows[isl.ofs[i]];
                Store3(fb->m_vForce1, r.c1[0]);
                Store3(fb->m_vTorque1, r.c1[1]);
                if (r.c2) {
                    Store3(fb->m_vForce2, r.c2[0]);
                    Store3(fb->m_vTorque2, r.c2[1]);
                }
            }
        }
    }

    // External forces, then the move.
    for (int i = 0; i < nb; ++i) {
        lPhysicsBody& b = *body[i];
        Store3(b.m_vLinearVel, _mm_add_ps(Load3(b.m_vLinearVel), Scale(Load3(b.m_vForce), h * b.m_fInvMass)));
        const __m128 torque = Scale(Load3(b.m_vTorque), h);
        Store3(b.m_vTorque, torque);
        Store3(b.m_vAngularVel, _mm_add_ps(Load3(b.m_vAngularVel), MulSym(isl.invI + 12 * i, torque)));
        lPhysicsBody::Integrate(b, h);
        b.m_vForce = lmVector3(0.0f, 0.0f, 0.0f);
        b.m_vTorque = lmVector3(0.0f, 0.0f, 0.0f);
    }
}

} // namespace Kelvane_lib
