#include "corvane/dex_typed.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

#include "eip712/eip712.h"
#include "qvcommon/encoding.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

constexpr int kChainId = 56;

DexJson field(const char* name, const char* type) {
    DexJson out = DexJson::object();
    out["name"] = name;
    out["type"] = type;
    return out;
}

DexJson domainType() {
    return DexJson::array({field("name", "string"), field("version", "string"), field("chainId", "uint256"),
                           field("verifyingContract", "address")});
}

DexJson document(const char* primaryType, DexJson fields, const char* name, const QString& contract,
                 DexJson message) {
    DexJson types = DexJson::object();
    types["EIP712Domain"] = domainType();
    types[primaryType] = std::move(fields);
    DexJson domain = DexJson::object();
    domain["name"] = name;
    domain["version"] = "1";
    domain["chainId"] = kChainId;
    domain["verifyingContract"] = contract.toStdString();
    DexJson out = DexJson::object();
    out["types"] = std::move(types);
    out["primaryType"] = primaryType;
    out["domain"] = std::move(domain);
    out["message"] = std::move(message);
    return out;
}

std::string decimal(const BigInt& value) {
    return value.str();
}

// A value as the backend or a page may give it: a text as it is, an integral number in decimal.
QString textForm(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return value.toVariant().toString();
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

bool matches(const char* pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)))
        .match(text)
        .hasMatch();
}

[[noreturn]] void badGas() {
    throw CorvaneException(QStringLiteral("Invalid TWAP gas authorization."));
}

} // namespace

QString dexJsonText(const DexJson& document) {
    return QString::fromStdString(document.dump());
}

qvcommon::Hash256 dexTypedDataDigest(const DexJson& typedData) {
    // The encoder reads plain JSON; the order of members does not enter the hash.
    return qvcommon::eip712::TypedData::fromJson(nlohmann::json::parse(typedData.dump())).signingHash();
}

QString dexTypedDataHash(const DexJson& typedData) {
    const qvcommon::Hash256 digest = dexTypedDataDigest(typedData);
    return QStringLiteral("0x") +
           QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(digest.data(), digest.size())));
}

QString dexSignDigest(const qvcommon::SecureBytes& privateKey, const qvcommon::Hash256& digest) {
    qvcommon::Bytes signature =
        qvcommon::secp256k1::signRecoverable(qvcommon::ByteView(privateKey.data(), privateKey.size()),
                                             qvcommon::ByteView(digest.data(), digest.size()));
    signature[64] = static_cast<std::uint8_t>(signature[64] + 27);
    return QStringLiteral("0x") +
           QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(signature.data(), signature.size())));
}

DexJson dexTyped(DexMarket market, const QString& primaryType, DexJson message) {
    const QString contract = dexMarketContract(market);
    if (primaryType == QLatin1String("Order"))
        return document("Order",
                        DexJson::array({field("maker", "address"), field("isSell", "bool"),
                                        field("makerAmount", "uint256"), field("minTakerAmount", "uint256"),
                                        field("expiry", "uint64"), field("salt", "uint64")}),
                        "MoqaLimitOrders", contract, std::move(message));
    if (primaryType == QLatin1String("Cancel"))
        return document("Cancel", DexJson::array({field("orderHash", "bytes32")}), "MoqaLimitOrders",
                        contract, std::move(message));
    throw std::invalid_argument("Unknown DEX signature");
}

DexJson DexOrder::message() const {
    DexJson out = DexJson::object();
    out["maker"] = maker.toStdString();
    out["isSell"] = isSell;
    out["makerAmount"] = decimal(makerAmount);
    out["minTakerAmount"] = decimal(minTakerAmount);
    out["expiry"] = expiry;
    out["salt"] = std::to_string(salt);
    return out;
}

DexJson DexOrder::typed() const {
    return dexTyped(market, QStringLiteral("Order"), message());
}

QString DexOrder::hash() const {
    return dexTypedDataHash(typed());
}

DexOrder buildDexOrder(const QString& amountText, int days, int feeBps, const QString& maker,
                       DexMarket market, qint64 now, const QString& priceText, const BigInt& salt,
                       bool isSell) {
    const BigInt saltLimit = BigInt(1) << 64;
    if (!validAddress(maker) || feeBps < 0 || feeBps > 100 || (days != 1 && days != 7 && days != 30) ||
        salt < 0 || salt >= saltLimit)
        throw CorvaneException(QStringLiteral("Invalid order parameters."));
    const BigInt amount = parseAmount(amountText);
    const BigInt price = parseAmount(priceText);
    const BigInt quote = amount * price / usdUnit;
    const BigInt expected = isSell ? quote : amount;
    BigInt m = expected - expected * 300 / 10000;
    for (int hop = 0; hop < dexMarketHops(market); ++hop)
        m = m - m * 25 / 10000;
    DexOrder order;
    order.market = market;
    order.maker = maker;
    order.isSell = isSell;
    order.minTakerAmount = m - m * feeBps / 10000;
    order.makerAmount = isSell ? amount : quote;
    const BigInt limit = BigInt(1) << 256;
    if (order.minTakerAmount <= 0 || order.makerAmount <= 0 || order.makerAmount >= limit ||
        order.minTakerAmount >= limit)
        throw CorvaneException(QStringLiteral("Order amount is out of range."));
    order.expiry = now + qint64(days) * 86400;
    order.salt = salt.convert_to<unsigned long long>();
    return order;
}

QString dexTwapContract(DexMarket market) {
    const CorvaneConfig& config = CorvaneConfig::current();
    return (market == DexMarket::usdt ? config.usdtTwapContract : config.wbnbTwapContract).toLower();
}

DexJson twapTyped(DexMarket market, DexJson plan) {
    return document(
        "Plan",
        DexJson::array({field("maker", "address"), field("isSell", "bool"), field("totalIn", "uint256"),
                        field("maxSlice", "uint256"), field("minTotalOut", "uint256"),
                        field("start", "uint64"), field("end", "uint64"), field("interval", "uint32"),
                        field("maxImpactBps", "uint16"), field("nonce", "uint256")}),
        "CorvaneTwapOrders", dexTwapContract(market), std::move(plan));
}

QString twapHash(DexMarket market, const DexJson& plan) {
    return dexTypedDataHash(twapTyped(market, plan));
}

QString twapGasMessage(const QJsonObject& authorization, const QString& keeper) {
    const QString maker = textForm(authorization.value(QStringLiteral("maker")));
    const QString amount = textForm(authorization.value(QStringLiteral("amount")));
    const QString nonce = textForm(authorization.value(QStringLiteral("nonce")));
    const QJsonValue deadline = authorization.value(QStringLiteral("deadline"));
    if (!validAddress(maker) || !validAddress(keeper) || !matches("[1-9][0-9]{0,77}", amount) ||
        !matches("0x[0-9a-f]{32}", nonce) || !deadline.isDouble())
        badGas();
    const double seconds = deadline.toDouble();
    if (!std::isfinite(seconds) || std::floor(seconds) != seconds || std::fabs(seconds) > 9007199254740992.0)
        badGas();
    QString first = QStringLiteral("Corvane TWAP gas ");
    if (authorization.contains(QStringLiteral("planHash"))) {
        const QString planHash = textForm(authorization.value(QStringLiteral("planHash")));
        if (!matches("0x[0-9a-fA-F]{64}", planHash))
            badGas();
        first += QStringLiteral("allocation ") + planHash;
    } else {
        first += QStringLiteral("refund");
    }
    return QStringList{first,
                       QStringLiteral("Chain: 56"),
                       QStringLiteral("Keeper: ") + keeper.toLower(),
                       QStringLiteral("Wallet: ") + maker.toLower(),
                       QStringLiteral("Amount: ") + amount,
                       QStringLiteral("Nonce: ") + nonce,
                       QStringLiteral("Deadline: ") + QString::number(static_cast<qint64>(seconds))}
        .join(u'\n');
}

QString twapDepositTag() {
    return QStringLiteral("0x") + QString::fromLatin1(QByteArrayLiteral("Corvane TWAP gas v1").toHex());
}

QString dexNonce() {
    const qvcommon::SecureBytes bytes = qvcommon::secureRandom(16);
    return QStringLiteral("0x") +
           QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(bytes.data(), bytes.size())));
}

BigInt dexAnswerInteger(const QJsonValue& value) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,100}")));
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isDouble() && std::isfinite(value.toDouble()) &&
               std::floor(value.toDouble()) == value.toDouble()) {
        // A whole JSON number as its digits: exact for every integral double.
        text = QString::number(value.toDouble(), 'f', 0);
    }
    if (!form.match(text).hasMatch())
        throw std::invalid_argument("not an integer in the DEX answer");
    const bool negative = text.startsWith(u'-');
    const BigInt magnitude = bigIntFromDecimalDigits(negative ? text.mid(1) : text);
    return negative ? BigInt(-magnitude) : magnitude;
}

qint64 dexAnswerSeconds(const QJsonValue& value) {
    const double d = value.toDouble();
    if (!value.isDouble() || !std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
        throw std::invalid_argument("an order's expiry is not an integer");
    return static_cast<qint64>(d);
}

} // namespace qv
