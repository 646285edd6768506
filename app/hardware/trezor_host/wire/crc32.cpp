#include "hardware/trezor_host/wire/crc32.h"

#include "qvur/crc32.h"

namespace qvtrezor {

std::uint32_t CRC32::compute(qvcommon::ByteView data) {
    return qvcommon::ur::crc32(data);
}

void writeCrc32(ByteWriter& writer) {
    writer.writeUint32(CRC32::compute(writer.bytes()));
}

} // namespace qvtrezor
