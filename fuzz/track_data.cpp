// The track data file's body on arbitrary bytes. Whatever reads is written again and must read back to
// the same bytes, then its race lines are tracked along and the culling walk runs over it.
#include "level/level.h"

#include "kelvane/math/lmcamera.h"
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;

namespace {

bool Read(Level& level, const std::vector<uint8_t>& bytes)
{
    test::MemoryStream stream(bytes);
    lOldArchive archive(&stream, lOldArchive::kLoading);
    return level.Serialize(archive);
}

std::vector<uint8_t> Write(Level& level)
{
    test::MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        if (!level.Serialize(archive))
            std::abort();
    }
    return stream.Bytes();
}

void CountMesh(lSceneMesh* mesh, bool, void* context)
{
    *static_cast<int*>(context) += mesh->m_surfaceList.Size();
}

void Exercise(Level& level)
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
    level.DrawVisible(view, camera.m_mProjection, &CountMesh, &drawn);
    level.GetCheckpoints();
    level.GetProps();
    level.GetPickups();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    const std::vector<uint8_t> bytes(data, data + size);
    Level level(nullptr);
    if (!Read(level, bytes))
        return 0;
    const std::vector<uint8_t> written = Write(level);
    Level again(nullptr);
    if (!Read(again, written) || Write(again) != written)
        std::abort();
    Exercise(level);
    return 0;
}
