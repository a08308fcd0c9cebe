// Adler-32 (RFC 1950) of the pack's zlib streams. The reader checks it itself, 16 bytes a step where
// the processor has the vector instructions for it, because zlib's own sum, a byte at a time, is a fifth
// of the time of inflating a pack entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

constexpr uint32_t kPackAdlerStart = 1;

// The sum so far carried over `size` more bytes.
uint32_t PackAdler32(uint32_t adler, const uint8_t* data, size_t size);

} // namespace Kelvane_lib
