#pragma once
// The handshake initiation: 0x00 with the host's ephemeral public key and one 0x00 byte. The answer
// holds the device's ephemeral key, its masked static key (sealed) and a tag.

#include "hardware/trezor_host/crypto/curve25519.h"
#include "hardware/trezor_host/operations/trezor_operation.h"

namespace qvtrezor {

struct ThpHandshakeInitResponse {
    qvcommon::Bytes trezorEphemeralPublicKey;       // 32 bytes
    qvcommon::Bytes trezorEncryptedStaticPublicKey; // 48 bytes: 32 sealed, then their tag
    qvcommon::Bytes tag;                            // 16 bytes
    bool operator==(const ThpHandshakeInitResponse&) const = default;
};

class TrezorThpHandshakeInitOperation : public TrezorTHPOperation<ThpHandshakeInitResponse> {
public:
    // Only the public half of the host's ephemeral key pair travels (and is kept); it must be 32 bytes.
    TrezorThpHandshakeInitOperation(std::shared_ptr<ThpState> state, const KeyPair& hostEphemeralKeyPair);

    qvcommon::Bytes write(ByteWriter& writer) override;
    // An error frame fails with its `TrezorChannelException`.
    ThpHandshakeInitResponse read(ByteReader& reader) override;

private:
    qvcommon::Bytes m_publicKey;
};

} // namespace qvtrezor
