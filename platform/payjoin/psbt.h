#pragma once
// The payjoin library's own view of transactions and version-0 PSBTs: just what the protocol checks
// need (outpoints, sequences, outputs, spent outputs, finalised data, key paths), with the PSBT's
// key-value maps kept as they came so that nothing is lost when a PSBT is written back.

#include "payjoin/errors.h"

#include "psbt/psbt_v2.h"

#include <optional>
#include <string>
#include <vector>

namespace qvpayjoin {

using qvcommon::Bytes;
using qvcommon::ByteView;

struct TxIn {
    Bytes prevTxid; // internal byte order
    std::uint32_t prevIndex = 0;
    Bytes scriptSig;
    std::uint32_t sequence = 0xFFFFFFFFu;
    std::vector<Bytes> witness;
    bool sameOutpoint(const TxIn& other) const {
        return prevTxid == other.prevTxid && prevIndex == other.prevIndex;
    }
};

struct TxOut {
    std::uint64_t value = 0;
    Bytes script;
    bool operator==(const TxOut&) const = default;
};

struct Tx {
    std::uint32_t version = 2;
    std::vector<TxIn> inputs;
    std::vector<TxOut> outputs;
    std::uint32_t locktime = 0;

    bool hasWitness() const;
    Bytes serialize(bool withWitness = true) const;
    // Exactly one transaction, legacy or segwit form.
    static Tx parse(ByteView raw);
    std::string txidHex() const;
    // Virtual size: weight / 4, rounded up.
    std::uint64_t vsize() const;
};

class Psbt {
public:
    Tx tx;                    // the unsigned transaction
    qvcommon::PsbtMap global; // without the unsigned transaction
    std::vector<qvcommon::PsbtMap> inputs;
    std::vector<qvcommon::PsbtMap> outputs;

    static Psbt parse(ByteView bytes);
    static Psbt fromBase64(std::string_view text);
    Bytes serialize() const;
    std::string toBase64() const;

    // The output an input spends, from its witness UTXO or its previous transaction (which must hash
    // to the outpoint's id); nothing when neither is there.
    std::optional<TxOut> spentOutput(std::size_t i) const;
    // Inputs minus outputs; a Deserialization error when a spent output is unknown or the outputs
    // spend more than the inputs hold.
    std::uint64_t fee() const;
    bool isFinalized(std::size_t i) const;
    bool inputHas(std::size_t i, std::uint8_t keyType) const;
    bool outputHas(std::size_t i, std::uint8_t keyType) const;
    // The network transaction with every input's final script sig and witness.
    Tx extractTx() const;
};

Bytes base64Decode(std::string_view text);
std::string base64Encode(ByteView data);

} // namespace qvpayjoin
