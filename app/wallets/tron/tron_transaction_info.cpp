#include "wallets/tron/tron_transaction_info.h"

#include "core/qova_exception.h"
#include "core/wallet_enums.h"

#include <algorithm>

namespace qv::tronwallet {

namespace {

QJsonValue required(const QJsonObject& row, const char* key, bool (QJsonValue::*is)() const) {
    const QJsonValue value = row.value(QLatin1String(key));
    if (!(value.*is)())
        throw FormatException(QStringLiteral("A Tron history row lacks \"%1\"").arg(QLatin1String(key)));
    return value;
}

bool isDigits(const QString& text) {
    return !text.isEmpty() && text.size() <= 78 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QString> optionalText(const QJsonObject& row, const char* key) {
    const QJsonValue v = row.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

qint64 wholeNumber(const QJsonObject& row, const char* key) {
    const QJsonValue v = required(row, key, &QJsonValue::isDouble);
    const qint64 n = v.toInteger(std::numeric_limits<qint64>::min());
    if (static_cast<double>(n) != v.toDouble())
        throw FormatException(
            QStringLiteral("A Tron history row's \"%1\" is no whole number").arg(QLatin1String(key)));
    return n;
}

} // namespace

CryptoCurrency::Ptr TronTransactionInfo::plainCurrency(const QString& symbol, int decimals) {
    CryptoCurrency::Fields fields;
    fields.raw = -1;
    fields.title = symbol;
    fields.name = symbol;
    fields.decimals = decimals;
    return std::make_shared<CryptoCurrency>(std::move(fields));
}

QString TronTransactionInfo::tokenSymbol() const {
    return amount().currency()->symbol();
}

QJsonObject TronTransactionInfo::toJson() const {
    QJsonObject row{
        {QStringLiteral("id"), id()},
        {QStringLiteral("tronAmount"), QString::fromStdString(amount().amount().str())},
        {QStringLiteral("txFee"),
         fee() ? QJsonValue(QString::fromStdString(fee()->amount().str())) : QJsonValue()},
        {QStringLiteral("direction"), direction() == TransactionDirection::incoming ? 0 : 1},
        {QStringLiteral("blockTime"), date().toMSecsSinceEpoch()},
        {QStringLiteral("to"), orNull(to())},
        {QStringLiteral("from"), orNull(from())},
        {QStringLiteral("isPending"), isPending()},
        {QStringLiteral("tokenSymbol"), tokenSymbol()},
        {QStringLiteral("decimals"), amount().currency()->decimals()},
    };
    for (const QString& flag : {QStringLiteral("isFailed"), QStringLiteral("isDropped")}) {
        if (additionalInfo().value(flag).toBool())
            row.insert(flag, true);
    }
    return row;
}

std::shared_ptr<TronTransactionInfo> TronTransactionInfo::fromJson(const QJsonObject& row) {
    auto info = std::make_shared<TronTransactionInfo>();
    info->setId(required(row, "id", &QJsonValue::isString).toString());
    const QString symbol = required(row, "tokenSymbol", &QJsonValue::isString).toString();
    int decimals = 6;
    if (row.contains(QStringLiteral("decimals"))) {
        const qint64 d = wholeNumber(row, "decimals");
        if (d < 0 || d > 77)
            throw FormatException(QStringLiteral("A Tron history row's \"decimals\" is out of range"));
        decimals = static_cast<int>(d);
    }
    const QString amount = required(row, "tronAmount", &QJsonValue::isString).toString();
    if (!isDigits(amount))
        throw FormatException(QStringLiteral("A Tron history row's \"tronAmount\" is no amount"));
    info->setAmount(Money(bigIntFromDecimalDigits(amount), plainCurrency(symbol, decimals)));
    const QString fee = optionalText(row, "txFee").value_or(QStringLiteral("0"));
    if (isDigits(fee))
        info->setFee(
            Money::fromInt(bigIntFromDecimalDigits(fee), CryptoCurrency::deserialize(currency_raw::trx)));
    const qint64 direction = wholeNumber(row, "direction");
    if (direction != 0 && direction != 1)
        throw FormatException(QStringLiteral("A Tron history row's \"direction\" is neither 0 nor 1"));
    info->setDirection(parseTransactionDirectionFromInt(static_cast<int>(direction)));
    info->setDate(QDateTime::fromMSecsSinceEpoch(wholeNumber(row, "blockTime")));
    info->setIsPending(required(row, "isPending", &QJsonValue::isBool).toBool());
    info->setTo(optionalText(row, "to"));
    info->setFrom(optionalText(row, "from"));
    for (const QString& flag : {QStringLiteral("isFailed"), QStringLiteral("isDropped")}) {
        if (row.value(flag).toBool(false))
            info->additionalInfo().insert(flag, true);
    }
    return info;
}

} // namespace qv::tronwallet
