#include "wallets/evm/evm_chain_transaction_info.h"

#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/utils/ordered_json.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace qv::evmchain {

namespace {

CryptoCurrency::Ptr assetOf(const QString& symbol, int decimals) {
    Erc20Token::Args args;
    args.decimal = decimals;
    args.symbol = symbol;
    return std::make_shared<Erc20Token>(args);
}

CryptoCurrency::Ptr nativeOf(int chainId) {
    const ChainConfig* config = EvmChainRegistry::instance().getChainConfig(chainId);
    return config ? config->nativeCurrency : EvmChainRegistry::instance().getChainConfig(1)->nativeCurrency;
}

QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonValue required(const QJsonObject& row, const char* key, bool (QJsonValue::*is)() const) {
    const QJsonValue value = row.value(QLatin1String(key));
    if (!(value.*is)())
        throw FormatException(QStringLiteral("A history row lacks \"%1\"").arg(QLatin1String(key)));
    return value;
}

BigInt decimalAmount(const QJsonObject& row, const char* key) {
    const QString text = required(row, key, &QJsonValue::isString).toString();
    const std::optional<BigInt> amount = readDecimalText(text, 80);
    if (!amount)
        throw FormatException(QStringLiteral("A history row's \"%1\" is no amount").arg(QLatin1String(key)));
    return *amount;
}

int wholeNumber(const QJsonObject& row, const char* key) {
    const double v = required(row, key, &QJsonValue::isDouble).toDouble();
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        throw FormatException(
            QStringLiteral("A history row's \"%1\" is no whole number").arg(QLatin1String(key)));
    return int(v);
}

std::optional<QString> optionalTextAt(const QJsonObject& row, const char* key) {
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    throw FormatException(QStringLiteral("A history row's \"%1\" is no text").arg(QLatin1String(key)));
}

} // namespace

QString EVMChainTransactionInfo::toJson() const {
    const qint64 millis = date().toMSecsSinceEpoch();
    QList<QPair<QString, QJsonValue>> members{
        {QStringLiteral("id"), id()},
        {QStringLiteral("height"), height().value_or(0)},
        {QStringLiteral("amount"), QString::fromStdString(amount().amount().str())},
        {QStringLiteral("exponent"), exponent},
        {QStringLiteral("fee"), QString::fromStdString(fee() ? fee()->amount().str() : std::string("0"))},
        {QStringLiteral("direction"), direction() == TransactionDirection::incoming ? 0 : 1},
        {QStringLiteral("date"), millis},
        {QStringLiteral("isPending"), isPending()},
        {QStringLiteral("confirmations"), confirmations()},
        {QStringLiteral("tokenSymbol"), tokenSymbol},
        {QStringLiteral("to"), optionalText(to())},
        {QStringLiteral("from"), optionalText(from())},
        {QStringLiteral("evmSignatureName"), optionalText(evmSignatureName())},
        {QStringLiteral("contractAddress"), optionalText(contractAddress)},
        {QStringLiteral("chainId"), chainId},
    };
    if (nonce)
        members.append({QStringLiteral("nonce"), QString::fromStdString(nonce->str())});
    for (const QString& flag : {QStringLiteral("isFailed"), QStringLiteral("isDropped")}) {
        if (additionalInfo().value(flag).toBool())
            members.append({flag, true});
    }
    return orderedJsonText(members);
}

std::shared_ptr<EVMChainTransactionInfo> EVMChainTransactionInfo::fromJson(const QJsonObject& row,
                                                                           int chainId) {
    auto info = std::make_shared<EVMChainTransactionInfo>();
    info->chainId = chainId;
    info->setId(required(row, "id", &QJsonValue::isString).toString());
    info->setHeight(wholeNumber(row, "height"));
    info->exponent = row.contains(QStringLiteral("exponent")) ? wholeNumber(row, "exponent") : 18;
    if (info->exponent < 0 || info->exponent > 77)
        throw FormatException(QStringLiteral("A history row's \"exponent\" is out of range"));
    info->tokenSymbol = required(row, "tokenSymbol", &QJsonValue::isString).toString();
    info->setAmount(Money(decimalAmount(row, "amount"), assetOf(info->tokenSymbol, info->exponent)));
    info->setFee(Money(decimalAmount(row, "fee"), nativeOf(chainId)));
    const int direction = wholeNumber(row, "direction");
    if (direction != 0 && direction != 1)
        throw FormatException(QStringLiteral("A history row's \"direction\" is neither 0 nor 1"));
    info->setDirection(direction == 0 ? TransactionDirection::incoming : TransactionDirection::outgoing);
    info->setDate(QDateTime::fromMSecsSinceEpoch(
        qint64(required(row, "date", &QJsonValue::isDouble).toDouble()), QTimeZone::utc()));
    const QJsonValue pending = row.value(QStringLiteral("isPending"));
    info->setIsPending(pending.isBool() && pending.toBool());
    info->setConfirmations(wholeNumber(row, "confirmations"));
    info->setTo(optionalTextAt(row, "to"));
    info->setFrom(optionalTextAt(row, "from"));
    info->setEvmSignatureName(optionalTextAt(row, "evmSignatureName"));
    info->contractAddress = optionalTextAt(row, "contractAddress");
    if (row.contains(QStringLiteral("nonce")))
        info->nonce = decimalAmount(row, "nonce");
    for (const QString& flag : {QStringLiteral("isFailed"), QStringLiteral("isDropped")}) {
        if (row.value(flag).toBool(false))
            info->additionalInfo().insert(flag, true);
    }
    return info;
}

} // namespace qv::evmchain
