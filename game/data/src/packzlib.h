// zlib set up to allocate through the engine's counting allocator, for the pack reader and writer.
#pragma once

#include <zlib.h>

namespace Kelvane_lib {

// Clears the stream and points its allocator at the engine's.
void PackZlib_Prepare(z_stream& stream);

} // namespace Kelvane_lib
