#include "hardware/trezor_host/operations/trezor_thp_handshake_completion_operation.h"

#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/operations/thp_keys.h"

namespace qvtrezor {

qvcommon::Bytes TrezorThpHandshakeCompletionOperation::write(ByteWriter& writer) {
    requireTransportKeys(*m_state);
    writeHeaders(
        writer, addSequenceBit(static_cast<std::uint8_t>(THPControlByte::handshakeCompReq), m_state->sendBit),
        m_state->channel, m_hostEncryptedStaticKey.size() + m_encryptedPayload.size());
    writer.writeBytes(m_hostEncryptedStaticKey);
    writer.writeBytes(m_encryptedPayload);
    writeCrc32(writer);
    return writer.bytes();
}

int TrezorThpHandshakeCompletionOperation::read(ByteReader& reader) {
    const TransportKeys keys = requireTransportKeys(*m_state);
    const ThpHeaders headers = readHeaders(reader);
    const qvcommon::Bytes payload = readPayload(headers, reader);
    throwIfError(headers, payload);
    const SealedPayload sealed = splitSealedPayload(payload);
    const qvcommon::SecureBytes plain =
        AesGcm(keys.deviceToHost, getIvFromNonce(0)).decrypt(sealed.ciphertext, sealed.tag);
    ByteReader state(plain);
    return state.readUint8();
}

} // namespace qvtrezor
