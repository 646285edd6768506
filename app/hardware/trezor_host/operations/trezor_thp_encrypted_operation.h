#pragma once
// An encrypted THP message: 0x04 with the send sequence bit; the payload is the AES-256-GCM sealing of
// (session id, message type, protobuf message) under the host-to-device key and the send nonce, then
// its tag. Each frame written or read moves its direction once (`ThpState::sync`).

#include "hardware/trezor_host/operations/trezor_operation.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_response.h"

namespace qvtrezor {

class TrezorThpEncryptedOperation : public TrezorTHPOperation<TrezorThpEncryptedResponse> {
public:
    TrezorThpEncryptedOperation(std::shared_ptr<ThpState> state, TrezorMessageType messageType,
                                qvcommon::Bytes message)
        : TrezorTHPOperation(std::move(state)), m_messageType(messageType), m_message(std::move(message)) {}

    // Refused, with nothing written and no counter moved, while either transport key is missing.
    qvcommon::Bytes write(ByteWriter& writer) override;
    // A bad tag, or a payload shorter than one, fails with `AesGcmDecryptionError` and moves no counter.
    TrezorThpEncryptedResponse read(ByteReader& reader) override;

private:
    TrezorMessageType m_messageType;
    qvcommon::Bytes m_message;
};

} // namespace qvtrezor
