#pragma once
// One entry of the engine's history of an account together with its details, and what the wallet's
// rows are derived from: hash, signed value, pools spent and received, outputs and memo.

#include "core/big_int.h"
#include "core/wallet_enums.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::zcashwallet {

// The engine's pool numbers.
inline constexpr std::uint8_t kPoolTransparent = 0;
inline constexpr std::uint8_t kPoolSapling = 1;
inline constexpr std::uint8_t kPoolOrchard = 2;
inline constexpr std::uint8_t kPoolIronwood = 3;

enum class TxType { unknown, selfTransfer, receive, sent, unshield, shield, transparentSelfTransfer };

// "sent", "shield", ...: the name readers of a row's "txType" compare with.
QString txTypeName(TxType type);
// The engine's type code; anything it does not list is unknown.
TxType txTypeForCode(std::optional<std::uint8_t> code);

// Two lower-case hexadecimal digits per byte, in the given order.
QString uint8ListToHex(const std::vector<std::uint8_t>& bytes);

class ZenvikApiTx {
public:
    struct OutputWithAddress {
        QString address;
        std::uint8_t pool = 0;
        BigInt value;
    };

    ZenvikApiTx(zenvik::Tx tx, zenvik::TxAccount txAccount);

    const zenvik::Tx& tx() const { return m_tx; }
    const zenvik::TxAccount& txAccount() const { return m_txAccount; }

    // The transaction id as block explorers write it (the engine keeps the bytes reversed).
    QString txHash() const;
    // The engine's signed value, or the account's net movement when the engine left it at 0.
    BigInt signedValue() const;
    BigInt calcValue() const;
    BigInt value() const;
    BigInt fee() const { return BigInt(m_tx.fee); }
    // 0 while unmined.
    std::uint32_t height() const;
    // From the entry's time, else from its height, else the present.
    QDateTime time() const;
    TxType type() const { return txTypeForCode(m_tx.tpe); }
    TransactionDirection direction() const;
    std::optional<QString> memo() const;

    BigInt transparentOrSaplingSpent() const;
    BigInt orchardSpent() const;
    BigInt orchardReceived() const { return receivedIn(kPoolOrchard); }
    BigInt ironwoodReceived() const { return receivedIn(kPoolIronwood); }
    std::vector<std::uint8_t> notePools() const;
    std::vector<std::uint8_t> spendPools() const;
    QStringList outputAddresses() const;
    std::vector<OutputWithAddress> outputsWithAddress() const;

private:
    // The notes of the pool, or when none carries value there, the outputs to it.
    BigInt receivedIn(std::uint8_t pool) const;

    zenvik::Tx m_tx;
    zenvik::TxAccount m_txAccount;
};

} // namespace qv::zcashwallet
