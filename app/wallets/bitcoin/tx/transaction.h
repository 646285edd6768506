#pragma once
// The Bitcoin-family transaction codec: legacy and segwit serialisation, strict parsing of untrusted
// bytes (every count and length checked against the bytes left before anything is allocated) and
// the transaction id. Litecoin's extended form may also carry an MWEB part, kept as opaque bytes.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"
#include "wallets/bitcoin/tx/network.h"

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

// Which extended forms a parse accepts: Bitcoin's witness flag only, or Litecoin's, whose flag may
// also announce an MWEB part after the witnesses.
enum class TxEncoding { standard, litecoin };

struct Transaction {
    std::uint32_t version = 2;
    std::vector<TxInput> inputs;
    std::vector<TxOutput> outputs;
    std::uint32_t locktime = 0;
    // Litecoin's MWEB flag (0x08). Set with no body for an extension block's integrating transaction.
    bool hasMwebFlag = false;
    // The MWEB body, never interpreted here; only meaningful with hasMwebFlag.
    std::optional<qvcommon::Bytes> mwebBody;

    bool hasWitness() const;
    // The extended form when withWitness is set and an input carries a witness or the MWEB flag is
    // set; the legacy form otherwise.
    qvcommon::Bytes serialize(bool withWitness = true) const;
    // Reads the legacy or the extended form; the bytes must hold exactly one transaction. Bad input is
    // a qvcommon::PsbtError.
    static Transaction parse(qvcommon::ByteView raw, TxEncoding encoding = TxEncoding::standard);

    // Double SHA-256 of the legacy form, internal byte order.
    qvcommon::Hash256 txid() const;
    // The id as shown to users: byte-reversed, lower-case hex.
    std::string txidHex() const;
    // Double SHA-256 of the segwit form without any MWEB part (the txid for a transaction without
    // witnesses), as litecoind reports it.
    qvcommon::Hash256 wtxid() const;
    std::string wtxidHex() const;
    // Weight units: three times the legacy size plus the size with witnesses (the MWEB part, weighed
    // by its own rules, is left out).
    std::size_t weight() const;
    // Virtual bytes: the weight divided by four, rounded up.
    std::size_t vsize() const;
};

// The encoding a network's transactions are read with.
TxEncoding encodingOf(const Network& network);

// The smallest value a relaying node accepts for an output with this script: the fee, at feePerKvB
// base units per 1,000 bytes, of the output's bytes plus the bytes that later spend it (67 for a
// witness program, 148 otherwise); 0 for an output that can never be spent.
std::uint64_t relayDustThreshold(qvcommon::ByteView script, std::uint64_t feePerKvB);
// Litecoin's nodes relay at 30,000 litoshi per 1,000 bytes (P2WPKH 2,940, P2PKH 5,460).
constexpr std::uint64_t kLitecoinDustRelayFeePerKvB = 30000;

// Whether the script holds an OP_RETURN operation before any malformed push.
bool containsOpReturn(qvcommon::ByteView script);
// The data pushed right after the first OP_RETURN; none when there is no OP_RETURN, when an
// operation other than a push follows it, or when the push runs past the script's end.
std::optional<qvcommon::Bytes> opReturnPayload(qvcommon::ByteView script);

// Display-order hex <-> internal-order bytes of a transaction id.
qvcommon::Bytes txidFromHex(std::string_view displayHex);
std::string txidToHex(qvcommon::ByteView internalOrder);

} // namespace qv::btc
