#include "exchange/provider/trocador_answers.h"

#include "core/number_text.h"
#include "core/qova_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

[[noreturn]] void refuse(const QString& message) {
    throw ServerResponseException(message);
}

QJsonDocument parsed(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("The answer is not JSON"));
    return document;
}

QJsonObject parsedObject(const QByteArray& body) {
    const QJsonDocument document = parsed(body);
    if (!document.isObject())
        refuse(QStringLiteral("The answer is not a JSON object"));
    return document.object();
}

// The first element of an answer that is a list, which must be an object.
QJsonObject firstOfList(const QJsonDocument& document) {
    if (!document.isArray())
        refuse(QStringLiteral("The answer is not a JSON list"));
    const QJsonArray list = document.array();
    if (list.isEmpty())
        refuse(QStringLiteral("No data"));
    if (!list.first().isObject())
        refuse(QStringLiteral("The answer's first element is not an object"));
    return list.first().toObject();
}

bool isNumberChar(char ch) {
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E';
}

bool isWholeToken(const QByteArray& token) {
    return !token.contains('.') && !token.contains('e') && !token.contains('E');
}

QString keyText(const QByteArray& quoted) {
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    const QJsonDocument document = QJsonDocument::fromJson("[" + quoted + "]");
    return document.array().at(0).toString();
}

// A text member that may be missing or null; another type fails.
QString textOr(const QJsonObject& object, const QString& key, const QString& fallback) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        refuse(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

std::optional<double> finiteNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value's text form where one is needed (Limits read "null" as no number).
std::optional<double> numberOf(const QJsonObject& object, const QString& key,
                               const std::optional<QByteArray>& token) {
    return finiteNumber(trocadorSafeString(object, key, QStringLiteral("null"), token));
}

std::optional<QString> optionalTextForm(const QJsonObject& object, const QString& key,
                                        const JsonNumberTokens& tokens, const QString& prefix) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const auto token = tokens.constFind(prefix + key);
    return trocadorSafeString(object, key, {},
                              token == tokens.constEnd() ? std::nullopt : std::optional<QByteArray>(*token));
}

QString textForm(const QJsonObject& object, const QString& key, const QString& fallback,
                 const JsonNumberTokens& tokens, const QString& prefix) {
    return optionalTextForm(object, key, tokens, prefix).value_or(fallback);
}

bool isEntry(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

} // namespace

JsonNumberTokens jsonNumberTokens(const QByteArray& json) {
    struct Level {
        bool object = false;
        QString key;
        int index = 0;
    };
    JsonNumberTokens tokens;
    std::vector<Level> levels;
    bool expectKey = false;
    const qsizetype size = json.size();
    qsizetype i = 0;
    while (i < size) {
        const char ch = json[i];
        if (ch == '"') {
            const qsizetype start = i;
            for (++i; i < size && json[i] != '"'; ++i)
                if (json[i] == '\\')
                    ++i;
            i = std::min(i + 1, size);
            if (expectKey && !levels.empty() && levels.back().object) {
                levels.back().key = keyText(json.mid(start, i - start));
                expectKey = false;
            }
        } else if (ch == '{' || ch == '[') {
            levels.push_back({ch == '{', {}, 0});
            expectKey = ch == '{';
            ++i;
        } else if (ch == '}' || ch == ']') {
            if (!levels.empty())
                levels.pop_back();
            ++i;
        } else if (ch == ',') {
            if (!levels.empty()) {
                if (levels.back().object)
                    expectKey = true;
                else
                    ++levels.back().index;
            }
            ++i;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            const qsizetype start = i;
            while (i < size && isNumberChar(json[i]))
                ++i;
            QString path;
            for (const Level& level : levels)
                path += QLatin1Char('/') + (level.object ? level.key : QString::number(level.index));
            tokens.insert(path, json.mid(start, i - start));
        } else {
            ++i;
        }
    }
    return tokens;
}

QString trocadorSafeString(const QJsonObject& object, const QString& key, const QString& fallback,
                           const std::optional<QByteArray>& token) {
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return fallback;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const bool whole = token ? isWholeToken(*token) : value.toVariant().typeId() == QMetaType::LongLong;
        if (whole) {
            bool fits = false;
            const qlonglong number = token ? token->toLongLong(&fits) : value.toInteger();
            if (fits || !token)
                return QString::number(number);
        }
        return shortestNumberText(value.toDouble());
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    return fallback;
}

double trocadorNumber(const QString& textForm) {
    return finiteNumber(textForm).value_or(0.0);
}

TrocadorPartners TrocadorPartners::fromJson(const QJsonObject& object,
                                            const QHash<QString, QByteArray>& tokens) {
    TrocadorPartners partner;
    partner.name = textOr(object, QStringLiteral("name"), QString());
    partner.rating = textOr(object, QStringLiteral("rating"), QStringLiteral("N/A"));
    for (const QString& key : {QStringLiteral("insurance"), QStringLiteral("eta")}) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        const auto token = tokens.constFind(key);
        const bool real =
            value.isDouble() && (token == tokens.constEnd() ? value.toVariant().typeId() == QMetaType::Double
                                                            : !isWholeToken(*token));
        if (!real)
            refuse(QStringLiteral("\"%1\" is not a real number").arg(key));
    }
    const QJsonValue markup = object.value(QStringLiteral("enabledmarkup"));
    if (!markup.isUndefined() && !markup.isNull() && !markup.isBool())
        refuse(QStringLiteral("\"enabledmarkup\" is not a boolean"));
    return partner;
}

QList<TrocadorPartners> trocadorPartnerList(const QByteArray& body) {
    const QJsonObject answer = parsedObject(body);
    const QJsonValue list = answer.value(QStringLiteral("list"));
    if (!list.isArray())
        refuse(QStringLiteral("\"list\" is not a list"));
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    QList<TrocadorPartners> partners;
    const QJsonArray elements = list.toArray();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (!elements.at(i).isObject())
            refuse(QStringLiteral("A partner is not an object"));
        QHash<QString, QByteArray> own;
        const QString prefix = QStringLiteral("/list/%1/").arg(i);
        for (const QString& key : {QStringLiteral("insurance"), QStringLiteral("eta")}) {
            const auto token = tokens.constFind(prefix + key);
            if (token != tokens.constEnd())
                own.insert(key, *token);
        }
        TrocadorPartners partner = TrocadorPartners::fromJson(elements.at(i).toObject(), own);
        if (partner.rating != QLatin1String("D"))
            partners << std::move(partner);
    }
    std::stable_sort(
        partners.begin(), partners.end(),
        [](const TrocadorPartners& a, const TrocadorPartners& b) { return a.rating < b.rating; });
    return partners;
}

std::optional<TrocadorCoinLimits> trocadorCoinLimits(const QByteArray& body) {
    const QJsonObject first = firstOfList(parsed(body));
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    const auto token = [&](const QString& key) -> std::optional<QByteArray> {
        const auto found = tokens.constFind(QStringLiteral("/0/") + key);
        return found == tokens.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
    };
    TrocadorCoinLimits limits{numberOf(first, QStringLiteral("minimum"), token(QStringLiteral("minimum"))),
                              numberOf(first, QStringLiteral("maximum"), token(QStringLiteral("maximum")))};
    if (limits.max == 0.0)
        return std::nullopt;
    return limits;
}

TrocadorRateAnswer trocadorRateAnswer(const QByteArray& body) {
    TrocadorRateAnswer answer;
    answer.json = parsedObject(body);
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    const QString top = QStringLiteral("/");
    answer.amountFrom = trocadorNumber(textForm(answer.json, QStringLiteral("amount_from"), {}, tokens, top));
    answer.amountTo = trocadorNumber(textForm(answer.json, QStringLiteral("amount_to"), {}, tokens, top));
    answer.tradeId = textForm(answer.json, QStringLiteral("trade_id"), {}, tokens, top);
    const QJsonValue quotes = answer.json.value(QStringLiteral("quotes"));
    answer.hasQuotes = quotes.isObject();
    if (!answer.hasQuotes)
        return answer;
    const QJsonValue list = quotes.toObject().value(QStringLiteral("quotes"));
    if (list.isUndefined() || list.isNull())
        return answer;
    if (!list.isArray())
        refuse(QStringLiteral("\"quotes\" is not a list"));
    for (const QJsonValue& quote : list.toArray()) {
        if (!quote.isObject())
            refuse(QStringLiteral("A quote is not an object"));
        answer.providers << textOr(quote.toObject(), QStringLiteral("provider"), QString());
    }
    return answer;
}

TrocadorNewTrade trocadorNewTrade(const QByteArray& body) {
    const QJsonObject object = parsedObject(body);
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    const auto text = [&](const char* key) {
        return textForm(object, QString::fromLatin1(key), {}, tokens, QStringLiteral("/"));
    };
    TrocadorNewTrade trade;
    trade.tradeId = text("trade_id");
    trade.addressProvider = text("address_provider");
    trade.refundAddress = text("refund_address");
    trade.status = text("status");
    trade.addressUser = text("address_user");
    trade.date = text("date");
    trade.password = text("password");
    trade.idProvider = text("id_provider");
    trade.provider = text("provider");
    trade.amountFrom = text("amount_from");
    trade.amountTo = text("amount_to");
    trade.addressProviderMemo = text("address_provider_memo");
    trade.json = object;
    trade.json.remove(QStringLiteral("password"));
    return trade;
}

QString trocadorTradeRefusal(const QByteArray& body) {
    const QJsonObject object = parsedObject(body);
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    const QString top = QStringLiteral("/");
    return textForm(object, QStringLiteral("error"), QStringLiteral("Unknown error"), tokens, top) +
           QLatin1Char('\n') + textForm(object, QStringLiteral("message"), {}, tokens, top);
}

TrocadorTradeStatus trocadorTradeStatus(const QByteArray& body) {
    const QJsonObject object = firstOfList(parsed(body));
    const JsonNumberTokens tokens = jsonNumberTokens(body);
    const QString prefix = QStringLiteral("/0/");
    const auto text = [&](const char* key, const QString& fallback = {}) {
        return textForm(object, QString::fromLatin1(key), fallback, tokens, prefix);
    };
    const auto optional = [&](const char* key) {
        return optionalTextForm(object, QString::fromLatin1(key), tokens, prefix);
    };
    TrocadorTradeStatus trade;
    trade.tradeId = text("trade_id");
    trade.from = trocadorCurrency(text("ticker_from"), text("network_from"));
    trade.to = trocadorCurrency(text("ticker_to"), text("network_to"));
    trade.addressUser = optional("address_user");
    trade.refundAddress = optional("refund_address");
    trade.addressProvider = optional("address_provider");
    trade.amountFrom = text("amount_from", QStringLiteral("0"));
    trade.password = optional("password");
    trade.idProvider = optional("id_provider");
    trade.provider = optional("provider");
    trade.extraId = optional("address_provider_memo");
    if (trade.extraId && trade.extraId->isEmpty())
        trade.extraId.reset();
    trade.date = optional("date");
    trade.status = text("status");
    return trade;
}

QString trocadorTicker(const CryptoCurrency& currency) {
    if (isEntry(currency, currency_raw::zec) || isEntry(currency, currency_raw::tzec))
        return QStringLiteral("zec");
    if (isEntry(currency, currency_raw::usdcepoly))
        return QStringLiteral("usdce");
    return currency.title().toLower();
}

QString trocadorNetwork(const CryptoCurrency& currency) {
    if (isEntry(currency, currency_raw::eth))
        return QStringLiteral("ERC20");
    if (isEntry(currency, currency_raw::maticpoly))
        return QStringLiteral("Mainnet");
    if (isEntry(currency, currency_raw::usdcpoly) || isEntry(currency, currency_raw::usdtpoly) ||
        isEntry(currency, currency_raw::usdcepoly))
        return QStringLiteral("MATIC");
    if (isEntry(currency, currency_raw::zec) || isEntry(currency, currency_raw::tzec) ||
        isEntry(currency, currency_raw::arb) || !currency.tag())
        return QStringLiteral("Mainnet");
    const QString tag = currency.tag()->toUpper();
    if (tag.contains(QLatin1String("ARB")))
        return QStringLiteral("Arbitrum");
    if (tag == QLatin1String("ETH"))
        return QStringLiteral("ERC20");
    if (tag == QLatin1String("TRX"))
        return QStringLiteral("TRC20");
    if (tag == QLatin1String("LN"))
        return QStringLiteral("Lightning");
    if (tag == QLatin1String("BSC"))
        return QStringLiteral("BEP20");
    return tag.toLower();
}

QString trocadorTagOfNetwork(const QString& network) {
    const QString upper = network.toUpper();
    if (upper == QLatin1String("ERC20"))
        return QStringLiteral("ETH");
    if (upper == QLatin1String("TRC20"))
        return QStringLiteral("TRX");
    if (upper == QLatin1String("BEP20"))
        return QStringLiteral("BSC");
    if (upper == QLatin1String("LIGHTNING"))
        return QStringLiteral("LN");
    if (upper == QLatin1String("MATIC"))
        return QStringLiteral("POL");
    return network;
}

CryptoCurrency::Ptr trocadorCurrency(const QString& ticker, const QString& network) {
    std::optional<QString> tag = trocadorTagOfNetwork(network);
    if (tag->isEmpty() || *tag == ticker.toUpper() || *tag == QLatin1String("Mainnet"))
        tag.reset();
    return CryptoCurrency::safeParseCurrencyFromString(ticker, tag);
}

} // namespace qv
