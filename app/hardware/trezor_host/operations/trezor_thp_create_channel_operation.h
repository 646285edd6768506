#pragma once
// The channel allocation on the broadcast channel: 0x40 with 8 random nonce bytes. The answer echoes
// the nonce and carries the new channel id and the device properties, whose raw bytes start the
// handshake hash.

#include "hardware/trezor_host/operations/trezor_operation.h"

#include <array>

namespace qvtrezor {

class TrezorThpCreateChannelOperation : public TrezorTHPOperation<std::shared_ptr<ThpState>> {
public:
    // Draws the nonce from the secure random source.
    explicit TrezorThpCreateChannelOperation(std::shared_ptr<ThpState> state);

    const std::array<std::uint8_t, 8>& nonce() const { return m_nonce; }

    qvcommon::Bytes write(ByteWriter& writer) override;
    // Stores channel and properties and merges the pairing methods and the initial handshake hash.
    // A nonce that differs from the one sent fails with a plain error and changes nothing.
    std::shared_ptr<ThpState> read(ByteReader& reader) override;

private:
    std::array<std::uint8_t, 8> m_nonce{};
};

} // namespace qvtrezor
