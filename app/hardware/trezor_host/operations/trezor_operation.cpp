#include "hardware/trezor_host/operations/trezor_operation.h"

#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/crc32.h"

#include <stdexcept>
#include <string>

namespace qvtrezor {

TrezorChannelError readChannelError(ByteReader& reader) {
    return channelErrorFromCode(reader.readUint8());
}

ThpHeaders ThpFrames::readHeaders(ByteReader& reader) {
    const ThpHeaders headers = ThpHeaders::read(reader);
    if (headers.length < 4)
        throw ByteReaderError("THP length " + std::to_string(headers.length) + " is shorter than its CRC");
    return headers;
}

qvcommon::Bytes ThpFrames::readPayload(const ThpHeaders& headers, ByteReader& reader) {
    return reader.readBytes(headers.length - 4u);
}

void ThpFrames::writeHeaders(ByteWriter& writer, std::uint8_t controlByte, std::uint16_t channel,
                             std::size_t payloadSize) {
    if (payloadSize > 0xFFFF - 4)
        throw std::length_error("THP payload of " + std::to_string(payloadSize) +
                                " bytes does not fit a frame");
    writer.writeUint8(controlByte);
    writer.writeUint16(channel);
    writer.writeUint16(static_cast<std::uint16_t>(payloadSize + 4));
}

void ThpFrames::writeCrc32(ByteWriter& writer) {
    qvtrezor::writeCrc32(writer);
}

void ThpFrames::throwIfError(const ThpHeaders& headers, qvcommon::ByteView payload) {
    if (headers.controlByte() != THPControlByte::error)
        return;
    ByteReader reader(payload);
    throw TrezorChannelException(payload.empty() ? TrezorChannelError::unknown : readChannelError(reader));
}

} // namespace qvtrezor
