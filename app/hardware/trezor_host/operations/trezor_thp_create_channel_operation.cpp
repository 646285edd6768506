#include "hardware/trezor_host/operations/trezor_thp_create_channel_operation.h"

#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "qvcommon/random.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qvtrezor {

namespace {

std::string numberList(qvcommon::ByteView bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(bytes[i]);
    }
    return out + "]";
}

} // namespace

TrezorThpCreateChannelOperation::TrezorThpCreateChannelOperation(std::shared_ptr<ThpState> state)
    : TrezorTHPOperation(std::move(state)) {
    const auto drawn = qvcommon::secureRandom(m_nonce.size());
    std::copy(drawn.begin(), drawn.end(), m_nonce.begin());
}

qvcommon::Bytes TrezorThpCreateChannelOperation::write(ByteWriter& writer) {
    writeHeaders(writer, static_cast<std::uint8_t>(THPControlByte::channelAllocationReq),
                 ThpState::kBroadcastChannel, m_nonce.size());
    writer.writeBytes(m_nonce);
    writeCrc32(writer);
    return writer.bytes();
}

std::shared_ptr<ThpState> TrezorThpCreateChannelOperation::read(ByteReader& reader) {
    const ThpHeaders headers = readHeaders(reader);
    const qvcommon::Bytes payload = readPayload(headers, reader);
    ByteReader fields(payload);
    const qvcommon::Bytes echoed = fields.readBytes(m_nonce.size());
    if (!std::equal(echoed.begin(), echoed.end(), m_nonce.begin(), m_nonce.end()))
        throw std::runtime_error("Wrong ThpCreateChannelResponse received expected Nonce " +
                                 numberList(m_nonce) + ", but got " + numberList(echoed));
    const std::uint16_t channel = fields.readUint16();
    // The L − 14 bytes that follow.
    const qvcommon::Bytes propertyBytes = fields.readRest();
    ThpDeviceProperties properties = ThpDeviceProperties::fromBuffer(propertyBytes);

    ThpHandshakeCredentials given;
    given.pairingMethods = properties.pairingMethods;
    given.handshakeHash = getHandshakeHash(propertyBytes);

    m_state->channel = channel;
    m_state->properties = std::move(properties);
    m_state->updateHandshakeCredentials(given);
    return m_state;
}

} // namespace qvtrezor
