#pragma once
// Signature hashes of one transaction: legacy, BIP-143 (segwit v0), BIP-341 (taproot key path) and the
// replay-protected hash of Bitcoin Cash (fork id).
// What every input shares (prevouts, sequences, outputs, amounts, spent scripts) is hashed once, so
// signing all inputs of a segwit or taproot transaction is linear in their number.

#include "wallets/bitcoin/tx/transaction.h"

#include <optional>

namespace qv::btc {

inline constexpr std::uint8_t kSighashDefault = 0x00;
inline constexpr std::uint8_t kSighashAll = 0x01;
inline constexpr std::uint8_t kSighashNone = 0x02;
inline constexpr std::uint8_t kSighashSingle = 0x03;
inline constexpr std::uint8_t kSighashForkId = 0x40;
inline constexpr std::uint8_t kSighashAnyoneCanPay = 0x80;

class SignatureHasher {
public:
    // Keeps a reference: the transaction must outlive the hasher and stay unchanged.
    explicit SignatureHasher(const Transaction& tx);

    // The original algorithm. The script code is used as given (the wallet's scripts hold no
    // OP_CODESEPARATOR). SIGHASH_SINGLE without a matching output yields the historic value 1.
    qvcommon::Hash256 legacy(std::size_t input, qvcommon::ByteView scriptCode, std::uint32_t hashType) const;
    // BIP-143.
    qvcommon::Hash256 witnessV0(std::size_t input, qvcommon::ByteView scriptCode, std::uint64_t amount,
                                std::uint32_t hashType) const;
    // Bitcoin Cash: the BIP-143 digest over any input, with fork id 0. A hash type without
    // SIGHASH_FORKID, or with bits the wallet never signs with (such as SIGHASH_UTXOS), is refused: the
    // network would reject the signature.
    qvcommon::Hash256 forkId(std::size_t input, qvcommon::ByteView scriptCode, std::uint64_t amount,
                             std::uint32_t hashType) const;
    // The amount and script of every spent output, in input order, which BIP-341 commits to; hashed
    // here once.
    void setSpentOutputs(std::vector<TxOutput> spentOutputs);
    // BIP-341 key-path spend; needs the spent outputs.
    qvcommon::Hash256 taprootKeyPath(std::size_t input, std::uint8_t hashType,
                                     std::optional<qvcommon::ByteView> annex = std::nullopt) const;

private:
    struct Midstates {
        qvcommon::Hash256 prevouts, sequences, outputs; // single SHA-256
    };
    const Transaction& m_tx;
    Midstates m_single;
    qvcommon::Hash256 m_doublePrevouts, m_doubleSequences, m_doubleOutputs;
    std::vector<TxOutput> m_spent;
    qvcommon::Hash256 m_amounts{}, m_scripts{};
};

} // namespace qv::btc
