// What the fuzz targets over a level share: its body written to bytes and read back through the
// track data file's archive, and a user's walk over what it holds (race lines tracked along, the
// culling walk, the lists).
#pragma once

#include "level/level.h"

#include "kelvane/math/lmcamera.h"
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Kelvane_lib::test {

inline bool ReadLevel(Level& level, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    lOldArchive archive(&stream, lOldArchive::kLoading);
    return level.Serialize(archive);
}

// Writing must not fail.
inline std::vector<uint8_t> WriteLevel(Level& level)
{
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        if (!level.Serialize(archive))
            std::abort();
    }
    return stream.Bytes();
}

// What was written reads back and writes the same bytes again.
inline void CheckLevelRoundTrip(const std::vector<uint8_t>& written)
{
    Level again(nullptr);
    if (!ReadLevel(again, written) || WriteLevel(again) != written)
        std::abort();
}

inline void ExerciseLevel(Level& level)
{
    if (lSharedPtr<TrackSplines> splines = level.GetTrackSplines()) {
        TrackSample sample;
        const float length = splines->GetLength();
        for (int i = 0; i <= 8; ++i) {
            splines->Sample(length * float(i) / 4.0f - 10.0f, sample);
            splines->Track(sample.centrePoint, sample);
            splines->Track(lmVector3(float(i) * 7.0f, 1.0f, -float(i)), sample);
        }
        float lo, hi;
        splines->GetDistanceRange(lmVector3(1, 2, 3), 5.0f, 100.0f, lo, hi);
        splines->CheckHeights();
    }
    Camera camera;
    camera.SetPerspective(90.0f, 1.0f, 1.0f, 1000.0f);
    lmMatrix4 view;
    lmMatrix4::Identity(view);
    int drawn = 0;
    level.DrawVisible(
        view, camera.m_mProjection,
        [](lSceneMesh* mesh, bool, void* context) { *static_cast<int*>(context) += mesh->m_surfaceList.Size(); },
        &drawn);
    level.GetCheckpoints();
    level.GetProps();
    level.GetPickups();
}

} // namespace Kelvane_lib::test
