#pragma once
// What signs for an EVM account: a software key here; a hardware device signs through the signers of
// wallets/evm/hardware, which answer asynchronously. Qt-free.

#include "qvcommon/bytes.h"

#include <cstdint>

namespace qv::evmchain {

using qvcommon::Bytes;
using qvcommon::ByteView;

struct EvmSignature {
    Bytes r;            // 32 bytes
    Bytes s;            // 32 bytes, low-S
    int recoveryId = 0; // 0 or 1
};

class EvmSigner {
public:
    virtual ~EvmSigner() = default;
    // The 20-byte account address, known without asking the signer again.
    virtual Bytes address() const = 0;
};

class EvmKeySigner final : public EvmSigner {
public:
    // A CryptoError for anything but a valid 32-byte secp256k1 key.
    explicit EvmKeySigner(ByteView privateKey);

    Bytes address() const override { return m_address; }
    // Signs the Keccak-256 of a transaction's signing payload.
    EvmSignature signPayload(ByteView payload, std::uint64_t chainId);
    // An EIP-191 personal message: r, s and v (27 or 28), 65 bytes.
    Bytes signPersonalMessage(ByteView message);
    // The raw signature of a 32-byte digest.
    EvmSignature signDigest(ByteView digest32) const;
    const qvcommon::SecureBytes& privateKey() const { return m_key; }

private:
    qvcommon::SecureBytes m_key;
    Bytes m_address;
};

} // namespace qv::evmchain
