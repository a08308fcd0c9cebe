// The track data file's body on arbitrary bytes. Whatever reads is written again and must read back to
// the same bytes, then its race lines are tracked along and the culling walk runs over it.
#include "level_fuzz.h"
#include "quiet_log.h"

#include <cstdint>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    const std::vector<uint8_t> bytes(data, data + size);
    Level level(nullptr);
    if (!ReadLevel(level, bytes))
        return 0;
    CheckLevelRoundTrip(WriteLevel(level));
    ExerciseLevel(level);
    return 0;
}
