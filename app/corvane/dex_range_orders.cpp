#include "corvane/dex_range_orders.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include <prefs/preferences.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv {

namespace {

// Plain functions: literals and JSON objects built inside coroutines trip the compiler.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

[[noreturn]] void invalidRange() {
    fail("Invalid range: use 2–20 levels, increasing positive net prices and an expiry up to 30 days.");
}

[[noreturn]] void invalidOrder() {
    fail("Invalid saved Range order.");
}

[[noreturn]] void foreignBatch() {
    fail("Saved range belongs to another wallet or contract.");
}

[[noreturn]] void invalidSequence() {
    fail("Invalid saved Range signature or sequence.");
}

const BigInt& two128() {
    static const BigInt value = BigInt(1) << 128;
    return value;
}

const BigInt& two256() {
    static const BigInt value = BigInt(1) << 256;
    return value;
}

QString lowerText(const QJsonValue& value) {
    return value.toString().toLower();
}

QString wbnbContract() {
    return dexMarketContract(DexMarket::wbnb).toLower();
}

void checkConfiguration(const QJsonObject& answer) {
    const CorvaneConfig& config = CorvaneConfig::current();
    const QJsonValue chain = answer.value(QStringLiteral("chainId"));
    const QJsonValue contracts = answer.value(QStringLiteral("contracts"));
    const QString orders = lowerText(contracts.toObject().value(QStringLiteral("limitOrders")));
    if (!chain.isDouble() || chain.toDouble() != 56.0 || config.kvnToken.isEmpty() ||
        lowerText(answer.value(QStringLiteral("kvn"))) != config.kvnToken.toLower() ||
        config.wbnbToken.isEmpty() ||
        lowerText(answer.value(QStringLiteral("wbnb"))) != config.wbnbToken.toLower() ||
        !contracts.isObject() || wbnbContract().isEmpty() || orders != wbnbContract())
        fail("Unexpected Range sell configuration.");
}

bool rangeMode(const QJsonObject& answer) {
    return answer.value(QStringLiteral("rangeOrdersEnabled")) == QJsonValue(true) &&
           answer.value(QStringLiteral("rangeMode")) == QJsonValue(QStringLiteral("wallet-limit-orders"));
}

QVariantMap orderTuple(const DexOrder& order) {
    return {{QStringLiteral("maker"), order.maker},
            {QStringLiteral("isSell"), order.isSell},
            {QStringLiteral("makerAmount"), QString::fromStdString(order.makerAmount.str())},
            {QStringLiteral("minTakerAmount"), QString::fromStdString(order.minTakerAmount.str())},
            {QStringLiteral("expiry"), QString::number(order.expiry)},
            {QStringLiteral("salt"), QString::number(order.salt)}};
}

QString cancelDescription(const DexOrder& order) {
    return QStringLiteral("Cancel the unfilled remainder of this KVN sell order on chain. Already filled "
                          "sales cannot be reversed.\n") +
           order.hash();
}

QString saltKey(const QString& prefix) {
    return prefix + QStringLiteral(".salt");
}

} // namespace

std::optional<unsigned long long> dexSavedSalt(const qvprefs::Preferences& preferences, const QString& prefix) {
    const std::optional<qint64> saved = preferences.getInt(saltKey(prefix));
    if (!saved)
        return std::nullopt;
    if (*saved < 0)
        throw std::invalid_argument("the saved order salt is negative");
    return static_cast<unsigned long long>(*saved);
}

void dexSaveSalt(qvprefs::Preferences& preferences, const QString& prefix, unsigned long long salt) {
    if (salt > rangeMaxSalt)
        fail("Could not save order sequence.");
    try {
        preferences.setInt(saltKey(prefix), static_cast<qint64>(salt));
    } catch (const qvprefs::StorageError&) {
        fail("Could not save order sequence.");
    }
}

DexJson RangeOrderPart::json() const {
    DexJson out = DexJson::object();
    out["order"] = order.message();
    out["signature"] = signature ? DexJson(signature->toStdString()) : DexJson(nullptr);
    out["accepted"] = accepted;
    out["closed"] = closed;
    return out;
}

DexJson RangeOrderBatch::json() const {
    DexJson out = DexJson::object();
    out["version"] = 1;
    out["maker"] = maker.toStdString();
    out["contract"] = wbnbContract().toStdString();
    out["fee"] = fee;
    out["stopping"] = stopping;
    DexJson list = DexJson::array();
    for (const RangeOrderPart& part : parts)
        list.push_back(part.json());
    out["parts"] = std::move(list);
    return out;
}

QJsonObject RangeOrderBatch::object() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json().dump())).object();
}

RangeOrderBatch RangeOrderBatch::load(const QJsonObject& object, const QString& maker) {
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue fee = object.value(QStringLiteral("fee"));
    const QJsonValue parts = object.value(QStringLiteral("parts"));
    const double feeNumber = fee.toDouble(-1);
    if (!version.isDouble() || version.toDouble() != 1.0 ||
        object.value(QStringLiteral("maker")).toString().toLower() != maker.toLower() ||
        !object.value(QStringLiteral("maker")).isString() ||
        object.value(QStringLiteral("contract")) != QJsonValue(wbnbContract()) || wbnbContract().isEmpty() ||
        !fee.isDouble() || feeNumber != std::floor(feeNumber) || feeNumber < 0 || feeNumber > 100 ||
        !parts.isArray() || parts.toArray().size() < 2 || parts.toArray().size() > 20)
        foreignBatch();
    static const QRegularExpression signatureForm(
        QRegularExpression::anchoredPattern(QStringLiteral("0x[0-9a-fA-F]{130}")));
    RangeOrderBatch batch;
    batch.maker = maker;
    batch.fee = int(feeNumber);
    batch.stopping = object.value(QStringLiteral("stopping")) == QJsonValue(true);
    QSet<unsigned long long> salts;
    for (const QJsonValue& entry : parts.toArray()) {
        const QJsonObject part = entry.toObject();
        const QJsonValue order = part.value(QStringLiteral("order"));
        if (!entry.isObject() || !order.isObject())
            invalidOrder();
        RangeOrderPart read;
        read.order = rangeOrderFrom(order.toObject(), maker);
        const QJsonValue signature = part.value(QStringLiteral("signature"));
        if (!signature.isUndefined() && !signature.isNull()) {
            if (!signature.isString() || !signatureForm.match(signature.toString()).hasMatch())
                invalidSequence();
            read.signature = signature.toString();
        }
        read.accepted = part.value(QStringLiteral("accepted")) == QJsonValue(true);
        read.closed = part.value(QStringLiteral("closed")) == QJsonValue(true);
        if (read.accepted && !read.signature)
            invalidSequence();
        if (salts.contains(read.order.salt))
            invalidSequence();
        salts.insert(read.order.salt);
        batch.parts.append(std::move(read));
    }
    return batch;
}

QCoro::Task<bool> DexRangeOrdersClient::enabled() const {
    QCoro::Task<QJsonObject> read =
        m_dex.request(text("GET"), text("/api/corvane/config"), std::nullopt, std::nullopt);
    const QJsonObject answer = co_await std::move(read);
    checkConfiguration(answer);
    co_return rangeMode(answer);
}

DexContract DexRangeOrdersClient::contract() const {
    return DexContract(m_dex.client, dexMarketContract(DexMarket::wbnb), dexAbi(DexAbiRole::wbnbOrderContract));
}

CorvaneCall DexRangeOrdersClient::cancel(const DexOrder& order) const {
    m_dex.session().assertCurrent();
    if (order.maker.toLower() != m_dex.session().maker().toLower())
        fail("Wrong order owner.");
    return contract().call(text("cancelOrder"), {orderTuple(order)}, cancelDescription(order));
}

QCoro::Task<bool> DexRangeOrdersClient::closed(DexOrder order) const {
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    if (block.timestamp >= order.expiry)
        co_return true;
    QCoro::Task<QVariant> saltRead = m_dex.client->read(text("minSalt"), {m_dex.session().maker()},
                                                        block.number, dexMarketContract(order.market));
    const BigInt minSalt = integerOf(co_await std::move(saltRead));
    if (BigInt(order.salt) < minSalt)
        co_return true;
    const DexContract orders = contract();
    const QString hash = order.hash();
    QCoro::Task<QVariant> cancelledRead = orders.read(text("cancelled"), {hash}, block.number);
    const QVariant cancelled = co_await std::move(cancelledRead);
    if (cancelled.toBool())
        co_return true;
    QCoro::Task<QVariant> filledRead = orders.read(text("filled"), {hash}, block.number);
    const BigInt filled = integerOf(co_await std::move(filledRead));
    co_return filled >= order.makerAmount;
}

DexOrder rangeOrderFrom(const QJsonObject& entry, const QString& maker) {
    const BigInt makerAmount = dexAnswerInteger(entry.value(QStringLiteral("makerAmount")));
    const BigInt minTakerAmount = dexAnswerInteger(entry.value(QStringLiteral("minTakerAmount")));
    const BigInt salt = dexAnswerInteger(entry.value(QStringLiteral("salt")));
    const BigInt expiry = dexAnswerInteger(entry.value(QStringLiteral("expiry")));
    if (entry.value(QStringLiteral("maker")).toString().toLower() != maker.toLower() || maker.isEmpty() ||
        entry.value(QStringLiteral("isSell")) != QJsonValue(true) || makerAmount <= 0 ||
        makerAmount >= two128() || minTakerAmount <= 0 || minTakerAmount >= two256() || salt < 0 ||
        salt > BigInt(rangeMaxSalt) || expiry <= 0 || expiry > BigInt(std::numeric_limits<qint64>::max()))
        invalidOrder();
    DexOrder order;
    order.market = DexMarket::wbnb;
    order.maker = maker;
    order.isSell = true;
    order.makerAmount = makerAmount;
    order.minTakerAmount = minTakerAmount;
    order.expiry = expiry.convert_to<qint64>();
    order.salt = salt.convert_to<unsigned long long>();
    return order;
}

QList<DexOrder> buildRangeOrders(int levels, qint64 expiry, const BigInt& lower, const QString& maker,
                                 const BigInt& minimum, qint64 now, const BigInt& firstSalt,
                                 const BigInt& total, const BigInt& upper) {
    const BigInt unit = BigInt(1000000000000000000ULL);
    const BigInt n = levels;
    if (!validAddress(maker) || total <= 0 || total >= two128() || lower <= 0 || upper <= lower ||
        upper > BigInt(2000000) * unit || levels < 2 || levels > 20 || total < n || expiry < now + 300 ||
        expiry > now + 2592000 || firstSalt < 0 || firstSalt + n - 1 > BigInt(rangeMaxSalt) || minimum <= 0)
        invalidRange();
    const BigInt base = total / n;
    const BigInt rest = total % n;
    QList<DexOrder> orders;
    for (int i = 0; i < levels; ++i) {
        const BigInt amount = BigInt(i) < rest ? BigInt(base + 1) : base;
        const BigInt price = lower + ceilDiv((upper - lower) * i, n - 1);
        const BigInt least = ceilDiv(amount * price, unit);
        if (least < minimum)
            fail("Each level must meet the market minimum. Increase KVN or use fewer levels.");
        DexOrder order;
        order.market = DexMarket::wbnb;
        order.maker = maker;
        order.isSell = true;
        order.makerAmount = amount;
        order.minTakerAmount = least;
        order.expiry = expiry;
        order.salt = BigInt(firstSalt + i).convert_to<unsigned long long>();
        orders.append(order);
    }
    return orders;
}

QCoro::Task<void> submitRangeOrders(RangeOrderBatch& batch, RangeSubmitSteps steps) {
    if (batch.stopping)
        fail("This range is being cancelled.");
    for (qsizetype i = 0; i < batch.parts.size(); ++i) {
        if (batch.parts[i].closed || batch.parts[i].accepted)
            continue;
        QCoro::Task<void> checked = steps.check();
        co_await std::move(checked);
        const DexOrder order = batch.parts[i].order;
        bool post = !batch.parts[i].signature;
        if (!post) {
            QCoro::Task<bool> asked = steps.known(order);
            post = !co_await std::move(asked);
        }
        if (post) {
            if (!batch.parts[i].signature) {
                QCoro::Task<QString> signing = steps.signOrder(order);
                const QString signature = co_await std::move(signing);
                batch.parts[i].signature = signature;
            }
            QCoro::Task<void> signedStored = steps.store();
            co_await std::move(signedStored);
            QCoro::Task<void> again = steps.check();
            co_await std::move(again);
            const QString signature = *batch.parts[i].signature;
            QCoro::Task<void> posted = steps.postOrder(order, signature);
            co_await std::move(posted);
        }
        batch.parts[i].accepted = true;
        QCoro::Task<void> stored = steps.store();
        co_await std::move(stored);
    }
}

} // namespace qv
