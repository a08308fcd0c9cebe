// Key-frame tracks and the pose record.
#include "kelvane/scene/lanimtrack.h"

#include "kelvane/math/lmaffine.h"
#include "lanimtrack_internal.h"
#include "lscenearchive.h"
#include "ltree.h"

#include <cstring>

namespace Kelvane_lib {

// The identity pose. Sampling relies on it: a part or joint with no data keeps these values.
lAnimTRS::lAnimTRS() : m_vTranslation(0.0f, 0.0f, 0.0f), m_qRotation(0.0f, 0.0f, 0.0f, 1.0f), m_vScale(1.0f, 1.0f, 1.0f) {}

lAnimTRS& lAnimTRS::Blend(const lAnimTRS& a, const lAnimTRS& b, float w, lAnimTRS& out)
{
    // Translation and scale are blended linearly, the rotation along the arc. w is not clamped
    // here. Scales of 1 and 3 at w = 0.25 give 1 + 2 x 0.25 = 1.5.
    lmVector3 d;
    lmVector3::Sub(d, b.m_vTranslation, a.m_vTranslation);
    d *= w;
    lmVector3::Add(out.m_vTranslation, a.m_vTranslation, d);
    lmQuaternion::Slerp(out.m_qRotation, w, a.m_qRotation, b.m_qRotation);
    lmVector3::Sub(d, b.m_vScale, a.m_vScale);
    d *= w;
    lmVector3::Add(out.m_vScale, a.m_vScale, d);
    return out;
}

lAnimTrack::~lAnimTrack() = default;

namespace animtrack {

void IdentityParts(lmAffineParts& parts)
{
    parts.t = lmVector4(0.0f, 0.0f, 0.0f, 0.0f);
    parts.q = lmQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    parts.u = lmQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    parts.k = lmVector4(1.0f, 1.0f, 1.0f, 0.0f);
    parts.f = 1.0f;
}

void Decompose(const lmMatrix4& M, lmAffineParts& parts)
{
    IdentityParts(parts);
    lmDecomposeAffine(M, parts, kDecomposeTolerance);
}

} // namespace animtrack

namespace {

using animtrack::Decompose;

// The pair of keys around t: both the same key when t is on a key or outside the keys.
struct KeySpan {
    int m_iFirst = -1;
    int m_iSecond = -1;
    float m_fFrac = 0.0f;
};

// A linear scan that needs the keys in ascending time order. Times 0, 1 and 3 with t = 1.5 give
// keys 1 and 2 and a fraction of 0.5 / 2 = 0.25. With no keys both indices stay -1, which the
// callers test.
KeySpan FindKeys(const lArray<lSimpleAnimation::Key>& keys, float t)
{
    KeySpan span;
    for (int i = 0; i < keys.Size(); ++i) {
        if (keys[i].m_fTime == t) {
            span.m_iFirst = span.m_iSecond = i;
            return span;
        }
        if (keys[i].m_fTime > t) {
            span.m_iFirst = i == 0 ? 0 : i - 1;
            span.m_iSecond = i;
            if (i > 0)
                span.m_fFrac = (t - keys[i - 1].m_fTime) / (keys[i].m_fTime - keys[i - 1].m_fTime);
            else
                span.m_iSecond = 0;
            return span;
        }
    }
    if (!keys.IsEmpty())
        span.m_iFirst = span.m_iSecond = keys.Size() - 1;
    return span;
}

lmQuaternion SlerpNormalised(float frac, const lmQuaternion& a, const lmQuaternion& b)
{
    lmQuaternion q;
    lmQuaternion::Slerp(q, frac, a, b);
    q.Normalise();
    return q;
}

// Blends two decomposed keys; the stretch factors stay those of the earlier key.
lmAffineParts BlendParts(const lmAffineParts& a, const lmAffineParts& b, float frac)
{
    lmAffineParts out = a;
    out.t.x = a.t.x + (b.t.x - a.t.x) * frac;
    out.t.y = a.t.y + (b.t.y - a.t.y) * frac;
    out.t.z = a.t.z + (b.t.z - a.t.z) * frac;
    out.q = SlerpNormalised(frac, a.q, b.q);
    out.u = SlerpNormalised(frac, a.u, b.u);
    out.f = a.f + (b.f - a.f) * frac;
    return out;
}

// u has no place in the pose and is dropped, so where it matters the result can differ from
// SampleMatrix, which composes from the full parts. f is multiplied into the scale, sign included:
// k = (1, 2, 1) and f = -1 give (-1, -2, -1).
void PartsToTRS(const lmAffineParts& parts, lAnimTRS& out)
{
    out.m_vTranslation = lmVector3(parts.t.x, parts.t.y, parts.t.z);
    out.m_qRotation = parts.q;
    out.m_vScale = lmVector3(parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f);
}

} // namespace

float lSimpleAnimation::GetDuration() const { return m_keys.IsEmpty() ? 0.0f : m_keys[m_keys.Size() - 1].m_fTime; }

void lSimpleAnimation::SampleMatrix(float t, lmMatrix4& out) const
{
    const KeySpan span = FindKeys(m_keys, t);
    if (span.m_iFirst < 0) {
        lmMatrix4::Identity(out);
        return;
    }
    // On a key, or outside the keys, the stored matrix is returned exactly, without the rounding
    // of taking it apart and composing it again.
    if (span.m_iFirst == span.m_iSecond) {
        out = m_keys[span.m_iFirst].m_mMatrix;
        return;
    }
    lmComposeAffine(out, BlendParts(KeyParts(span.m_iFirst), KeyParts(span.m_iSecond), span.m_fFrac));
}

void lSimpleAnimation::SampleTRS(float t, lAnimTRS& out) const
{
    const KeySpan span = FindKeys(m_keys, t);
    if (span.m_iFirst < 0) {
        out = lAnimTRS();
        return;
    }
    if (span.m_iFirst == span.m_iSecond)
        PartsToTRS(KeyParts(span.m_iFirst), out);
    else
        PartsToTRS(BlendParts(KeyParts(span.m_iFirst), KeyParts(span.m_iSecond), span.m_fFrac), out);
}

// Decomposes a key once and reuses the result. Sampling is const but writes this cache, without a
// lock, so one track must not be sampled by two threads at once.
lmAffineParts lSimpleAnimation::KeyParts(int key) const
{
    const lmMatrix4& M = m_keys[key].m_mMatrix;
    if (m_decomposed.Size() != m_keys.Size()) {
        m_decomposed.Reset();
        if (m_decomposed.AddDefault(m_keys.Size()) < 0) {
            lmAffineParts parts;
            Decompose(M, parts);
            return parts;
        }
    }
    DecomposedKey& d = m_decomposed[key];
    // The key's matrix is compared bit for bit with the copy it was decomposed from. That is why
    // Transform, the multiplies and writes through the reference from AddKey need not clear the
    // cache.
    if (!d.m_bValid || std::memcmp(&d.m_mSource, &M, sizeof M) != 0) {
        Decompose(M, d.m_parts);
        d.m_mSource = M;
        d.m_bValid = true;
    }
    return d.m_parts;
}

void lSimpleAnimation::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    for (Key& key : m_keys)
        key.m_mMatrix = tree::Mul(tree::Mul(Minv, key.m_mMatrix), M);
}

void lSimpleAnimation::PreMultiply(const lmMatrix4& M)
{
    for (Key& key : m_keys)
        key.m_mMatrix = tree::Mul(M, key.m_mMatrix);
}

void lSimpleAnimation::PostMultiply(const lmMatrix4& M)
{
    for (Key& key : m_keys)
        key.m_mMatrix = tree::Mul(key.m_mMatrix, M);
}

lAnimTrack* lSimpleAnimation::Clone() const
{
    // The decomposition cache is not copied; KeyParts builds it when the copy is sampled.
    lSimpleAnimation* copy = new lSimpleAnimation;
    copy->m_keys = m_keys;
    return copy;
}

// Returns the key already at t with its matrix untouched, or inserts an identity one in time
// order. The reference must not be kept over another AddKey, which can shift a different key into
// its slot.
lSimpleAnimation::Key& lSimpleAnimation::AddKey(float t)
{
    int at = m_keys.Size();
    // Keys added in time order, as sampling adds them, go at the end without a scan.
    const bool last = m_keys.IsEmpty() || m_keys[m_keys.Size() - 1].m_fTime < t;
    for (int i = 0; !last && i < m_keys.Size(); ++i) {
        if (m_keys[i].m_fTime == t)
            return m_keys[i];
        if (m_keys[i].m_fTime > t) {
            at = i;
            break;
        }
    }
    Key key;
    key.m_fTime = t;
    lmMatrix4::Identity(key.m_mMatrix);
    m_keys.Append(key);
    // Runs from the end down so that no key is overwritten before it is copied. For times 0, 2, 3
    // and t = 1, at is 1: 3 and 2 move up and the new key goes to index 1.
    for (int i = m_keys.Size() - 1; i > at; --i)
        m_keys[i] = m_keys[i - 1];
    m_keys[at] = key;
    return m_keys[at];
}

void lSimpleAnimation::Serialize(lOldArchive& archive)
{
    // 68 bytes is one key as stored: 4 for the time and 64 for the matrix.
    if (!scenearchive::Count(archive, m_keys, 68))
        return;
    for (Key& key : m_keys) {
        scenearchive::F32(archive, key.m_fTime);
        scenearchive::Matrix(archive, key.m_mMatrix);
    }
}

} // namespace Kelvane_lib
