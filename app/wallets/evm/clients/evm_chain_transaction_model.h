#pragma once
// One transaction record as an explorer or the product's history service gives it: read once, never stored.

#include "core/big_int.h"
#include "core/qova_exception.h"
#include "core/wallet_enums.h"

#include <QDateTime>
#include <QVariantMap>

#include <optional>

namespace qv::evmchain {

// Why the history could not be read; the text form is "EVM history: " and the failure's name.
class EvmHistoryException : public QovaException {
public:
    explicit EvmHistoryException(EvmHistoryFailure failure)
        : QovaException(QStringLiteral("EVM history: ") + enumName(failure)), m_failure(failure) {}
    EvmHistoryFailure failure() const { return m_failure; }

private:
    EvmHistoryFailure m_failure;
};

struct EVMChainTransactionModel {
    QDateTime date;
    QString hash;
    QString from;
    QString to;
    BigInt value;
    qint64 gasUsed = 0;
    BigInt gasPrice;
    QString contractAddress; // empty for the native coin
    qint64 confirmations = 0;
    qint64 blockNumber = 0;
    QString tokenSymbol;
    std::optional<int> tokenDecimal;
    bool isError = false;
    QString input;
    int chainId = 1;
    std::optional<QString> evmSignatureName;

    // FormatException for a record without a text "timeStamp", a key that holds no text, or a numeric
    // text that does not parse.
    static EVMChainTransactionModel fromJson(const QVariantMap& record, const QString& defaultSymbol,
                                             int chainId);
};

// "BNB" on 56, "POL" on 137, "ETH" elsewhere.
QString defaultHistorySymbol(int chainId);

} // namespace qv::evmchain
