// The level build from a whole track scene of arbitrary bytes, under the track description the demo
// track has; byte 0 switches its looped, reversed, collision set, diagnostics and lighting keys. A build
// that runs to its end is what the game then writes as the track data file: it must read back and
// write the same bytes again, and its race lines and culling walk are used as a race uses them.
#include "fuzz_files.h"
#include "level_fuzz.h"
#include "max_len.h"
#include "quiet_log.h"

#include "data/gamedata.h"
#include "data/trackdesc.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/math/lmgeom.h"
#include "kelvane/mesh/lmeshgeom.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 20)

namespace {

const std::string& Root()
{
    Once([] {
        lmGeom::InitCollision();
        lMeshGeom::RegisterColliders();
        GameData::SetRoot((FuzzFolder() + "/").c_str());
    });
    return FuzzFolder();
}

std::string Description(uint8_t keys)
{
    std::string ini = "[fuzz]\nmodel=3d/tracks/fuzz/fuzz.scn\nmaxTotalVerts=200000\nmaxTotalTris=200000\n"
                      "maxTotalTexelCount=4194304\nflipMaterial0=*\npickupName=pickup_\n";
    const char* const switches[] = {
        "loopedTrack=true\n",
        "bReverseTrack=true\n",
        "bFullCollisionSet=false\ncollisionMaterial0=*road*\ncollisionObject0=ground?\n",
        "markInvalidUVRanges=true\nminUVValue=-2\nmaxUVValue=2\n",
        "markVeryClosePolys=true\nplanarTolerance=0.01\nminPolyDist=0.001\nmaxPolyDist=0.1\n",
        "bypassLighting=true\n",
        "useSceneLights=false\nUVCUTTextureHack=road\n",
        "fModelScaleX=2\nfModelRotateY=90\n",
    };
    for (int bit = 0; bit < 8; ++bit)
        if (keys & (1 << bit))
            ini += switches[bit];
    return ini;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size == 0)
        return 0;
    WriteFuzzFile(Root() + "/3d/tracks/fuzz/fuzz.scn", data + 1, size - 1);
    const std::string ini = Description(data[0]);
    MemoryStream text(ini);
    lConfigFile config;
    config.m_defaultSection = "default";
    config.Read(&text);
    LevelDesc desc;
    desc.Serialize(config, false, "fuzz");

    Level level(nullptr);
    if (!level.Build(&desc))
        return 0;
    CheckLevelRoundTrip(WriteLevel(level));
    ExerciseLevel(level);
    return 0;
}
