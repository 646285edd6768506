#pragma once
// CRC-32 (ISO-HDLC: reflected 0xEDB88320, as zlib and PNG) for fountain messages and bytewords.

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>

namespace qvcommon::ur {

std::uint32_t crc32(ByteView data);
// The same checksum as four bytes, most significant first.
std::array<std::uint8_t, 4> crc32n(ByteView data);

} // namespace qvcommon::ur
