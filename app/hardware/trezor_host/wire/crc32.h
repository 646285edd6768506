#pragma once
// The CRC-32 that closes every THP frame: the reflected IEEE 802.3 checksum (the one of zlib), written
// big-endian after the header and payload it covers.

#include "hardware/trezor_host/wire/byte_io.h"
#include "qvcommon/bytes.h"

#include <cstdint>

namespace qvtrezor {

struct CRC32 {
    static std::uint32_t compute(qvcommon::ByteView data);
};

// Appends the big-endian CRC-32 of everything written so far.
void writeCrc32(ByteWriter& writer);

} // namespace qvtrezor
