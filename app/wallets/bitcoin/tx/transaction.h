#pragma once
// The Bitcoin-family transaction codec: legacy and segwit serialisation, strict parsing of untrusted
// bytes (every count and length checked against the bytes left before anything is allocated) and
// the transaction id.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <cstdint>
#include <optional>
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
    // Double SHA-256 of the segwit form (the txid for a transaction without witnesses).
    qvcommon::Hash256 wtxid() const;
    std::string wtxidHex() const;
    // Weight units: three times the legacy size plus the full size.
    std::size_t weight() const;
    // Virtual bytes: the weight divided by four, rounded up.
    std::size_t vsize() const;
};

// Whether the script holds an OP_RETURN operation before any malformed push.
bool containsOpReturn(qvcommon::ByteView script);
// The data pushed right after the first OP_RETURN; none when there is no OP_RETURN, when an
// operation other than a push follows it, or when the push runs past the script's end.
std::optional<qvcommon::Bytes> opReturnPayload(qvcommon::ByteView script);

// Display-order hex <-> internal-order bytes of a transaction id.
qvcommon::Bytes txidFromHex(std::string_view displayHex);
std::string txidToHex(qvcommon::ByteView internalOrder);

} // namespace qv::btc
