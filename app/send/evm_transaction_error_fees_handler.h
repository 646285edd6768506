#pragma once
// Reads the balance, cost and shortfall out of an EVM node's "insufficient funds" error, whose wording
// differs between node implementations, so the send can tell the user how much is missing.

#include <QList>
#include <QMap>
#include <QRegularExpressionMatch>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class EcmaPattern;

// One wording: where its numbers are, and how they map to "balanceWei", "txCostWei" and "overshotWei".
struct ErrorPattern {
    QString pattern; // ECMAScript, searched ignoring case
    std::function<QMap<QString, QString>(const QRegularExpressionMatch&)> extractor;
    std::function<QMap<QString, QString>(const QMap<QString, QString>&)> transformer;
};

class EVMTransactionErrorFeesHandler {
public:
    // Coin texts are plain decimals with at most 8 fraction digits, fiat texts have two decimals.
    std::optional<QString> balanceNative;
    std::optional<QString> balanceFiat;
    std::optional<QString> txCostNative;
    std::optional<QString> txCostFiat;
    std::optional<QString> overshotNative;
    std::optional<QString> overshotFiat;
    // None when the amounts are known; "generic_insufficient_funds" when the node only said funds are
    // short; kCouldNotParse when no wording matched.
    std::optional<QString> errorCode;

    static inline const QString kGenericInsufficientFunds = QStringLiteral("generic_insufficient_funds");
    static inline const QString kCouldNotParse = QStringLiteral("Could not parse the error message.");

    // The wordings, tried in this order.
    static const QList<ErrorPattern>& errorPatterns();
    // Never throws; `price` is the fiat price of the chain's coin, 0 when there is none.
    static EVMTransactionErrorFeesHandler parseEthereumFeesErrorMessage(const QString& errorMessage,
                                                                        double price);
    // Throws for a missing key or a number that does not read.
    static EVMTransactionErrorFeesHandler _createHandlerFromValues(const QMap<QString, QString>& values,
                                                                   double price);
    static EVMTransactionErrorFeesHandler genericInsufficientFunds();
};

} // namespace qv
