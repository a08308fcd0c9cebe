// Swallows the engine log, for tests, fuzz targets and benchmarks that feed the readers many inputs:
// every refusal logs a line, and dropping them keeps the runs fast and the output readable.
#pragma once

#include "kelvane/platform/llog.h"

namespace Kelvane_lib::test {

inline void QuietLog()
{
    struct Quiet : lLogListener {
        void Open() override {}
        void Output(time_t, int, int, const char*, const char*, bool) override {}
    };
    static Quiet s_quiet;
    if (!s_quiet.m_pOwner)
        lLog_Get()->AddListener(&s_quiet);
}

} // namespace Kelvane_lib::test
