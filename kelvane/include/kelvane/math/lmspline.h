// Kochanek-Bartels (tension, continuity, bias) splines over float vectors of any dimension, evaluated
// as cubic Hermite segments with tangents scaled for uneven key spacing. The caller keeps the returned
// key index as the hint for the next evaluation, so nearby times cost a short search.
#pragma once

#include "kelvane/containers/larray.h"

#include <cstdint>

namespace Kelvane_lib {

class lmSplineTCBKey {
public:
    lmSplineTCBKey() = default;
    ~lmSplineTCBKey();
    lmSplineTCBKey(const lmSplineTCBKey&) = delete;
    lmSplineTCBKey& operator=(const lmSplineTCBKey&) = delete;

    float m_fTime = 0.0f;
    // Set on the key that ends a segment: that segment is linear.
    uint8_t m_bLinear = 0;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    lArray<float> m_vec;
    // Owned: allocated by the caller with lPlatform_MemAlloc and freed with the key; the spline does
    // not use it.
    void* m_pUserData = nullptr;
};

class lmSplineTCB {
public:
    // keyCount default keys; every key's vector, the value and the derivative get `dimension` floats.
    lmSplineTCB(int keyCount, int dimension);
    ~lmSplineTCB();
    lmSplineTCB(const lmSplineTCB&) = delete;
    lmSplineTCB& operator=(const lmSplineTCB&) = delete;

    // Evaluates at the time (clamped to the key range) into m_curVec and m_curDeriv (with respect to
    // the segment parameter; divide by the segment's duration for a rate per unit of time). Returns
    // the segment's start key, the hint for the next call; keys must be in increasing time order.
    int32_t CalcTCBHint(float time, int32_t hint);

    // Time since the start key of the segment found by the last evaluation.
    float m_fSegmentOffset = 0.0f;
    lArray<lmSplineTCBKey> m_keys;
    lArray<float> m_curVec;
    lArray<float> m_curDeriv;
};

} // namespace Kelvane_lib
