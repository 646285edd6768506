#pragma once
// Rows of one getTransaction answer, without the network (so it can be fuzzed on its own): a swap's
// outgoing and incoming rows, one SOL or SPL transfer row, or none. Malformed answers raise.

#include "core/money.h"
#include "core/spl_token.h"
#include "qvcommon/bytes.h"
#include "wallets/solana/solana_transaction_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The SOL entry of the currency table, and an amount of lamports in it.
CryptoCurrency::Ptr solCurrency();
Money lamports(const BigInt& amount);
// The 32 bytes of a base58 address; ArgumentException "Invalid Solana address" otherwise.
qvcommon::Bytes solanaKey(const QString& address);

extern const QString kWrappedSolMint;

// Raised by a TokenDetails function for a mint it has not looked up yet.
struct TokenDetailsNeeded : std::exception {
    explicit TokenDetailsNeeded(QString m) : mint(std::move(m)) {}
    const char* what() const noexcept override { return "token details needed"; }
    QString mint;
};

// A mint's details (null: unknown), or TokenDetailsNeeded.
using TokenDetails = std::function<std::shared_ptr<const SPLToken>(const QString& mint)>;

namespace solanaparse {

// Absent when the answer gives no row. Block times are read as instants in `zone`.
std::optional<QList<SolanaTransactionModel>>
parseTransaction(const std::shared_ptr<const SPLToken>& splToken, const QJsonObject& transaction,
                 const QString& walletAddress, const TokenDetails& details, const QTimeZone& zone);
// Whether the wallet both gave and got an asset (its balances only); false for a malformed answer.
bool isSwapTransaction(const QJsonObject& transaction, const QString& walletAddress);
// The outgoing and incoming rows of a swap; either may be missing.
QList<SolanaTransactionModel> parseSwapTransaction(const QJsonObject& transaction, const QString& wallet,
                                                   const TokenDetails& details, const QTimeZone& zone);
// The token itself when its decimals match; else a currency of its title ("TOKEN" without one).
CryptoCurrency::Ptr currencyForRawAmount(const std::shared_ptr<const SPLToken>& splToken, int decimals);
// Distinct mints of the pre- then post-token balances, first-seen order, wrapped SOL left out.
QStringList tokenMintsOf(const QJsonObject& meta);

} // namespace solanaparse

} // namespace qv
