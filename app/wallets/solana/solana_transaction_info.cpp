#include "wallets/solana/solana_transaction_info.h"

#include "core/qova_exception.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QRegularExpression>

namespace qv {

namespace {

QString hashOf(const QString& id) {
    static const QRegularExpression suffix(QStringLiteral("_(outgoing|incoming)$"));
    QString hash = id;
    const QRegularExpressionMatch match = suffix.match(hash);
    if (match.hasMatch())
        hash.truncate(match.capturedStart());
    return hash;
}

const QJsonValue& required(const QJsonValue& value, const char* key) {
    if (value.isUndefined() || value.isNull())
        throw FormatException(
            QStringLiteral("The solana transaction has no \"%1\"").arg(QString::fromLatin1(key)));
    return value;
}

QString amountText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    throw FormatException(QStringLiteral("The solana transaction amount is not a number"));
}

std::optional<QString> optionalText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace

SolanaTransactionInfo::SolanaTransactionInfo(QString id, Money solAmount, Money txFee,
                                             TransactionDirection direction, QDateTime blockTime,
                                             bool isPending, std::optional<QString> to,
                                             std::optional<QString> from) {
    setTxHash(hashOf(id));
    setId(std::move(id));
    setAmount(std::move(solAmount));
    setFee(std::move(txFee));
    setDirection(direction);
    setDate(std::move(blockTime));
    setIsPending(isPending);
    setTo(std::move(to));
    setFrom(std::move(from));
}

QJsonObject SolanaTransactionInfo::toJson() const {
    const auto& currency = *solAmount().currency();
    const bool isSol = currency.raw() == currency_raw::sol;
    const auto nullable = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return {
        {QStringLiteral("id"), id()},
        {QStringLiteral("solAmount"), formatFixed(solAmount().amount(), solAmount().decimals())},
        {QStringLiteral("direction"), direction() == TransactionDirection::incoming ? 0 : 1},
        {QStringLiteral("blockTime"), blockTime().toMSecsSinceEpoch()},
        {QStringLiteral("isPending"), isPending()},
        {QStringLiteral("tokenSymbol"), isSol ? QStringLiteral("SOL") : currency.symbol()},
        {QStringLiteral("tokenDecimals"), solAmount().decimals()},
        {QStringLiteral("to"), nullable(to())},
        {QStringLiteral("from"), nullable(from())},
        {QStringLiteral("txFee"), formatFixed(txFee().amount(), txFee().decimals())},
    };
}

std::shared_ptr<SolanaTransactionInfo> SolanaTransactionInfo::fromJson(const QJsonObject& json) {
    const QJsonValue id = required(json.value(QStringLiteral("id")), "id");
    const QJsonValue pending = required(json.value(QStringLiteral("isPending")), "isPending");
    const QJsonValue blockTime = required(json.value(QStringLiteral("blockTime")), "blockTime");
    const QJsonValue direction = required(json.value(QStringLiteral("direction")), "direction");
    const QJsonValue fee = required(json.value(QStringLiteral("txFee")), "txFee");
    if (!id.isString() || !pending.isBool() || !blockTime.isDouble() || !direction.isDouble())
        throw FormatException(QStringLiteral("The solana transaction has a member of the wrong kind"));
    const int directionCode = direction.toInt(-1);
    if (directionCode != 0 && directionCode != 1)
        throw FormatException(QStringLiteral("The solana transaction direction is neither 0 nor 1"));

    const QString symbol = json.value(QStringLiteral("tokenSymbol")).toString(QStringLiteral("SOL"));
    const QJsonValue decimalsValue = json.value(QStringLiteral("tokenDecimals"));
    const int decimals =
        decimalsValue.isDouble() ? decimalsValue.toInt(-1) : (symbol == QStringLiteral("SOL") ? 9 : 6);
    if (decimals < 0 || decimals > 30)
        throw FormatException(QStringLiteral("The solana transaction has no usable token decimals"));
    CryptoCurrency::Fields fields;
    fields.raw = -1;
    fields.title = symbol;
    fields.name = symbol;
    fields.decimals = decimals;
    const auto currency = std::make_shared<const CryptoCurrency>(fields);

    const Money amount =
        Money::fromInt(parseFixed(amountText(json.value(QStringLiteral("solAmount"))), decimals), currency);
    const Money txFee = Money::fromInt(parseFixed(amountText(fee), solCurrency()->decimals()), solCurrency());
    return std::make_shared<SolanaTransactionInfo>(
        id.toString(), amount, txFee,
        directionCode == 0 ? TransactionDirection::incoming : TransactionDirection::outgoing,
        QDateTime::fromMSecsSinceEpoch(blockTime.toInteger()), pending.toBool(),
        optionalText(json.value(QStringLiteral("to"))), optionalText(json.value(QStringLiteral("from"))));
}

} // namespace qv
