#include "exchange/provider/xoswap_answers.h"

#include "core/qova_exception.h"
#include "exchange/provider_answer_reading.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace qv::xoswap {

namespace {

// Infinite and undefined values are refused: they would win every comparison of the rate arithmetic.
double realOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw FormatException(QStringLiteral("Invalid double: ") + text);
    return value;
}

QJsonValue valueOf(const QJsonObject& object, const QString& key) {
    return object.value(key).toObject().value(QStringLiteral("value"));
}

bool endsWithAtLeastTwoBefore(const QString& id, const QString& suffix) {
    return id.size() >= suffix.size() + 2 && id.endsWith(suffix);
}

} // namespace

const std::vector<std::pair<QString, QString>>& networks() {
    static const std::vector<std::pair<QString, QString>> table = {
        {"POL", "matic"},        {"ETH", "ethereum"},    {"BTC", "bitcoin"}, {"BSC", "bsc"},
        {"SOL", "solana"},       {"TRX", "tronmainnet"}, {"ZEC", "zcash"},   {"ADA", "cardano"},
        {"DOGE", "dogecoin"},    {"XMR", "monero"},      {"BCH", "bcash"},   {"BSV", "bitcoinsv"},
        {"XRP", "ripple"},       {"LTC", "litecoin"},    {"EOS", "eosio"},   {"XLM", "stellar"},
        {"BASE", "basemainnet"}, {"ARB", "arbitrum"}};
    return table;
}

std::optional<QString> networkName(const QString& tag) {
    for (const auto& [key, name] : networks())
        if (key == tag)
            return name;
    return std::nullopt;
}

QString removeNonAlphanumeric(const QString& text) {
    QString out;
    for (const QChar ch : text.toUpper())
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
            out += ch;
    return out;
}

std::optional<QString> assetIdFromSearch(const QByteArray& body, const QString& title) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw FormatException(QStringLiteral("Unexpected response format"));
    for (const QJsonValue& element : document.array()) {
        const QJsonObject asset = element.toObject();
        const QJsonValue symbol = asset.value(QStringLiteral("symbol"));
        if (!symbol.isString() || removeNonAlphanumeric(symbol.toString()) != title)
            continue;
        const QJsonValue id = asset.value(QStringLiteral("id"));
        if (!id.isString() || id.toString().isEmpty())
            return std::nullopt;
        return id.toString();
    }
    return std::nullopt;
}

std::vector<Rate> ratesOf(const QJsonArray& list) {
    std::vector<Rate> rates;
    rates.reserve(std::size_t(list.size()));
    for (const QJsonValue& element : list) {
        const QJsonObject o = element.toObject();
        rates.push_back({realOf(valueText(valueOf(o, QStringLiteral("amount")))),
                         realOf(valueText(valueOf(o, QStringLiteral("minerFee")))),
                         realOf(valueText(valueOf(o, QStringLiteral("min")))),
                         realOf(valueText(valueOf(o, QStringLiteral("max"))))});
    }
    return rates;
}

std::pair<double, double> boundsOf(const std::vector<Rate>& rates) {
    double min = std::numeric_limits<double>::infinity();
    double max = 0;
    for (const Rate& r : rates) {
        min = std::min(min, r.min);
        max = std::max(max, r.max);
    }
    return {min, max};
}

double fixedRate(const std::vector<Rate>& rates, double receiveAmount) {
    std::optional<double> cheapest;
    for (const Rate& r : rates) {
        const double deposit = (receiveAmount + r.minerFee) / r.amount;
        if (!std::isfinite(deposit) || deposit <= 0 || deposit < r.min || deposit > r.max)
            continue;
        if (!cheapest || deposit < *cheapest)
            cheapest = deposit;
    }
    return cheapest ? receiveAmount / *cheapest : 0.0;
}

double floatingRate(const std::vector<Rate>& rates, double depositAmount) {
    double best = 0;
    for (const Rate& r : rates) {
        if (depositAmount < r.min || depositAmount > r.max)
            continue;
        best = std::max(best, depositAmount * r.amount - r.minerFee);
    }
    if (!(best > 0) || !(depositAmount > 0))
        return 0.0;
    const double rate = best / depositAmount;
    return std::isfinite(rate) ? rate : 0.0;
}

Order orderOf(const QByteArray& body) {
    const QJsonObject o = answerObject(body);
    Order order;
    order.id = requiredText(o, QStringLiteral("id"));
    order.pairId = optionalText(o, QStringLiteral("pairId")).value_or(QString());
    order.amount = valueText(valueOf(o, QStringLiteral("amount")));
    bool ok = false;
    const double deposit = order.amount.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(deposit) || !(deposit > 0))
        throw ServerResponseException(QStringLiteral("Invalid deposit amount received from API"));
    const QJsonValue toAmount = valueOf(o, QStringLiteral("toAmount"));
    if (!toAmount.isString())
        throw ServerResponseException(QStringLiteral("\"toAmount\" is not a text"));
    order.toAmount = toAmount.toString();
    order.payInAddress = requiredText(o, QStringLiteral("payInAddress"));
    order.payInAddressTag = optionalText(o, QStringLiteral("payInAddressTag"));
    order.toAddress = optionalText(o, QStringLiteral("toAddress"));
    order.fromAddress = optionalText(o, QStringLiteral("fromAddress"));
    order.status = requiredText(o, QStringLiteral("status"));
    if (const std::optional<QString> created = optionalText(o, QStringLiteral("createdAt"))) {
        const QDateTime time = QDateTime::fromString(*created, Qt::ISODateWithMs);
        if (time.isValid())
            order.createdAt = time.toLocalTime();
    }
    return order;
}

QString normalizeXOSwapsNetwork(const QString& assetId) {
    static const std::pair<QString, QString> suffixes[] = {{"matic0a883d9b", "POL"},
                                                           {"matic86e249c1", "POL"},
                                                           {"bscddedf0f8", "BSC"},
                                                           {"basemainnetb5a52617", "BASE"}};
    for (const auto& [suffix, tag] : suffixes)
        if (assetId.endsWith(suffix, Qt::CaseInsensitive))
            return assetId.left(assetId.size() - suffix.size()) + tag;
    return assetId;
}

std::optional<QString> extractTagFromAsset(const QString& assetId) {
    for (const auto& [tag, name] : networks())
        if (endsWithAtLeastTwoBefore(assetId, tag))
            return tag;
    return std::nullopt;
}

std::pair<QString, std::optional<QString>> tickerAndTagOf(const QString& assetId) {
    const QString id = normalizeXOSwapsNetwork(assetId);
    std::optional<QString> tag = extractTagFromAsset(id);
    QString ticker = tag ? id.left(id.size() - tag->size()) : id;
    if (!tag && ticker == QLatin1String("USDT"))
        tag = QStringLiteral("ETH");
    if (!tag && ticker == QLatin1String("BASE")) {
        ticker = QStringLiteral("ETH");
        tag = QStringLiteral("BASE");
    }
    return {ticker, tag};
}

CryptoCurrency::Ptr currencyOfAsset(const QString& assetId) {
    const auto [ticker, tag] = tickerAndTagOf(assetId);
    return CryptoCurrency::safeParseCurrencyFromString(ticker, tag);
}

std::pair<CryptoCurrency::Ptr, CryptoCurrency::Ptr> currenciesOfPair(const QString& pairId) {
    const QStringList parts = pairId.split(QLatin1Char('_'));
    return {currencyOfAsset(parts.value(0)), currencyOfAsset(parts.size() > 1 ? parts.at(1) : QString())};
}

} // namespace qv::xoswap
