#pragma once
// The transport keys of a finished handshake and the sealed payload of a THP answer, shared by the
// operations that encrypt or decrypt.

#include "hardware/trezor_host/operations/thp_state.h"

#include <stdexcept>

namespace qvtrezor {

// An operation that needs the handshake's keys on a state that has none.
class ThpStateMissingError : public std::logic_error {
public:
    ThpStateMissingError() : std::logic_error("ThpStateMissing") {}
};

struct TransportKeys {
    qvcommon::ByteView hostToDevice;
    qvcommon::ByteView deviceToHost;
};

// Both 32-byte keys of the state's handshake credentials, else `ThpStateMissingError`.
TransportKeys requireTransportKeys(const ThpState& state);

struct SealedPayload {
    qvcommon::Bytes ciphertext;
    qvcommon::Bytes tag;
};

// A frame's payload split before its 16-byte tag; a payload shorter than a tag is a decryption failure
// (`AesGcmDecryptionError`).
SealedPayload splitSealedPayload(qvcommon::ByteView payload);

} // namespace qvtrezor
