#include "hardware/trezor_host/wire/trezor_transformer.h"

#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/crc32.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_package.h"

namespace qvtrezor {

namespace {

constexpr std::uint8_t kErrorControlByte = 0x42;
constexpr std::size_t kThpHeaderSize = 5;

qvcommon::Bytes join(const std::vector<qvcommon::Bytes>& chunks) {
    qvcommon::Bytes joined;
    for (const auto& chunk : chunks)
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

} // namespace

qvcommon::Bytes CrcValidator::onTransform(const std::vector<qvcommon::Bytes>& chunks) const {
    qvcommon::Bytes joined = join(chunks);
    ByteReader reader(joined);
    const ThpHeaders headers = ThpHeaders::read(reader);
    if (headers.length < 4)
        throw ByteReaderError("THP length " + std::to_string(headers.length) + " is shorter than its CRC");
    const qvcommon::Bytes payload = reader.readBytes(headers.length - 4u);
    const std::uint32_t received = reader.readUint32();
    // Header and payload lie in frame order at the start of the message.
    const auto covered = qvcommon::ByteView(joined).first(kThpHeaderSize + payload.size());
    if (CRC32::compute(covered) != received)
        throw CrcMismatchError();
    if (headers.rawControlByte == kErrorControlByte)
        throw TrezorChannelException(payload.empty() ? TrezorChannelError::unknown
                                                     : channelErrorFromCode(payload.front()));
    return joined;
}

qvcommon::Bytes V1Transformer::onTransform(const std::vector<qvcommon::Bytes>& chunks) const {
    qvcommon::Bytes joined = join(chunks);
    ByteReader reader(joined);
    reader.skip(3);
    const std::uint16_t type = reader.readUint16();
    const std::uint32_t length = reader.readUint32();
    const qvcommon::Bytes payload = reader.readBytes(length);
    if (type == rawValue(TrezorMessageType::failure))
        throw TrezorFailureException(Failure::fromBuffer(payload));
    return joined;
}

} // namespace qvtrezor
