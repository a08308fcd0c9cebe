// The race lines' record in the track data file: four flag bytes, then one spline record per present
// line. Every line is a 3-D position spline, so a file that says otherwise is refused.
#include "level/levelarchive.h"
#include "level/tracksplines.h"

#include "kelvane/math/lmspline.h"
#include "kelvane/object/loldarchive.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kRecordVersion = 1;
constexpr uint32_t kDimension = 3;
// A key's stored size with its three floats: version, time, flag, tension, continuity, bias, count.
constexpr uint32_t kKeyBytes = 4 + 4 + 1 + 12 + 4 + 4 * kDimension;

// The vector's count, then its floats; loading refuses any count but three.
void SerializeVector(lOldArchive& archive, lArray<float>& vec, const char* what)
{
    uint32_t count = uint32_t(vec.Size());
    levelarchive::U32(archive, count);
    if (archive.IsLoading()) {
        if (archive.IsFailed())
            return;
        if (count != kDimension) {
            archive.Fail(what);
            return;
        }
        vec.Reset();
        vec.AddDefault(int(count));
    }
    levelarchive::Floats(archive, vec.Data(), vec.Size());
}

} // namespace

void SerializeSplineKey(lOldArchive& archive, lmSplineTCBKey& key)
{
    uint32_t version = kRecordVersion;
    levelarchive::U32(archive, version);
    levelarchive::F32(archive, key.m_fTime);
    levelarchive::Flag8(archive, key.m_bLinear);
    levelarchive::F32(archive, key.m_fTension);
    levelarchive::F32(archive, key.m_fContinuity);
    levelarchive::F32(archive, key.m_fBias);
    SerializeVector(archive, key.m_vec, "TrackSplines: A key that is not a 3-D position\n");
}

void SerializeSpline(lOldArchive& archive, lmSplineTCB* line)
{
    uint32_t version = kRecordVersion;
    levelarchive::U32(archive, version);
    levelarchive::F32(archive, line->m_fSegmentOffset);
    uint32_t keyCount = uint32_t(line->m_keys.Size());
    levelarchive::U32(archive, keyCount);
    if (archive.IsLoading()) {
        if (archive.IsFailed() || !archive.CheckCount(keyCount, kKeyBytes))
            return;
        line->m_keys.Reset();
        if (keyCount > 0 && line->m_keys.AddDefault(int(keyCount)) < 0) {
            archive.Fail("TrackSplines: Out of memory for the keys\n");
            return;
        }
    }
    float previous = 0.0f;
    for (int i = 0; i < line->m_keys.Size(); ++i) {
        lmSplineTCBKey& key = line->m_keys[i];
        SerializeSplineKey(archive, key);
        if (archive.IsFailed())
            return;
        // The evaluation walks the keys by time: times that fall back (or are not numbers) would
        // take it past either end.
        if (archive.IsLoading() && (!std::isfinite(key.m_fTime) || (i > 0 && key.m_fTime < previous))) {
            archive.Fail("TrackSplines: Key times that do not rise\n");
            return;
        }
        previous = key.m_fTime;
    }
    SerializeVector(archive, line->m_curVec, "TrackSplines: A value that is not a 3-D position\n");
    SerializeVector(archive, line->m_curDeriv, "TrackSplines: A derivative that is not a 3-D vector\n");
}

bool TrackSplines::Serialize(lOldArchive& archive)
{
    if (archive.IsLoading())
        DeleteLines();
    bool present[3] = {m_pCentre != nullptr, m_pLeft != nullptr, m_pRight != nullptr};
    for (bool& flag : present)
        levelarchive::Bool8(archive, flag);
    levelarchive::Bool8(archive, m_bLooped);
    lmSplineTCB** lines[3] = {&m_pCentre, &m_pLeft, &m_pRight};
    for (int i = 0; i < 3; ++i) {
        if (!present[i] || archive.IsFailed())
            continue;
        if (archive.IsLoading())
            *lines[i] = new lmSplineTCB(0, 0);
        SerializeSpline(archive, *lines[i]);
    }
    if (archive.IsLoading() && archive.IsFailed())
        DeleteLines();
    return !archive.IsFailed();
}

} // namespace Kelvane_lib
