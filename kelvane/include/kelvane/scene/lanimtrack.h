// Animation tracks: the animation of one node, sampled at a time in seconds as a local matrix or as
// translation, rotation and scale. lSimpleAnimation keeps matrix key frames and blends them part by
// part; lSplineAnimation keeps Catmull-Rom segments for translation, rotation and scale. Key frames
// become splines by fitting (Fit) and splines become key frames by sampling (ToSimple).
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmaffine.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"

#include <cstdint>

namespace Kelvane_lib {

class lOldArchive;

// A sampled pose; the default is the identity pose.
struct lAnimTRS {
    lAnimTRS();
    // Translation and scale linearly, rotation by the shorter-arc slerp (not normalised after).
    static lAnimTRS& Blend(const lAnimTRS& a, const lAnimTRS& b, float weight, lAnimTRS& out);

    lmVector3 m_vTranslation;
    lmQuaternion m_qRotation;
    lmVector3 m_vScale;
};

class lAnimTrack {
public:
    enum : uint32_t { kType_None = 0, kType_Simple = 1, kType_Spline = 2 };

    virtual ~lAnimTrack();
    // The track's record inside an animation node record. Loading fails the archive on bad counts.
    virtual void Serialize(lOldArchive& archive) = 0;
    virtual uint32_t GetType() const = 0;
    virtual float GetDuration() const = 0;
    // Bytes the track's data takes, for the fitting report.
    virtual uint32_t GetDataSize() const = 0;
    virtual void SampleMatrix(float time, lmMatrix4& out) const = 0;
    virtual void SampleTRS(float time, lAnimTRS& out) const = 0;
    // Every sampled matrix K becomes Minv x K x M, M x K, or K x M.
    virtual void Transform(const lmMatrix4& M, const lmMatrix4& Minv) = 0;
    virtual void PreMultiply(const lmMatrix4& M) = 0;
    virtual void PostMultiply(const lmMatrix4& M) = 0;
    virtual lAnimTrack* Clone() const = 0;
};

class lSimpleAnimation : public lAnimTrack {
public:
    struct Key {
        float m_fTime = 0.0f;
        lmMatrix4 m_mMatrix;
    };

    void Serialize(lOldArchive& archive) override;
    uint32_t GetType() const override { return kType_Simple; }
    float GetDuration() const override;
    uint32_t GetDataSize() const override { return 68u * uint32_t(m_keys.Size()); }
    void SampleMatrix(float time, lmMatrix4& out) const override;
    void SampleTRS(float time, lAnimTRS& out) const override;
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;
    void PreMultiply(const lmMatrix4& M) override;
    void PostMultiply(const lmMatrix4& M) override;
    lAnimTrack* Clone() const override;

    // The key at exactly that time, or a new identity key inserted in time order.
    Key& AddKey(float time);

    lArray<Key> m_keys; // increasing time

private:
    // A key's decomposition with the matrix it was made from. Sampling decomposes the same key
    // matrices frame after frame; a key changed since is simply decomposed again.
    struct DecomposedKey {
        lmMatrix4 m_mSource;
        lmAffineParts m_parts;
        bool m_bValid = false;
    };
    lmAffineParts KeyParts(int key) const;

    mutable lArray<DecomposedKey> m_decomposed;
};

// One Catmull-Rom segment over [t0, t1]; row c holds the control values P0..P3 of component c.
template <int N>
struct lAnimSpline {
    // u = (time - t0) / (t1 - t0); a segment of no length gives its start value.
    void Evaluate(float time, float out[N]) const;
    void EvaluateAt(float u, float out[N]) const;

    float m_fT0;
    float m_fT1;
    float m_p[N][4];
};

struct lVector3Spline : lAnimSpline<3> {
    void Evaluate(float time, lmVector3& out) const;
    void EvaluateAt(float u, lmVector3& out) const;
};
// Evaluations renormalise when the squared length strays outside 0.999..1.001.
struct lQuatSpline : lAnimSpline<4> {
    void Evaluate(float time, lmQuaternion& out) const;
    void EvaluateAt(float u, lmQuaternion& out) const;
};
static_assert(sizeof(lVector3Spline) == 56 && sizeof(lQuatSpline) == 72);

class lSplineAnimation : public lAnimTrack {
public:
    void Serialize(lOldArchive& archive) override;
    uint32_t GetType() const override { return kType_Spline; }
    // The end of the last translation segment.
    float GetDuration() const override;
    uint32_t GetDataSize() const override;
    void SampleMatrix(float time, lmMatrix4& out) const override;
    void SampleTRS(float time, lAnimTRS& out) const override;
    // Each of these samples the track into key frames, applies the change to them and fits again.
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;
    void PreMultiply(const lmMatrix4& M) override;
    void PostMultiply(const lmMatrix4& M) override;
    lAnimTrack* Clone() const override;

    // Replaces the three curves with the fewest segments that follow the source within tolerance.
    void Fit(const lSimpleAnimation& source, float samplesPerSecond, float tolerance);
    // Adds keys sampled from this track to the target.
    void ToSimple(lSimpleAnimation& target, float samplesPerSecond) const;
    // The recursive fits over samples spread evenly over [0, duration].
    static lArray<lVector3Spline> FitVector3(const lArray<lmVector3>& samples, float duration, float tolerance);
    static lArray<lQuatSpline> FitQuat(const lArray<lmQuaternion>& samples, float duration, float tolerance);

    lArray<lVector3Spline> m_translation;
    lArray<lQuatSpline> m_rotation;
    lArray<lVector3Spline> m_scale;

private:
    template <class Apply>
    void Resample(Apply apply);
};

} // namespace Kelvane_lib
