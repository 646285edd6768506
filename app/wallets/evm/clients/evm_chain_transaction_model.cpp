#include "wallets/evm/clients/evm_chain_transaction_model.h"

#include "wallets/evm/clients/rpc_answers.h"

#include <QTimeZone>

#include <algorithm>

namespace qv::evmchain {

namespace {

std::optional<QString> textAt(const QVariantMap& record, const char* key) {
    const auto it = record.constFind(QLatin1String(key));
    if (it == record.constEnd() || it->isNull())
        return std::nullopt;
    if (it->typeId() != QMetaType::QString)
        throw FormatException(QStringLiteral("A history record's \"%1\" is no text").arg(QLatin1String(key)));
    return it->toString();
}

BigInt decimal(const QVariantMap& record, const char* key) {
    const QString text = textAt(record, key).value_or(QStringLiteral("0"));
    // At most 78 digits: anything wider is no 256-bit quantity.
    const std::optional<BigInt> value = readDecimalText(text, 78);
    if (!value)
        throw FormatException(
            QStringLiteral("A history record's \"%1\" is no number").arg(QLatin1String(key)));
    return *value;
}

qint64 smallDecimal(const QVariantMap& record, const char* key) {
    const BigInt v = decimal(record, key);
    if (v > std::numeric_limits<qint64>::max())
        throw FormatException(
            QStringLiteral("A history record's \"%1\" is out of range").arg(QLatin1String(key)));
    return static_cast<qint64>(v);
}

} // namespace

QString defaultHistorySymbol(int chainId) {
    return chainId == 56    ? QStringLiteral("BNB")
           : chainId == 137 ? QStringLiteral("POL")
                            : QStringLiteral("ETH");
}

EVMChainTransactionModel EVMChainTransactionModel::fromJson(const QVariantMap& record,
                                                            const QString& defaultSymbol, int chainId) {
    EVMChainTransactionModel m;
    const std::optional<QString> stamp = textAt(record, "timeStamp");
    if (!stamp)
        throw FormatException(QStringLiteral("A history record has no \"timeStamp\""));
    bool ok = false;
    const qint64 seconds = stamp->toLongLong(&ok);
    if (!ok || seconds < 0 || seconds > 253402300799LL)
        throw FormatException(QStringLiteral("A history record's \"timeStamp\" is no time"));
    m.date = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone());
    m.hash = textAt(record, "hash").value_or(QString());
    m.from = textAt(record, "from").value_or(QString());
    m.to = textAt(record, "to").value_or(QString());
    m.value = decimal(record, "value");
    m.gasUsed = smallDecimal(record, "gasUsed");
    m.gasPrice = decimal(record, "gasPrice");
    m.contractAddress = textAt(record, "contractAddress").value_or(QString());
    m.confirmations = smallDecimal(record, "confirmations");
    m.blockNumber = smallDecimal(record, "blockNumber");
    m.tokenSymbol = textAt(record, "tokenSymbol").value_or(defaultSymbol);
    if (const auto decimals = textAt(record, "tokenDecimal")) {
        bool parsed = false;
        const int d = decimals->toInt(&parsed);
        if (parsed && d >= 0 && d <= 77)
            m.tokenDecimal = d;
    }
    m.isError = textAt(record, "isError") == QStringLiteral("1");
    m.input = textAt(record, "input").value_or(QString());
    m.chainId = chainId;
    m.evmSignatureName = textAt(record, "evmSignatureName");
    return m;
}

} // namespace qv::evmchain
