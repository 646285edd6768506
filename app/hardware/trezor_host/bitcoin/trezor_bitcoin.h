#pragma once
// The Bitcoin flows of a connected Trezor: an account's extended key with the root fingerprint, a
// message signature, and a transaction signed by answering the device's requests for its data one at
// a time. Every device answer is treated as hostile: indexes and lengths are checked before use.

#include "hardware/trezor_host/bitcoin/bitcoin_messages.h"
#include "hardware/trezor_host/client/trezor_client.h"

#include "core_services/hardware/trezor_bitcoin.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvtrezor {

struct TrezorTxInput {
    std::vector<std::uint32_t> addressN{};
    qvcommon::Bytes prevHash; // in the order the transaction id is displayed
    std::uint32_t prevIndex = 0;
    std::uint64_t amount = 0;
    std::uint32_t sequence = 0xFFFFFFFFu;
    // Not consulted: every input goes as `SPENDWITNESS`.
    std::string scriptType;

    TxInput toProtoBuf() const;
};

struct TrezorTxOutput {
    std::optional<std::string> address{};                 // absent for change
    std::optional<std::vector<std::uint32_t>> addressN{}; // absent for an external output
    std::uint64_t amount = 0;
    std::string scriptType;

    TxOutput toProtoBuf() const;
};

struct TrezorPrevTxMeta {
    std::uint32_t version = 0;
    std::uint32_t lockTime = 0;
    std::uint32_t inputsCount = 0;
    std::uint32_t outputsCount = 0;

    PrevTx toProtoBuf() const;
};

struct TrezorPrevInput {
    qvcommon::Bytes prevHash;
    std::uint32_t prevIndex = 0;
    qvcommon::Bytes scriptSig;
    std::uint32_t sequence = 0;

    PrevInput toProtoBuf() const;
};

struct TrezorPrevOutput {
    std::uint64_t amount = 0;
    qvcommon::Bytes scriptPubkey;

    PrevOutput toProtoBuf() const;
};

struct TrezorPrevTx {
    TrezorPrevTxMeta meta;
    std::vector<TrezorPrevInput> inputs{};
    std::vector<TrezorPrevOutput> outputs{};
    qvcommon::Bytes extraData;
};

struct TrezorSignedTx {
    qvcommon::Bytes serializedTx;
};

// The script type of a key by its path's first level; anything but 44', 49', 84' and 86' (an
// unhardened 44 too) is native segwit.
InputScriptType getInputScriptTypeFromPath(const std::vector<std::uint32_t>& levels);
// One of the seven output script-type names, or nothing (the device then pays to an address).
std::optional<OutputScriptType> getOutputScriptType(const std::string& name);

// The acknowledgement of one device request, encoded, or a `TrezorProtocolException`.
qvcommon::Bytes buildAck(const TxRequest& request, const std::vector<TrezorTxInput>& inputs,
                         const std::vector<TrezorTxOutput>& outputs,
                         const std::map<std::string, TrezorPrevTx>& prevTxs);

QCoro::Task<TrezorSignedTx> bitcoinSignTransaction(TrezorClient& client, std::vector<TrezorTxInput> inputs,
                                                   std::uint32_t lockTime,
                                                   std::vector<TrezorTxOutput> outputs,
                                                   std::map<std::string, TrezorPrevTx> prevTxs,
                                                   std::uint32_t version);

// Public key, message signing and transaction signing on the records above, over the connected device's client.
class TrezorBitcoinFlows {
public:
    explicit TrezorBitcoinFlows(std::shared_ptr<TrezorClient> client) : m_client(std::move(client)) {}

    QCoro::Task<std::pair<std::string, std::uint32_t>> getPublicKey(std::string path,
                                                                    std::optional<bool> ignoreXpubMagic);
    QCoro::Task<qvcommon::Bytes> signMessage(std::string path, qvcommon::Bytes message);
    QCoro::Task<TrezorSignedTx> signTransaction(std::vector<TrezorTxInput> inputs, std::uint32_t lockTime,
                                                std::vector<TrezorTxOutput> outputs,
                                                std::map<std::string, TrezorPrevTx> prevTxs,
                                                std::uint32_t version);

private:
    std::shared_ptr<TrezorClient> m_client;
};

// What the Bitcoin hardware service calls: its requests turned into the records above.
class TrezorBitcoin final : public qv::TrezorBitcoin {
public:
    explicit TrezorBitcoin(std::shared_ptr<TrezorClient> client) : m_flows(std::move(client)) {}

    // `ignoreXpubMagic` is sent only when true: the service never asks for false.
    QCoro::Task<qv::TrezorPublicKey> getPublicKey(std::string path, bool ignoreXpubMagic = false) override;
    QCoro::Task<qvcommon::Bytes> signMessage(std::string path, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signTransaction(std::vector<qv::TrezorTxInput> inputs,
                                                 std::uint32_t lockTime,
                                                 std::vector<qv::TrezorTxOutput> outputs,
                                                 std::map<std::string, qv::TrezorPrevTx> prevTxs,
                                                 std::uint32_t version) override;

private:
    TrezorBitcoinFlows m_flows;
};

} // namespace qvtrezor
