// The arithmetic behind the system information, apart from the calls that feed it.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

// MHz from the time-stamp cycles counted over one millisecond tick, rounded.
uint32_t lSysInfo_MHzFromTickCycles(uint64_t cycles);
// A byte count in the 32 bits the record keeps.
uint32_t lSysInfo_Saturate32(uint64_t bytes);

} // namespace Kelvane_lib
