// Swallows the engine log, for programs that feed the readers many inputs.
#pragma once

#include "kelvane/platform/llog.h"

inline void QuietLog()
{
    struct Drop : Kelvane_lib::lLogListener {
        void Open() override {}
        void Output(time_t, int, int, const char*, const char*, bool) override {}
    };
    static Drop drop;
    static const bool added = (Kelvane_lib::lLog_Get()->AddListener(&drop), true);
    (void)added;
}
