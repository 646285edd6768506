#pragma once
// Cuts a THP frame into the fixed 244-byte chunks the Bluetooth characteristic carries, whatever MTU
// was granted: the first chunk holds the frame's first 244 bytes, each further one 0x80, the frame's
// two channel bytes and up to 241 more bytes; every chunk is padded with zeros.

#include "qvcommon/bytes.h"

#include <cstddef>
#include <vector>

namespace qvtrezor {

struct TrezorPacker {
    static constexpr std::size_t kChunkSize = 244;
    static std::vector<qvcommon::Bytes> pack(qvcommon::ByteView frame);
};

} // namespace qvtrezor
