#include "hardware/trezor_host/operations/trezor_thp_encrypted_operation.h"

#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/operations/thp_keys.h"

namespace qvtrezor {

qvcommon::Bytes TrezorThpEncryptedOperation::write(ByteWriter& writer) {
    const TransportKeys keys = requireTransportKeys(*m_state);
    ByteWriter plain;
    plain.writeUint8(m_state->sessionId);
    plain.writeUint16(rawValue(m_messageType));
    plain.writeBytes(m_message);
    AesGcm gcm(keys.hostToDevice, getIvFromNonce(m_state->sendNonce));
    const qvcommon::Bytes ciphertext = gcm.encrypt(plain.bytes());
    const qvcommon::Bytes tag = gcm.finish();

    writeHeaders(writer,
                 addSequenceBit(static_cast<std::uint8_t>(THPControlByte::encrypted), m_state->sendBit),
                 m_state->channel, ciphertext.size() + tag.size());
    writer.writeBytes(ciphertext);
    writer.writeBytes(tag);
    writeCrc32(writer);
    m_state->sync(ThpDirection::send);
    return writer.bytes();
}

TrezorThpEncryptedResponse TrezorThpEncryptedOperation::read(ByteReader& reader) {
    const TransportKeys keys = requireTransportKeys(*m_state);
    const ThpHeaders headers = readHeaders(reader);
    const SealedPayload sealed = splitSealedPayload(readPayload(headers, reader));
    const qvcommon::SecureBytes plain =
        AesGcm(keys.deviceToHost, getIvFromNonce(m_state->recvNonce)).decrypt(sealed.ciphertext, sealed.tag);
    // The device has used its nonce once the tag checked out, whatever the plaintext holds.
    m_state->sync(ThpDirection::receive);

    ByteReader message(plain);
    message.skip(1);
    TrezorThpEncryptedResponse response;
    response.rawMessageType = message.readUint16();
    response.message = message.readRest();
    return response;
}

} // namespace qvtrezor
