#pragma once
// Bitcoin-family transactions as the Ledger Litecoin app streams them: parsed from raw hex with the
// witness skipped, serialized in the forms the trusted-input and untrusted-hash commands take, and the
// scripts cut into the blocks the app accepts.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ledger_litecoin {

using qvcommon::Bytes;
using qvcommon::ByteView;

struct TransactionInput {
    Bytes prevout; // 36 bytes (txid ‖ index), or empty in a transaction still being built
    Bytes script;
    Bytes sequence; // 4 bytes
};

struct TransactionOutput {
    Bytes amount; // 8 bytes little-endian
    Bytes script;
};

struct Transaction {
    Bytes version; // 4 bytes
    std::vector<TransactionInput> inputs;
    std::vector<TransactionOutput> outputs;
    std::optional<Bytes> locktime;
    // Its presence selects the marker-and-flag form when serializing.
    std::optional<std::vector<Bytes>> witness;

    // Hex text to a transaction; a short or malformed body fails with "Cannot read slice out of
    // bounds" (qvcommon::PsbtError), malformed hex with qvcommon::CryptoError.
    static Transaction fromRaw(std::string_view hex);
    // New input and output records; byte strings are values, so nothing is shared that could change.
    Transaction clone() const { return *this; }
};

// A trusted input of the app: bytes 4 to 39 of value are the outpoint.
struct TrustedInput {
    bool trusted = true;
    Bytes value;
};

Bytes serializeTransactionOutputs(const std::vector<TransactionOutput>& outputs);
Bytes serializeWitness(const std::vector<Bytes>& witness);
Bytes serializeTransaction(const Transaction& tx, bool skipWitness, bool bech32 = false);

// The script from its start in blocks of at most 50 bytes, the sequence appended to the last block;
// an empty script gives one block with only the sequence.
std::vector<Bytes> scriptBlocks(ByteView script, ByteView sequence);

} // namespace qv::ledger_litecoin
