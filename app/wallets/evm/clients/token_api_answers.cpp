#include "wallets/evm/clients/token_api_answers.h"

#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace qv::evmchain {

namespace {

constexpr qsizetype kMaxTextBytes = 256;
constexpr qsizetype kMaxLogoChars = 2048;
constexpr qsizetype kMaxCursorChars = 4096;

bool isLowerAddress(const QString& text) {
    if (text.size() != 42 || !text.startsWith(QLatin1String("0x")))
        return false;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// A count of decimals as a number or a decimal text, 0 to 255.
std::optional<int> decimalsOf(const QJsonValue& value) {
    double number = -1;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > 3)
            return std::nullopt;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        number = text.toInt();
    }
    if (number < 0 || number > 255 || std::floor(number) != number)
        return std::nullopt;
    return int(number);
}

// A price or value as a number or a decimal text; none for null, absent or anything else.
std::optional<double> amountOf(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Only an https URL is kept: the icon is fetched from it and shown.
std::optional<QString> logoOf(const QJsonValue& value) {
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > kMaxLogoChars)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return text;
}

QJsonDocument parsed(int statusCode, const QByteArray& body) {
    if (statusCode < 200 || statusCode > 299)
        throw EvmAnswerException(QStringLiteral("The token API answered HTTP %1").arg(statusCode));
    if (body.size() > kMaxAnswerBytes)
        throw EvmAnswerException(QStringLiteral("The token API's answer is too large"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw EvmAnswerException(QStringLiteral("The token API's answer is no JSON"));
    return document;
}

} // namespace

std::optional<QString> moralisChainName(int chainId) {
    switch (chainId) {
    case 1:
        return QStringLiteral("eth");
    case 56:
        return QStringLiteral("bsc");
    case 137:
        return QStringLiteral("polygon");
    case 8453:
        return QStringLiteral("base");
    case 42161:
        return QStringLiteral("arbitrum");
    default:
        return std::nullopt;
    }
}

std::optional<QString> checkedTokenText(const QString& text) {
    if (text.toUtf8().size() > kMaxTextBytes || text.contains(QChar(0)))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return std::nullopt;
    }
    return text;
}

TokenBalancesPage readTokenBalancesPage(int statusCode, const QByteArray& body) {
    const QJsonDocument document = parsed(statusCode, body);
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QStringLiteral("result")).isArray())
        throw EvmAnswerException(QStringLiteral("The token API's answer holds no token list"));
    TokenBalancesPage page;
    for (const QJsonValue& item : root.value(QStringLiteral("result")).toArray()) {
        const QJsonObject record = item.toObject();
        if (record.value(QStringLiteral("native_token")).toBool())
            continue;
        const QString address = record.value(QStringLiteral("token_address")).toString().toLower();
        const auto decimals = decimalsOf(record.value(QStringLiteral("decimals")));
        const auto name = checkedTokenText(record.value(QStringLiteral("name")).toString());
        const auto symbol = checkedTokenText(record.value(QStringLiteral("symbol")).toString());
        if (!isLowerAddress(address) || !decimals || !name || !symbol)
            continue;
        MoralisWalletTokenBalance balance;
        balance.tokenAddress = address;
        balance.name = *name;
        balance.symbol = *symbol;
        balance.decimals = *decimals;
        balance.logo = logoOf(record.value(QStringLiteral("logo")));
        balance.possibleSpam = record.value(QStringLiteral("possible_spam")).toBool();
        balance.verifiedContract = record.value(QStringLiteral("verified_contract")).toBool();
        balance.usdPrice = amountOf(record.value(QStringLiteral("usd_price")));
        balance.usdValue = amountOf(record.value(QStringLiteral("usd_value")));
        page.balances.append(balance);
    }
    const QString cursor = root.value(QStringLiteral("cursor")).toString();
    if (!cursor.isEmpty() && cursor.size() <= kMaxCursorChars)
        page.cursor = cursor;
    return page;
}

std::optional<TokenApiMetadata> readTokenMetadata(int statusCode, const QByteArray& body,
                                                  const QString& contractAddress) {
    const QJsonDocument document = parsed(statusCode, body);
    if (!document.isArray())
        throw EvmAnswerException(QStringLiteral("The token API's answer holds no token list"));
    const QString wanted = contractAddress.toLower();
    for (const QJsonValue& item : document.array()) {
        const QJsonObject record = item.toObject();
        if (record.value(QStringLiteral("address")).toString().toLower() != wanted)
            continue;
        const auto decimals = decimalsOf(record.value(QStringLiteral("decimals")));
        const auto name = checkedTokenText(record.value(QStringLiteral("name")).toString());
        const auto symbol = checkedTokenText(record.value(QStringLiteral("symbol")).toString());
        if (!decimals || !name || !symbol)
            return std::nullopt;
        return TokenApiMetadata{*name, *symbol, *decimals, logoOf(record.value(QStringLiteral("logo")))};
    }
    return std::nullopt;
}

} // namespace qv::evmchain
