#pragma once
// The Litecoin app of the fake Ledger, on a test seed: wallet keys and bech32 addresses, the
// configuration, trusted inputs of streamed previous transactions (each rebuilt and its txid checked
// against the transactions it was told of, when told any), BIP-143 hashing of the streamed new
// transaction and ECDSA signatures of its inputs. Install it with FakeLedgerDevice::installApp.

#include "fake_ledger.h"

#include "qvcommon/bip32.h"

#include <optional>
#include <set>
#include <string>

namespace qv::test {

class FakeLitecoinLedgerApp final : public FakeLedgerApp {
public:
    // The seed's phrase and the human-readable part of the addresses the app shows.
    explicit FakeLitecoinLedgerApp(
        const std::string& mnemonic =
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
        std::string hrp = "ltc");

    qvcommon::Bytes answer(qvcommon::ByteView apdu) override;

    // Trusted inputs are then issued only for these transactions (txids in display hex).
    void knowTransaction(const std::string& txidHex) { m_knownTxids.insert(txidHex); }
    // The txids of the previous transactions streamed so far, in display hex.
    const std::vector<std::string>& streamedTxids() const { return m_streamedTxids; }
    // The change path the host last named.
    const std::optional<std::vector<std::uint32_t>>& changePath() const { return m_changePath; }
    // The account key of a path, for tests that check what the app answered.
    qvcommon::bip32::ExtendedKey keyAt(const std::vector<std::uint32_t>& path) const;

private:
    struct Input {
        qvcommon::Bytes outpoint; // txid ‖ index
        std::uint64_t amount = 0;
        qvcommon::Bytes script;
        qvcommon::Bytes sequence;
    };
    // A transaction being streamed by the untrusted-hash start command.
    struct HashStream {
        qvcommon::Bytes bytes;
        bool complete = false;
        qvcommon::Bytes version;
        std::vector<Input> inputs;
    };

    qvcommon::Bytes walletPublicKey(qvcommon::ByteView data);
    qvcommon::Bytes trustedInput(std::uint8_t p1, qvcommon::ByteView data);
    qvcommon::Bytes hashInputStart(std::uint8_t p1, std::uint8_t p2, qvcommon::ByteView data);
    qvcommon::Bytes hashInputFinalize(std::uint8_t p1, qvcommon::ByteView data);
    qvcommon::Bytes hashSign(qvcommon::ByteView data);
    bool parseHashStream(HashStream& stream, bool& malformed) const;

    qvcommon::bip32::ExtendedKey m_root;
    std::string m_hrp;
    qvcommon::Bytes m_secret; // keys the trusted inputs' MACs
    std::set<std::string> m_knownTxids;
    std::vector<std::string> m_streamedTxids;

    std::optional<std::uint32_t> m_trustedIndex;
    qvcommon::Bytes m_trustedStream;

    bool m_newTransaction = false;
    HashStream m_stream;
    qvcommon::Bytes m_hashPrevouts;
    qvcommon::Bytes m_hashSequence;
    std::optional<qvcommon::Bytes> m_hashOutputs;
    qvcommon::Bytes m_outputStream;
    std::optional<std::vector<std::uint32_t>> m_changePath;
};

} // namespace qv::test
