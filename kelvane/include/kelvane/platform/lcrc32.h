// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320). Starting from 0 gives the ordinary CRC of the
// data; passing a previous result continues it over more bytes.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

uint32_t lCRC32(uint32_t crc, const void* buffer, uint32_t length);

} // namespace Kelvane_lib
