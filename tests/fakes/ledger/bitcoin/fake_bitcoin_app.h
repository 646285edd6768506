#pragma once
// The Bitcoin app of a Ledger, in software on a test seed: keys and the fingerprint, and PSBT and
// message signing that ask the host for every piece by client command, check each Merkle proof and
// preimage against the commitments of the request, sign BIP-143 and BIP-341 inputs and yield the
// signatures. Data that fails a check is answered 6A 80, its reason kept in `rejections`.

#include "ledger/fake_ledger.h"

#include "qvcommon/bip32.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class DeviceSession;

class FakeBitcoinApp final : public FakeLedgerApp {
public:
    explicit FakeBitcoinApp(qvcommon::bip32::ExtendedKey root,
                            std::uint32_t xpubVersion = qvcommon::bip32::kXpubVersion);
    ~FakeBitcoinApp() override;

    qvcommon::Bytes answer(qvcommon::ByteView apdu) override;

    qvcommon::Bytes fingerprint() const;
    std::string xpub(const std::string& path) const;

    // What the app did, for the tests.
    std::vector<std::string> rejections;
    std::size_t signaturesYielded = 0;
    std::vector<std::string> policyKeys;     // the key information of each policy asked for
    std::vector<std::uint8_t> commandsAsked; // client command codes, in order

private:
    qvcommon::Bytes start(qvcommon::ByteView apdu);
    qvcommon::Bytes settle(qvcommon::Bytes reply);

    qvcommon::bip32::ExtendedKey m_root;
    std::uint32_t m_xpubVersion;
    std::unique_ptr<DeviceSession> m_session;
};

} // namespace qv::test
