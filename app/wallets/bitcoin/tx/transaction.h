#pragma once
// The Bitcoin-family transaction codec: legacy and segwit serialisation, strict parsing of untrusted
// bytes (every count and length checked against the bytes left before anything is allocated) and
// the transaction id.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::btc {

struct TxInput {
    qvcommon::Bytes prevTxid; // 32 bytes, internal byte order
    std::uint32_t prevIndex = 0;
    qvcommon::Bytes scriptSig;
    std::uint32_t sequence = 0xFFFFFFFFu;
    std::vector<qvcommon::Bytes> witness;
};

struct TxOutput {
    std::uint64_t value = 0;
    qvcommon::Bytes script;
};

struct Transaction {
    std::uint32_t version = 2;
    std::vector<TxInput> inputs;
    std::vector<TxOutput> outputs;
    std::uint32_t locktime = 0;

    bool hasWitness() const;
    // The segwit form when an input carries a witness and withWitness is set, the legacy form otherwise.
    qvcommon::Bytes serialize(bool withWitness = true) const;
    // Reads the legacy or the segwit form; the bytes must hold exactly one transaction. Bad input is a
    // qvcommon::PsbtError.
    static Transaction parse(qvcommon::ByteView raw);

    // Double SHA-256 of the legacy form, internal byte order.
    qvcommon::Hash256 txid() const;
    // The id as shown to users: byte-reversed, lower-case hex.
    std::string txidHex() const;
};

// Display-order hex <-> internal-order bytes of a transaction id.
qvcommon::Bytes txidFromHex(std::string_view displayHex);
std::string txidToHex(qvcommon::ByteView internalOrder);

} // namespace qv::btc
