// Internals shared by the physics sources and their tests.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/platform/lscratcharena.h"

#include <cmath>
#include <cstdint>
#include <xmmintrin.h>

namespace Kelvane_lib {

class lPhysicsBody;
class lPhysicsJoint;
struct lPhysicsRowCounts;
struct lPhysicsQuickStepParameters;

inline bool lPhysics_IsFinite(const lmVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// out = Aᵀ·M·A as three rows of four floats (the fourth 0): a body-frame tensor M in world coordinates
// when the rows of A are the body axes. Each entry is summed in the order of the plain formula.
inline void lPhysics_RotateTensor(float* out, const lmMatrix3& A, const lmMatrix3& M)
{
    const __m128 a[3] = {_mm_setr_ps(A[0][0], A[0][1], A[0][2], 0.0f), _mm_setr_ps(A[1][0], A[1][1], A[1][2], 0.0f),
                         _mm_setr_ps(A[2][0], A[2][1], A[2][2], 0.0f)};
    __m128 MA[3];
    for (int k = 0; k < 3; ++k)
        MA[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(M[k][0]), a[0]), _mm_mul_ps(_mm_set1_ps(M[k][1]), a[1])),
                           _mm_mul_ps(_mm_set1_ps(M[k][2]), a[2]));
    for (int i = 0; i < 3; ++i)
        _mm_storeu_ps(out + 4 * i,
                      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(A[0][i]), MA[0]), _mm_mul_ps(_mm_set1_ps(A[1][i]), MA[1])),
                                 _mm_mul_ps(_mm_set1_ps(A[2][i]), MA[2])));
}

// The world's body and joint lists: each item holds its successor and the link that points to it.
struct lPhysicsList {
    template <class T>
    static void PushFront(T*& head, T* item)
    {
        item->m_pNext = head;
        if (head)
            head->m_ppBackLink = &item->m_pNext;
        item->m_ppBackLink = &head;
        head = item;
    }
    template <class T>
    static void Remove(T* item)
    {
        *item->m_ppBackLink = item->m_pNext;
        if (item->m_pNext)
            item->m_pNext->m_ppBackLink = item->m_ppBackLink;
        item->m_pNext = nullptr;
        item->m_ppBackLink = nullptr;
    }
};

// Every temporary array of a step comes from here and goes back at the end of the step.
extern lScratchArena g_physicsArena;

// The row-shuffle generator: one seed for the whole program, 1 at start. Tests that replay a scene
// put it back to where the first run began.
uint32_t lPhysics_GetShuffleSeed();
void lPhysics_SetShuffleSeed(uint32_t seed);

// One constraint row as the sweeps read it: the Jacobian scaled by the row's relaxation and M⁻¹Jᵀ,
// each as four padded blocks (linear 1, angular 1, linear 2, angular 2), then what the update needs.
// A row's bounds are max(lo, |hicopy × *ref|) above and min(lo, −that) below: a friction row keeps
// lo = +inf and hi = −inf so the bound from its normal row decides; any other row has hicopy 0 and
// its own multiplier as ref, so its bounds stay as given (both contain 0, where every row starts).
struct alignas(16) lPhysicsSorRow {
    __m128 J[4];
    __m128 iMJ[4];
    __m128* c1;       // cforce of the first body
    __m128* c2;       // of the second body; null for a row of one body
    const float* ref; // the multiplier that bounds this row
    float lo;
    float hi;
    float rhs; // scaled by the relaxation
    float Ad;  // relaxation × cfm
    float hicopy;
    float lambda;
};

// One island's problem, from its preparation to the move of its bodies.
struct lPhysicsIsland {
    lPhysicsBody** body;
    int nb;
    lPhysicsJoint** joint; // those with rows, in island order
    int nj;
    lPhysicsRowCounts* info;
    int32_t* ofs;   // first row of each joint
    float* invI;    // world inverse inertia, 12 floats a body (three padded rows)
    float* Iw;      // world inertia, the same layout
    __m128* cforce; // M⁻¹Jᵀλ: linear and angular block per body
    int m;
    lPhysicsSorRow* rows;
    lPhysicsSorRow** order;
    uint32_t seed; // the shuffle generator as this island starts its sweeps
};

// Projected successive over-relaxation over the rows of several islands at once. The islands share no
// body, so their sweeps interleave freely and give what one island after the other would; each starts
// its shuffles from its own seed.
void SOR_LCP(lPhysicsIsland* islands, int count, const lPhysicsQuickStepParameters& params);

// The seed after an island of m rows has shuffled through this many sweeps.
uint32_t lPhysics_AdvanceShuffleSeed(uint32_t seed, int m, int iterations);

} // namespace Kelvane_lib
