#pragma once
// The Monero flows of a connected Trezor: a transaction signed step by step and assembled here from
// the device's opaque answers, the key images of the wallet's outputs, and the account's watch key.
// Every device answer is hostile: each field is checked for length before it is indexed.

#include "hardware/trezor_host/client/trezor_client.h"
#include "hardware/trezor_host/monero/monero_messages.h"

#include "core_services/hardware/trezor_monero.h"
#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvtrezor {

// Monero's variable-length integer: 7-bit groups, low group first. Negative: "value out of range".
qvcommon::Bytes encodeMoneroVarint(std::int64_t value);

// What the device returned for one input, with the entry sent and its place in the caller's list.
struct MoneroProtocolStateVinis {
    qvcommon::Bytes vini, viniHmac, pseudoOut, pseudoOutHmac, pseudoOutAlpha, spendKey;
    moneropb::MoneroTransactionSourceEntry srcEntr;
    std::uint32_t origIdx = 0;

    // Refuses a `vini` too short to end in a key image.
    static MoneroProtocolStateVinis fromPB(const moneropb::MoneroTransactionSetInputAck& ack,
                                           moneropb::MoneroTransactionSourceEntry entry, std::uint32_t origIdx);
    // The last 32 bytes of `vini`.
    qvcommon::ByteView keyImage() const;
};

// Everything one signing run keeps from the device's answers.
struct MoneroProtocolState {
    std::vector<qvcommon::Bytes> hmacs;
    std::vector<MoneroProtocolStateVinis> vinis;
    std::optional<qvcommon::Bytes> txPrefixHash;
    std::optional<moneropb::MoneroTransactionAllOutSetAck::MoneroRingCtSig> rv;
    std::vector<qvcommon::Bytes> signatures;  // sealed, in signing order
    std::vector<qvcommon::Bytes> pseudoOuts;  // in signing order
    std::vector<qvcommon::Bytes> commitments; // 32 bytes each, in output order
    std::vector<qvcommon::Bytes> ecdhInfo;
    std::vector<qvcommon::Bytes> txOuts;
    std::vector<qvcommon::Bytes> rangeProofs; // empty where the device returned none
    std::optional<qvcommon::Bytes> extra;

    // The signed transaction as lower-case hex, its prefix checked against the device's hash.
    std::string toMoneroTx(qvcommon::ByteView openingKey) const;
};

// Input records by key image, larger first (bytes compared unsigned); equal ones keep their order.
void sortByKeyImageDescending(std::vector<MoneroProtocolStateVinis>& vinis);
// Fails with "invalid transaction prefix" unless Keccak-256 of the prefix is the expected hash.
void verifyTransactionPrefix(qvcommon::ByteView prefix, qvcommon::ByteView expected);
// Keccak-256 twice over the master key, the label ("sig-iv" or "sig-key") and the index varint.
qvcommon::Hash256 computeSealingKey(std::uint64_t index, bool nonce, qvcommon::ByteView masterKey);
// Opens the sealed signature at `index` (ChaCha20-Poly1305, tag at the end).
qvcommon::Bytes decryptChaCha(std::uint64_t index, qvcommon::ByteView ciphertext, qvcommon::ByteView masterKey);

QCoro::Task<std::string> moneroSignTransaction(TrezorClient& client, std::vector<std::uint32_t> path,
                                               std::vector<moneropb::MoneroTransactionSourceEntry> inputs,
                                               MoneroTransactionData tsxData);

// The digest the export-init request carries: Keccak-256 over each detail's own Keccak-256.
qvcommon::Hash256 moneroKeyImagesHash(const std::vector<qv::MoneroKeyImageTxData>& details);
QCoro::Task<qv::MoneroKeyImageResponse> moneroSyncKeyImages(TrezorClient& client, std::vector<std::uint32_t> path,
                                                            std::vector<qv::MoneroKeyImageTxData> details);

// What the Monero wallet calls, on the account m/44'/128'/0'.
class TrezorMonero final : public qv::TrezorMonero {
public:
    explicit TrezorMonero(std::shared_ptr<TrezorClient> client, std::string accountPath = qv::kTrezorMoneroPath)
        : m_client(std::move(client)), m_accountPath(std::move(accountPath)) {}

    QCoro::Task<qv::MoneroWatchCredentials> getWatchCredentials() override;
    QCoro::Task<qv::MoneroKeyImageResponse> syncKeyImages(std::vector<qv::MoneroKeyImageTxData> entries) override;
    // "tsx_data" (a map) and "inputs" (a list of maps); the rest of the document is not read.
    QCoro::Task<QString> signTransaction(QJsonObject commit) override;

    const std::string& accountPath() const { return m_accountPath; }

private:
    // The path is fixed, whatever text the caller set.
    static std::vector<std::uint32_t> addressN();

    std::shared_ptr<TrezorClient> m_client;
    std::string m_accountPath;
};

} // namespace qvtrezor
