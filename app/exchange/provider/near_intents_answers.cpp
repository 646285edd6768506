#include "exchange/provider/near_intents_answers.h"

#include "core/amount_text.h"
#include "core/qova_exception.h"
#include "exchange/provider_answer_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace qv::nearintents {

namespace {

// A member that should be an object; anything else counts as an empty one.
QJsonObject objectMember(const QJsonObject& object, const QString& key) {
    return object.value(key).toObject();
}

bool isTableCurrency(const CryptoCurrency& currency, int raw) {
    const CryptoCurrency::Ptr entry = CryptoCurrency::safeDeserialize(raw);
    return entry && (entry.get() == &currency || currency.isSameCurrency(*entry));
}

} // namespace

std::vector<Token> tokensOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw ServerResponseException(QStringLiteral("The token list is not a JSON array"));
    std::vector<Token> tokens;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            throw ServerResponseException(QStringLiteral("A token is not an object"));
        const QJsonObject o = element.toObject();
        Token token;
        token.assetId = requiredText(o, QStringLiteral("assetId"));
        const QJsonValue decimals = o.value(QStringLiteral("decimals"));
        if (decimals.isUndefined() || decimals.isNull())
            throw ServerResponseException(QStringLiteral("Token decimals is null for assetId: ") +
                                          token.assetId);
        // A count of fraction digits: a whole number within what any chain uses.
        if (!decimals.isDouble() || decimals.toDouble() != double(decimals.toInt()) || decimals.toInt() < 0 ||
            decimals.toInt() > 255)
            throw ServerResponseException(QStringLiteral("Token decimals is no count for assetId: ") +
                                          token.assetId);
        token.decimals = decimals.toInt();
        token.blockchain = requiredText(o, QStringLiteral("blockchain"));
        token.symbol = requiredText(o, QStringLiteral("symbol"));
        token.contractAddress = optionalText(o, QStringLiteral("contractAddress"));
        const QJsonValue price = o.value(QStringLiteral("price"));
        if (!price.isUndefined() && !price.isNull() && !price.isDouble())
            throw ServerResponseException(QStringLiteral("\"price\" is not a number"));
        optionalText(o, QStringLiteral("priceUpdatedAt"));
        tokens.push_back(std::move(token));
    }
    return tokens;
}

QString normalizeTagToNearBlockchain(const QString& tag) {
    if (tag == QLatin1String("TRX"))
        return QStringLiteral("tron");
    if (tag == QLatin1String("AVAXC"))
        return QStringLiteral("avax");
    if (tag == QLatin1String("ROB"))
        return QStringLiteral("hood");
    return tag.toLower();
}

QString normalizeNearBlockchainToTag(const QString& blockchain) {
    if (blockchain == QLatin1String("tron"))
        return QStringLiteral("TRX");
    if (blockchain == QLatin1String("avax"))
        return QStringLiteral("AVAXC");
    if (blockchain == QLatin1String("hood"))
        return QStringLiteral("ROB");
    return blockchain.toUpper();
}

std::optional<Token> currencyToNearAssetId(const CryptoCurrency& currency, const std::vector<Token>& tokens) {
    if (tokens.empty())
        return std::nullopt;
    // Bitcoin is the service's native coin, whatever wrapped tokens share its symbol.
    if (isTableCurrency(currency, currency_raw::btc)) {
        for (const Token& t : tokens)
            if (t.assetId == QLatin1String("1cs_v1:btc:native:coin"))
                return t;
        return std::nullopt;
    }
    const QString symbol = currency.title().toUpper();
    const std::optional<QString> chain =
        currency.tag() ? std::optional<QString>(normalizeTagToNearBlockchain(*currency.tag())) : std::nullopt;
    const auto matches = [&](const Token& t) {
        return t.symbol.toUpper() == symbol && (!chain || t.blockchain.toLower() == *chain);
    };
    for (const Token& t : tokens)
        if (matches(t) && !t.contractAddress)
            return t;
    for (const Token& t : tokens)
        if (matches(t))
            return t;
    return std::nullopt;
}

std::optional<std::pair<QString, std::optional<QString>>>
nearAssetIdToCurrency(const QString& assetId, const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
        if (t.assetId != assetId)
            continue;
        static const QRegularExpression parenthesised(QStringLiteral("\\s*\\([^)]*\\)"));
        QString symbol = t.symbol.toUpper();
        symbol.remove(parenthesised);
        std::optional<QString> tag = normalizeNearBlockchainToTag(t.blockchain);
        if (assetId.contains(QLatin1String(":native:coin")) || tag == symbol)
            tag.reset();
        return std::make_pair(symbol, tag);
    }
    return std::nullopt;
}

CryptoCurrency::Ptr currencyOfAsset(const QString& assetId, const std::vector<Token>& tokens) {
    const auto found = nearAssetIdToCurrency(assetId, tokens);
    if (!found)
        return nullptr;
    return CryptoCurrency::safeParseCurrencyFromString(found->first, found->second);
}

QString getNearDummyAddress(const CryptoCurrency& currency) {
    // Stand-ins of each network's form for quotes that only price: nobody is paid at them.
    static const std::map<QString, QString> addresses = {
        {"LTC", "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"},
        {"BTC", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"},
        {"DOGE", "DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE"},
        {"BCH", "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"},
        {"ETH", "0x1111111111111111111111111111111111111111"},
        {"BSC", "0x1111111111111111111111111111111111111111"},
        {"POL", "0x1111111111111111111111111111111111111111"},
        {"AVAXC", "0x1111111111111111111111111111111111111111"},
        {"ARB", "0x1111111111111111111111111111111111111111"},
        {"BASE", "0x1111111111111111111111111111111111111111"},
        {"ROB", "0x1111111111111111111111111111111111111111"},
        {"SOL", "11111111111111111111111111111111"},
        {"XRP", "rrrrrrrrrrrrrrrrrrrrrhoLvTp"},
        {"TRX", "TLeUZDGLWnyiJVFcp3m3M1782uBsGWa8uf"},
        {"TON", "UQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAM9c"},
        {"XLM", "GDLAKGBIXT5Q24NTNND3VZ5ARJULGPNWCH7HECPNUMBRM7WXRUQ75QDL"},
        {"ADA", "addr1v8tq2xpghnas6udnddrm4eaq3f5tx0dkz8l8yz0d5vp3vls70hf25"},
        {"ZEC", "t1VmmGiyjVNeCjxDZzg7vZmd99WyzVby9yC"},
    };
    const QString tag = currency.tag().value_or(QString()).trimmed().toUpper();
    const auto found = addresses.find(tag.isEmpty() ? currency.title().toUpper() : tag);
    return found == addresses.end() ? QString() : found->second;
}

bool usesMemoDeposit(const CryptoCurrency& from) {
    return isTableCurrency(from, currency_raw::xrp) || isTableCurrency(from, currency_raw::xlm) ||
           isTableCurrency(from, currency_raw::ton);
}

QString buildDeadline(const QDateTime& now) {
    return now.toUTC().addSecs(3600).toString(Qt::ISODate);
}

QString normalizeStatusToTradeState(const QString& status) {
    static const std::map<QString, QString> states = {
        {"PENDING_DEPOSIT", "pending"},      {"PROCESSING", "processing"}, {"SUCCESS", "success"},
        {"INCOMPLETE_DEPOSIT", "UNDERPAID"}, {"REFUNDED", "refunded"},     {"FAILED", "failed"}};
    const auto found = states.find(status.toUpper());
    return found == states.end() ? QStringLiteral("NOT_FOUND") : found->second;
}

QString baseUnitsOf(const QString& decimalText, int decimals) {
    QString text = decimalText.trimmed();
    const qsizetype e = text.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    if (e < 0)
        return AmountConverter::toBaseUnits(text, decimals);
    // The exponent form of a very small or very large real, written out in plain digits first.
    bool ok = false;
    const int exponent = text.mid(e + 1).toInt(&ok);
    if (!ok || exponent < -400 || exponent > 400)
        throw FormatException(QStringLiteral("Invalid number: ") + decimalText);
    QString mantissa = text.left(e);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa = mantissa.mid(1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const QString digits = point < 0 ? mantissa : mantissa.left(point) + mantissa.mid(point + 1);
    const qsizetype wholeDigits = (point < 0 ? mantissa.size() : point) + exponent;
    QString plain;
    if (wholeDigits <= 0)
        plain = QStringLiteral("0.") + QString(-wholeDigits, QLatin1Char('0')) + digits;
    else if (wholeDigits >= digits.size())
        plain = digits + QString(wholeDigits - digits.size(), QLatin1Char('0'));
    else
        plain = digits.left(wholeDigits) + QLatin1Char('.') + digits.mid(wholeDigits);
    return AmountConverter::toBaseUnits(negative ? QLatin1Char('-') + plain : plain, decimals);
}

std::optional<QString> formattedAmount(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return valueText(value);
    return std::nullopt;
}

double formattedReal(const QJsonObject& object, const QString& key) {
    const std::optional<QString> text = formattedAmount(object, key);
    if (!text)
        return 0;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

Quote quoteOf(const QJsonObject& answer) {
    const QJsonObject quote = objectMember(answer, QStringLiteral("quote"));
    const QJsonObject request = objectMember(answer, QStringLiteral("quoteRequest"));
    Quote q;
    q.depositAddress = optionalText(quote, QStringLiteral("depositAddress")).value_or(QString());
    if (q.depositAddress.isEmpty())
        throw ServerResponseException(QStringLiteral("Deposit address is null in quote response"));
    q.depositMemo = optionalText(quote, QStringLiteral("depositMemo"));
    q.amountInFormatted = formattedAmount(quote, QStringLiteral("amountInFormatted"));
    q.amountOutFormatted = formattedAmount(quote, QStringLiteral("amountOutFormatted"));
    q.originAsset = optionalText(request, QStringLiteral("originAsset")).value_or(QString());
    q.destinationAsset = optionalText(request, QStringLiteral("destinationAsset")).value_or(QString());
    q.correlationId = optionalText(answer, QStringLiteral("correlationId"));
    q.quote = quote;
    return q;
}

Status statusOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ServerResponseException(QStringLiteral("The answer is not a JSON object"));
    const QJsonObject answer = document.object();
    const QJsonObject response = objectMember(answer, QStringLiteral("quoteResponse"));
    const QJsonObject request = objectMember(response, QStringLiteral("quoteRequest"));
    const QJsonObject quote = objectMember(response, QStringLiteral("quote"));
    const QJsonObject swap = objectMember(answer, QStringLiteral("swapDetails"));
    Status s;
    s.status = optionalText(answer, QStringLiteral("status")).value_or(QStringLiteral("UNKNOWN"));
    s.refundTo = optionalText(request, QStringLiteral("refundTo"));
    s.recipient = optionalText(request, QStringLiteral("recipient"));
    s.originAsset = optionalText(request, QStringLiteral("originAsset"));
    s.destinationAsset = optionalText(request, QStringLiteral("destinationAsset"));
    s.depositAddress = optionalText(quote, QStringLiteral("depositAddress"));
    s.depositMemo = optionalText(quote, QStringLiteral("depositMemo"));
    s.amountIn = formattedAmount(swap, QStringLiteral("amountInFormatted"))
                     .value_or(formattedAmount(quote, QStringLiteral("amountInFormatted")).value_or("0"));
    s.amountOut = formattedAmount(swap, QStringLiteral("amountOutFormatted"));
    if (!s.amountOut)
        s.amountOut = formattedAmount(quote, QStringLiteral("amountOutFormatted"));
    const QJsonArray hashes = swap.value(QStringLiteral("originChainTxHashes")).toArray();
    if (!hashes.isEmpty())
        s.originTxHash = optionalText(hashes.first().toObject(), QStringLiteral("hash"));
    return s;
}

} // namespace qv::nearintents
