#pragma once
// What the Bitcoin signing service asks of a Trezor, already translated into the device's records; the
// Trezor host client implements it over a connected device.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class TrezorInputScriptType { SPENDADDRESS, SPENDP2SHWITNESS, SPENDWITNESS, SPENDTAPROOT };
enum class TrezorOutputScriptType {
    PAYTOADDRESS,
    PAYTOSCRIPTHASH,
    PAYTOWITNESS,
    PAYTOP2SHWITNESS,
    PAYTOTAPROOT
};

struct TrezorTxInput {
    std::vector<std::uint32_t> addressN;
    qvcommon::Bytes prevHash; // display byte order
    std::uint32_t prevIndex = 0;
    std::uint64_t amount = 0;
    std::uint32_t sequence = 0xFFFFFFFFu;
    TrezorInputScriptType scriptType = TrezorInputScriptType::SPENDWITNESS;
    bool operator==(const TrezorTxInput&) const = default;
};

struct TrezorTxOutput {
    std::optional<std::string> address;
    std::vector<std::uint32_t> addressN; // set for an output of the wallet's own keys
    std::uint64_t amount = 0;
    TrezorOutputScriptType scriptType = TrezorOutputScriptType::PAYTOADDRESS;
    bool operator==(const TrezorTxOutput&) const = default;
};

// A previous transaction as the device asks for it.
struct TrezorPrevTx {
    struct Input {
        qvcommon::Bytes prevHash; // display byte order
        std::uint32_t prevIndex = 0;
        qvcommon::Bytes scriptSig;
        std::uint32_t sequence = 0;
    };
    struct Output {
        std::uint64_t amount = 0;
        qvcommon::Bytes scriptPubkey;
    };
    std::uint32_t version = 0;
    std::uint32_t lockTime = 0;
    std::uint32_t inputsCount = 0;
    std::uint32_t outputsCount = 0;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::optional<qvcommon::Bytes> extraData;
};

struct TrezorPublicKey {
    std::string xpub;
    std::uint32_t rootFingerprint = 0;
};

class TrezorBitcoin {
public:
    virtual ~TrezorBitcoin() = default;

    virtual QCoro::Task<TrezorPublicKey> getPublicKey(std::string path, bool ignoreXpubMagic = false) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signMessage(std::string path, qvcommon::Bytes message) = 0;
    // The serialised signed transaction.
    virtual QCoro::Task<qvcommon::Bytes> signTransaction(std::vector<TrezorTxInput> inputs,
                                                         std::uint32_t lockTime,
                                                         std::vector<TrezorTxOutput> outputs,
                                                         std::map<std::string, TrezorPrevTx> prevTxs,
                                                         std::uint32_t version) = 0;
};

} // namespace qv
