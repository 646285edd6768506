#pragma once
// The results of the two kinds of request: a version-1 answer as it came, and the decrypted message of
// a THP encrypted answer.

#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "qvcommon/bytes.h"

#include <cstdint>

namespace qvtrezor {

struct TrezorResponse {
    std::uint16_t messageType = 0;
    qvcommon::Bytes payload;
    bool operator==(const TrezorResponse&) const = default;
};

struct TrezorThpEncryptedResponse {
    std::uint16_t rawMessageType = 0;
    // The decrypted protobuf bytes.
    qvcommon::Bytes message;

    // Throws `UnknownMessageTypeError` for a number that no member carries.
    TrezorMessageType messageType() const { return messageTypeFromRaw(rawMessageType); }
    bool operator==(const TrezorThpEncryptedResponse&) const = default;
};

} // namespace qvtrezor
