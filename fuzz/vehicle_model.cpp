// A vehicle description with its model set-up from a bike scene and its rider animation, both from
// arbitrary bytes: byte 0 picks the description's turn, scale and texture keys, a u32 (little-endian)
// gives the length of the model scene, the rest after it is the animation (none when empty). Whatever
// loads is measured, its wheels found and its rider taken through every state.
#include "fuzz_files.h"
#include "max_len.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include "data/dataservices.h"
#include "data/gamedata.h"
#include "data/vehicledesc.h"

#include "kelvane/config/lconfigfile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 20)

namespace {

const std::string& Root()
{
    Once([] {
        RegisterDataServices();
        GameData::SetRoot((FuzzFolder() + "/").c_str());
    });
    return FuzzFolder();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size < 5)
        return 0;
    const std::string& root = Root();
    const uint8_t keys = data[0];
    uint32_t modelSize;
    std::memcpy(&modelSize, data + 1, 4);
    const size_t rest = size - 5;
    if (modelSize > rest)
        modelSize = uint32_t(rest);
    WriteFuzzFile(root + "/3d/bikes/fuzz.scn", data + 5, modelSize);
    WriteFuzzFile(root + "/3d/bikes/fuzz_anim.scn", data + 5 + modelSize, rest - modelSize);

    std::string ini = "[bike]\nname=Fuzz\nmodel=3d/bikes/fuzz.scn\n";
    if (rest > modelSize)
        ini += "anim=3d/bikes/fuzz_anim.scn\n";
    if (keys & 1)
        ini += "fModelRotateY=180\nfModelRotateX=-90\n";
    if (keys & 2)
        ini += "fModelScaleX=0.5\nfModelScaleY=2\nfModelScaleZ=0.01\n";
    if (keys & 4)
        ini += "texture=3d/bikes/skin\n";
    if (keys & 8)
        ini += "fShadowScale=0\n";
    lConfigFile config;
    config.m_defaultSection = "default";
    MemoryStream text(ini);
    config.Read(&text);

    VehicleDesc desc;
    desc.Serialize(config, false, "bike");
    float sum = desc.GetShadowSize() + desc.GetShadowAspect() + desc.GetMaxWheelRadius();
    for (int i = 0; i < desc.GetWheelCount(); ++i) {
        const VehicleWheelDesc& wheel = desc.GetWheel(i);
        sum += wheel.m_vCentre.x + wheel.m_fWidth + wheel.m_fRadius;
    }
    VehicleAnim& rider = desc.m_riderAnim;
    for (int32_t state = 0; state <= VehicleAnim::kStateBumpBehind; ++state) {
        rider.PlaySegment(state);
        rider.SetState((state * 5) % 9);
        rider.SetLean(state % 2 ? -1.0f : 0.7f);
        rider.SetSpeed(float(state) * 3.0f - 4.0f);
        for (int step = 0; step < 4; ++step)
            desc.UpdateAnimation(0.07f * float(step + 1));
    }
    volatile float sink = sum;
    (void)sink;
    return 0;
}
