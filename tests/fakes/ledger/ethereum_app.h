#pragma once
// The Ethereum app of a fake Ledger on a test seed: addresses, RLP transactions signed with one v byte,
// personal messages, and ERC-20 descriptions checked against a test signing key. A token transfer whose
// token was not described first is refused (6A80), as the app refuses blind signing.

#include "fake_ledger.h"

#include "qvcommon/bip32.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class FakeEthereumApp final : public FakeLedgerApp {
public:
    // `tokenKey` is the 33-byte public key that ERC-20 descriptions must be signed with.
    FakeEthereumApp(qvcommon::ByteView seed, qvcommon::Bytes tokenKey);

    qvcommon::Bytes answer(qvcommon::ByteView apdu) override;

    // "0x" and 40 lower-case hex digits of the address of a path.
    std::string addressAt(const std::vector<std::uint32_t>& path) const;
    // The descriptions accepted so far: chain id and lower-case contract hex.
    std::set<std::pair<std::uint32_t, std::string>> describedTokens;

private:
    qvcommon::Bytes address(qvcommon::ByteView data, bool withChainCode) const;
    qvcommon::Bytes signTransactionChunk(std::uint8_t p1, qvcommon::ByteView data);
    qvcommon::Bytes signMessageChunk(std::uint8_t p1, qvcommon::ByteView data);
    qvcommon::Bytes provideToken(qvcommon::ByteView data);

    qvcommon::bip32::ExtendedKey m_master;
    qvcommon::Bytes m_tokenKey;
    // The signature being streamed: its path, the bytes so far, and for a message its announced length.
    std::uint8_t m_pendingIns = 0;
    std::vector<std::uint32_t> m_path;
    qvcommon::Bytes m_buffer;
    std::uint32_t m_messageLength = 0;
};

// The signature the vendor's list carries for a description: DER ECDSA over SHA-256 of the ticker,
// contract, decimals and chain id (the record without its ticker length and signature).
qvcommon::Bytes signTokenDescription(qvcommon::ByteView signingKey, const std::string& ticker,
                                     qvcommon::ByteView contract, std::uint32_t decimals, std::uint32_t chainId);

} // namespace qv::test
