#pragma once
// A request in the version-1 framing (USB): 0x3F 0x23 0x23, the message type, the payload length and
// the protobuf payload; its answer is the message type and exactly the announced payload bytes.

#include "hardware/trezor_host/operations/trezor_operation.h"
#include "hardware/trezor_host/wire/trezor_response.h"

namespace qvtrezor {

class TrezorV1Operation : public TrezorOperation<TrezorResponse> {
public:
    TrezorV1Operation(std::uint16_t messageType, qvcommon::Bytes payload)
        : m_messageType(messageType), m_payload(std::move(payload)) {}

    qvcommon::Bytes write(ByteWriter& writer) override;
    TrezorResponse read(ByteReader& reader) override;

private:
    std::uint16_t m_messageType;
    qvcommon::Bytes m_payload;
};

} // namespace qvtrezor
