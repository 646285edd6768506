#include "hardware/trezor_host/operations/trezor_thp_handshake_init_operation.h"

#include <stdexcept>

namespace qvtrezor {

TrezorThpHandshakeInitOperation::TrezorThpHandshakeInitOperation(std::shared_ptr<ThpState> state,
                                                                 const KeyPair& hostEphemeralKeyPair)
    : TrezorTHPOperation(std::move(state)), m_publicKey(hostEphemeralKeyPair.publicKey) {
    if (m_publicKey.size() != 32)
        throw std::invalid_argument("the host's ephemeral public key must be 32 bytes");
}

qvcommon::Bytes TrezorThpHandshakeInitOperation::write(ByteWriter& writer) {
    writeHeaders(writer, static_cast<std::uint8_t>(THPControlByte::handshakeInitReq), m_state->channel,
                 m_publicKey.size() + 1);
    writer.writeBytes(m_publicKey);
    writer.writeUint8(0x00);
    writeCrc32(writer);
    return writer.bytes();
}

ThpHandshakeInitResponse TrezorThpHandshakeInitOperation::read(ByteReader& reader) {
    const ThpHeaders headers = readHeaders(reader);
    const qvcommon::Bytes payload = readPayload(headers, reader);
    throwIfError(headers, payload);
    ByteReader fields(payload);
    ThpHandshakeInitResponse response;
    response.trezorEphemeralPublicKey = fields.readBytes(32);
    response.trezorEncryptedStaticPublicKey = fields.readBytes(48);
    response.tag = fields.readBytes(16);
    return response;
}

} // namespace qvtrezor
