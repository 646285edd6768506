#include "hardware/trezor_host/operations/trezor_v1_operation.h"

#include <limits>
#include <stdexcept>

namespace qvtrezor {

qvcommon::Bytes TrezorV1Operation::write(ByteWriter& writer) {
    if (m_payload.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("version-1 payload does not fit its 32-bit length");
    writer.writeUint8(0x3F);
    writer.writeUint8(0x23);
    writer.writeUint8(0x23);
    writer.writeUint16(m_messageType);
    writer.writeUint32(static_cast<std::uint32_t>(m_payload.size()));
    writer.writeBytes(m_payload);
    return writer.bytes();
}

TrezorResponse TrezorV1Operation::read(ByteReader& reader) {
    reader.skip(3);
    TrezorResponse response;
    response.messageType = reader.readUint16();
    const std::uint32_t length = reader.readUint32();
    response.payload = reader.readBytes(length);
    return response;
}

} // namespace qvtrezor
