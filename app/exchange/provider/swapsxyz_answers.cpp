#include "exchange/provider/swapsxyz_answers.h"

#include "core/number_text.h"
#include "core/qova_exception.h"
#include "exchange/provider_answer_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <climits>
#include <cmath>
#include <map>

namespace qv::swapsxyz {

namespace {

[[noreturn]] void refuse(const QString& text) {
    throw ServerResponseException(text);
}

QJsonDocument document(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("The answer is not JSON"));
    return doc;
}

// An integer from a JSON number without a fraction, or from a text of one.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(d);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> optionalInt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> n = integerOf(value);
    if (!n || *n < INT_MIN || *n > INT_MAX)
        refuse(QStringLiteral("\"%1\" is not an integer").arg(key));
    return int(*n);
}

bool flag(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        refuse(QStringLiteral("\"%1\" is not a boolean").arg(key));
    return value.toBool();
}

// A JSON number as the integer text it stands for; the shortest real text when it is no integer.
QString numberText(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0)
        return QString::number(qint64(value));
    return shortestNumberText(value);
}

bool isDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool isHex(const QString& text) {
    for (const QChar ch : text) {
        const char c = char(ch.toLatin1());
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

BigInt hexValue(const QString& hex) {
    BigInt value = 0;
    for (const QChar ch : hex) {
        const char c = char(ch.toLower().toLatin1());
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

// A token reachable on a chain, or none for an element of another form.
std::optional<TokenPathInfo> tokenOf(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    try {
        TokenPathInfo token;
        token.symbol = optionalText(o, QStringLiteral("symbol")).value_or(QString()).toUpper();
        token.address = optionalText(o, QStringLiteral("address"));
        token.decimals = optionalInt(o, QStringLiteral("decimals"));
        return token;
    } catch (const ServerResponseException&) {
        return std::nullopt;
    }
}

QJsonArray pathsOf(const QJsonObject& answer) {
    return answer.value(QStringLiteral("paths")).toArray();
}

QString lowerText(const QJsonValue& value) {
    return value.isString() ? value.toString().toLower() : QString();
}

} // namespace

std::vector<Chain> parseChainList(const QByteArray& body) {
    const QJsonDocument doc = document(body);
    if (!doc.isArray())
        refuse(QStringLiteral("The chain list is not a JSON array"));
    std::vector<Chain> chains;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject())
            refuse(QStringLiteral("A chain is not an object"));
        const QJsonObject o = element.toObject();
        const std::optional<int> id = optionalInt(o, QStringLiteral("chainId"));
        if (!id)
            refuse(QStringLiteral("\"chainId\" is missing"));
        requiredText(o, QStringLiteral("vmId"));
        chains.push_back({*id, requiredText(o, QStringLiteral("name"))});
    }
    return chains;
}

QString normalizeNetwork(const QString& tagOrTitle) {
    static const std::map<QString, QString> names = {
        {QStringLiteral("ETH"), QStringLiteral("ETHEREUM")},
        {QStringLiteral("BSC"), QStringLiteral("BNB SMART CHAIN")},
        {QStringLiteral("POL"), QStringLiteral("POLYGON")},
        {QStringLiteral("AVAXC"), QStringLiteral("AVALANCHE")},
        {QStringLiteral("TRX"), QStringLiteral("TRON")},
        {QStringLiteral("SOL"), QStringLiteral("SOLANA")},
        {QStringLiteral("CRO"), QStringLiteral("CRONOS")},
        {QStringLiteral("ADA"), QStringLiteral("CARDANO")},
        {QStringLiteral("KAS"), QStringLiteral("KASPA")},
        {QStringLiteral("TON"), QStringLiteral("TONCOIN")},
        {QStringLiteral("BCH"), QStringLiteral("BITCOIN CASH")},
        {QStringLiteral("ARB"), QStringLiteral("ARBITRUM")},
    };
    const QString upper = tagOrTitle.toUpper();
    const auto found = names.find(upper);
    return found == names.end() ? upper : found->second;
}

QString networkOf(const CryptoCurrency& currency) {
    return normalizeNetwork(currency.tag().value_or(currency.title()));
}

QString nativeTokenName(const CryptoCurrency& currency) {
    const QString symbol = currency.title().toUpper();
    // The shielded Zcash entry is the same coin to the service.
    return symbol == QLatin1String("ZZEC") ? QStringLiteral("ZEC") : symbol;
}

std::optional<Chain> chainNamed(const std::vector<Chain>& chains, const QString& name) {
    for (const Chain& chain : chains)
        if (chain.name.toUpper() == name)
            return chain;
    return std::nullopt;
}

void mergeCache(TokenCache& cache, int chainId, const std::vector<TokenPathInfo>& tokens) {
    std::vector<TokenPathInfo> merged;
    std::map<QString, std::size_t> index;
    const auto put = [&](const TokenPathInfo& token) {
        const auto found = index.find(token.symbol);
        if (found == index.end()) {
            index.emplace(token.symbol, merged.size());
            merged.push_back(token);
        } else {
            merged[found->second] = token;
        }
    };
    for (const TokenPathInfo& token : cache[chainId])
        put(token);
    for (const TokenPathInfo& token : tokens) {
        const auto found = index.find(token.symbol);
        if (found == index.end()) {
            put(token);
            continue;
        }
        const TokenPathInfo& present = merged[found->second];
        const bool bringsAddress =
            token.address && !token.address->isEmpty() && (!present.address || present.address->isEmpty());
        const bool bringsDecimals = token.decimals && !present.decimals;
        if (bringsAddress || bringsDecimals)
            merged[found->second] = token;
    }
    cache[chainId] = std::move(merged);
}

void cacheTokensFromPaths(TokenCache& cache, int chainId, const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject answer = doc.object();
    const QJsonValue source = answer.value(QStringLiteral("srcToken"));
    if (source.isObject()) {
        const QJsonObject o = source.toObject();
        const QJsonValue symbol = o.value(QStringLiteral("symbol"));
        if (symbol.isString() && !symbol.toString().isEmpty()) {
            TokenPathInfo token;
            token.symbol = symbol.toString().toUpper();
            if (o.value(QStringLiteral("isNative")) != QJsonValue(true)) {
                const QJsonValue address = o.value(QStringLiteral("address"));
                if (address.isString())
                    token.address = address.toString();
            }
            if (const std::optional<qint64> d = integerOf(o.value(QStringLiteral("decimals")));
                d && *d >= 0 && *d <= 255)
                token.decimals = int(*d);
            mergeCache(cache, chainId, {token});
        }
    }
    for (const QJsonValue& element : pathsOf(answer)) {
        const QJsonObject path = element.toObject();
        const QJsonValue id = path.value(QStringLiteral("chainId"));
        const std::optional<qint64> pathChain = id.isDouble() ? integerOf(id) : std::nullopt;
        if (!pathChain || *pathChain < INT_MIN || *pathChain > INT_MAX)
            continue;
        const QJsonValue tokens = path.value(QStringLiteral("tokens"));
        if (tokens.isString() && tokens.toString().toLower() == QLatin1String("all")) {
            cache[int(*pathChain)]; // known to reach every token, none listed
        } else if (tokens.isArray()) {
            std::vector<TokenPathInfo> read;
            for (const QJsonValue& t : tokens.toArray())
                if (const std::optional<TokenPathInfo> token = tokenOf(t))
                    read.push_back(*token);
            if (!read.empty())
                mergeCache(cache, int(*pathChain), read);
        }
    }
}

QString tokenAddress(const TokenCache& cache, int chainId, const QString& symbol) {
    const auto entry = cache.find(chainId);
    if (entry == cache.end() || entry->second.empty())
        return symbol;
    for (const TokenPathInfo& token : entry->second) {
        if (token.symbol != symbol)
            continue;
        if (!token.address)
            return kNativeTokenAddress;
        if (!token.address->isEmpty())
            return *token.address;
    }
    return symbol;
}

AmountLimits limitsFromPaths(const QByteArray& body, bool isFixedRateMode, int destinationChainId,
                             const QString& destinationSymbol, const QString& destinationAddress,
                             const QString& sourceTitle, const QString& destinationTitle) {
    const QJsonArray paths = pathsOf(answerObject(body));
    if (paths.isEmpty())
        refuse(QStringLiteral("No paths for ") + sourceTitle + QStringLiteral(" -> ") + destinationTitle);
    std::optional<QJsonObject> chosen;
    for (const QJsonValue& p : paths)
        if (p.toObject().value(QStringLiteral("chainId")) == QJsonValue(destinationChainId)) {
            chosen = p.toObject();
            break;
        }
    if (!chosen)
        for (const QJsonValue& p : paths) {
            const QJsonObject o = p.toObject();
            if (o.value(QStringLiteral("tokens")).isArray() ||
                o.value(QStringLiteral("amountLimits")).isObject()) {
                chosen = o;
                break;
            }
        }
    const QJsonObject path = chosen.value_or(paths.first().toObject());
    if (isFixedRateMode) {
        if (path.value(QStringLiteral("supportsExactAmountOut")) != QJsonValue(true))
            refuse(QStringLiteral("This route does not support fixed receive (exact-amount-out)"));
    } else if (path.value(QStringLiteral("supportsExactAmountIn")) != QJsonValue(true)) {
        refuse(QStringLiteral("This route does not support exact send (exact-amount-in)"));
    }
    QJsonValue limits = path.value(QStringLiteral("amountLimits"));
    if (isFixedRateMode) {
        const QString address = destinationAddress.toLower();
        for (const QJsonValue& t : path.value(QStringLiteral("tokens")).toArray()) {
            const QJsonObject token = t.toObject();
            const QString symbol = token.value(QStringLiteral("symbol")).toString().toUpper();
            const QString tokenAddress = lowerText(token.value(QStringLiteral("address")));
            if ((token.value(QStringLiteral("symbol")).isString() && symbol == destinationSymbol) ||
                (!tokenAddress.isEmpty() && tokenAddress == address)) {
                limits = token;
                break;
            }
        }
    }
    if (!limits.isObject())
        return {};
    const QJsonObject o = limits.toObject();
    return {tolerantNumber(o.value(QStringLiteral("minAmount"))),
            tolerantNumber(o.value(QStringLiteral("maxAmount")))};
}

bool firstPathSupportsExactOut(const QByteArray& body) {
    const QJsonArray paths = pathsOf(answerObject(body));
    return !paths.isEmpty() &&
           paths.first().toObject().value(QStringLiteral("supportsExactAmountOut")) == QJsonValue(true);
}

double exchangeRate(const QByteArray& body) {
    const QJsonValue rate = answerObject(body).value(QStringLiteral("exchangeRate"));
    if (!rate.isDouble() || !std::isfinite(rate.toDouble()) || rate.toDouble() < 0)
        return 0.0;
    return rate.toDouble();
}

QString selectorOf(const QString& data) {
    return data.startsWith(QLatin1String("0x")) && data.size() >= 10 ? data.left(10) : QString();
}

namespace {

// An amount member of base units as text with every "n" taken out; "0" when absent.
std::optional<QString> rawAmountOf(const QJsonValue& side) {
    const QJsonValue amount = side.toObject().value(QStringLiteral("amount"));
    if (amount.isString())
        return amount.toString().remove(QLatin1Char('n'));
    if (amount.isDouble())
        return numberText(amount.toDouble());
    return std::nullopt;
}

} // namespace

Action readAction(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    const QJsonValue txValue = answer.value(QStringLiteral("tx"));
    if (!txValue.isObject())
        refuse(QStringLiteral("\"tx\" is not an object"));
    const QJsonObject tx = txValue.toObject();
    Action action;
    action.data = optionalText(tx, QStringLiteral("data"));
    if (action.data && *action.data != QLatin1String("0x")) {
        const QString selector = selectorOf(*action.data);
        if (selector != kTransferSelector && selector != kRouterSelector)
            refuse(QStringLiteral("Does not support that method selector"));
    }
    action.txId = optionalText(answer, QStringLiteral("txId")).value_or(QString());
    if (action.txId.isEmpty())
        refuse(QStringLiteral("No txId returned by getAction"));
    action.vmId = optionalText(answer, QStringLiteral("vmId")).value_or(QString());
    action.to = requiredText(tx, QStringLiteral("to"));
    if (action.to.isEmpty())
        refuse(QStringLiteral("\"to\" is empty"));
    const QJsonValue chain = tx.value(QStringLiteral("chainId"));
    action.chainId = chain.isDouble() ? numberText(chain.toDouble()) : chain.toString();
    const QJsonValue value = tx.value(QStringLiteral("value"));
    if (value.isDouble())
        action.value = numberText(value.toDouble());
    else
        action.value = optionalText(tx, QStringLiteral("value")).value_or(QStringLiteral("0"));

    bool bridgedAltVm = false;
    bool bridgedSolana = false;
    for (const QJsonValue& id : answer.value(QStringLiteral("bridgeIds")).toArray()) {
        bridgedAltVm = bridgedAltVm || id == QJsonValue(QStringLiteral("alt-vm"));
        bridgedSolana = bridgedSolana || id == QJsonValue(QStringLiteral("solana"));
    }
    action.needToRegister = action.vmId == QLatin1String("alt-vm") || bridgedAltVm ||
                            chain == QJsonValue(QStringLiteral("solana")) || bridgedSolana;

    const QJsonObject amountIn = answer.value(QStringLiteral("amountIn")).toObject();
    action.sourceTokenAddress = optionalText(amountIn, QStringLiteral("address"));
    action.sourceTokenDecimals = optionalInt(amountIn, QStringLiteral("decimals"));
    std::optional<QString> raw = rawAmountOf(answer.value(QStringLiteral("amountInMax")));
    if (!raw)
        raw = rawAmountOf(answer.value(QStringLiteral("amountIn")));
    action.sourceTokenAmountRaw = raw.value_or(QStringLiteral("0"));
    action.requiresTokenApproval = flag(answer, QStringLiteral("requiresTokenApproval"));
    return action;
}

std::optional<BigInt> nativeValue(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        t = t.mid(2);
        if (t.isEmpty() || t.size() > 64 || !isHex(t))
            return std::nullopt;
        return hexValue(t);
    }
    if (t.endsWith(QLatin1Char('n')))
        t.chop(1);
    if (!isDigits(t) || t.size() > 78)
        return std::nullopt;
    return bigIntFromDecimalDigits(t);
}

void checkActionPays(const Action& action, const RequestedPayment& requested) {
    const QString& raw = action.sourceTokenAmountRaw;
    if (!isDigits(raw) || raw.size() > 78)
        refuse(QStringLiteral("The action's amount is not a whole number: ") + raw.left(80));
    const BigInt amount = bigIntFromDecimalDigits(raw);
    if (amount > requested.amount)
        refuse(QStringLiteral("The action spends more than the requested amount"));
    const std::optional<BigInt> value = nativeValue(action.value);
    if (!value)
        refuse(QStringLiteral("The action's value is not a number"));
    if (requested.nativeSource && *value > requested.amount)
        refuse(QStringLiteral("The action's value exceeds the requested amount"));

    // The token the send approves, when it approves one, must be the one the user pays with.
    const QString approved = action.sourceTokenAddress.value_or(QString()).toLower();
    if (requested.nativeSource) {
        if (!approved.isEmpty() && approved != kNativeTokenAddress)
            refuse(QStringLiteral("The action spends another token than the source"));
    } else if (action.sourceTokenAddress &&
               (requested.sourceToken.isEmpty() || approved != requested.sourceToken)) {
        refuse(QStringLiteral("The action spends another token than the source"));
    }

    if (!action.data || selectorOf(*action.data) != kTransferSelector)
        return;
    // transfer(address, uint256): a clean address word, then exactly the action's amount, on the source
    // token's own contract.
    const QString& data = *action.data;
    const bool wellFormed = data.size() == 10 + 2 * 64 && isHex(data.mid(10)) &&
                            data.mid(10, 24) == QString(24, QLatin1Char('0'));
    if (requested.nativeSource || requested.sourceToken.isEmpty() || !wellFormed ||
        action.to.toLower() != requested.sourceToken || hexValue(data.mid(10 + 64)) != amount)
        refuse(QStringLiteral("The token transfer is not the action's amount of the source token"));
}

Status readStatus(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    Status status;
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (answer.value(QStringLiteral("success")) == QJsonValue(false) && error.isObject()) {
        const QJsonValue code = error.toObject().value(QStringLiteral("code"));
        status.errorCode = code.isString()   ? code.toString()
                           : code.isDouble() ? numberText(code.toDouble())
                                             : QStringLiteral("unknown");
        return status;
    }
    status.state = mapStatus(
        optionalText(answer, QStringLiteral("status")).value_or(QStringLiteral("NOT_FOUND")).toLower());
    status.sender = optionalText(answer, QStringLiteral("sender")).value_or(QString());
    status.txId = optionalText(answer, QStringLiteral("txId"));
    const auto side = [](const QJsonValue& value) {
        StatusSide s;
        if (!value.isObject())
            return s;
        const QJsonObject o = value.toObject();
        s.present = true;
        s.toAddress = optionalText(o, QStringLiteral("toAddress")).value_or(QString());
        s.txHash = optionalText(o, QStringLiteral("txHash"));
        s.timestamp = o.value(QStringLiteral("timestamp"));
        const QJsonObject token = o.value(QStringLiteral("paymentToken")).toObject();
        s.symbol = optionalText(token, QStringLiteral("symbol")).value_or(QString());
        s.decimals = optionalInt(token, QStringLiteral("decimals")).value_or(0);
        if (s.decimals < 0 || s.decimals > 255)
            refuse(QStringLiteral("\"decimals\" is out of range"));
        s.amount = token.value(QStringLiteral("amount"));
        return s;
    };
    status.source = side(answer.value(QStringLiteral("srcTx")));
    status.destination = side(answer.value(QStringLiteral("dstTx")));
    return status;
}

QString mapStatus(const QString& status) {
    static const std::map<QString, QString> states = {
        {QStringLiteral("pending"), QStringLiteral("pending")},
        {QStringLiteral("processing"), QStringLiteral("pending")},
        {QStringLiteral("success"), QStringLiteral("finished")},
        {QStringLiteral("completed"), QStringLiteral("finished")},
        {QStringLiteral("complete"), QStringLiteral("finished")},
        {QStringLiteral("failed"), QStringLiteral("failed")},
        {QStringLiteral("cancelled"), QStringLiteral("failed")},
        {QStringLiteral("canceled"), QStringLiteral("failed")},
        {QStringLiteral("error"), QStringLiteral("failed")},
    };
    const auto found = states.find(status);
    return found == states.end() ? QStringLiteral("pending") : found->second;
}

QString stripN(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("0");
    if (value.isDouble())
        return numberText(value.toDouble());
    if (!value.isString())
        refuse(QStringLiteral("An amount is not a number"));
    QString text = value.toString();
    if (text.endsWith(QLatin1Char('n')))
        text.chop(1);
    return text;
}

std::optional<qint64> parseUnixSeconds(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 1e15)
            return std::nullopt;
        return qint64(d);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 seconds = stripN(value).toLongLong(&ok);
        return ok ? std::optional<qint64>(seconds) : std::nullopt;
    }
    return std::nullopt;
}

bool registrationConfirmed(const QByteArray& body) {
    const QJsonDocument doc = document(body);
    if (!doc.isArray())
        refuse(QStringLiteral("The registration answer is not a JSON array"));
    const QJsonArray answer = doc.array();
    return !answer.isEmpty() &&
           answer.first().toObject().value(QStringLiteral("success")) == QJsonValue(true);
}

} // namespace qv::swapsxyz
