#pragma once
// The handshake completion: 0x02 with the send sequence bit, the sealed host static key and the sealed
// handshake payload. The answer is the device's pairing state byte, sealed under the device-to-host
// key with nonce 0.

#include "hardware/trezor_host/operations/trezor_operation.h"

namespace qvtrezor {

class TrezorThpHandshakeCompletionOperation : public TrezorTHPOperation<int> {
public:
    TrezorThpHandshakeCompletionOperation(std::shared_ptr<ThpState> state,
                                          qvcommon::Bytes hostEncryptedStaticKey,
                                          qvcommon::Bytes encryptedPayload)
        : TrezorTHPOperation(std::move(state)), m_hostEncryptedStaticKey(std::move(hostEncryptedStaticKey)),
          m_encryptedPayload(std::move(encryptedPayload)) {}

    // Refused, with nothing written, while the state lacks the transport keys to read the answer with.
    qvcommon::Bytes write(ByteWriter& writer) override;
    // An error frame fails with its `TrezorChannelException`, a bad tag with `AesGcmDecryptionError`.
    int read(ByteReader& reader) override;

private:
    qvcommon::Bytes m_hostEncryptedStaticKey;
    qvcommon::Bytes m_encryptedPayload;
};

} // namespace qvtrezor
