#include "corvane_dex/corvane_dex_twap_book.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <sstream>

namespace qv::test {

namespace {

using Wei = CorvaneDexTwapBook::Wei;
namespace abi = qvcommon::abi;

const char kDepositTag[] = "Corvane TWAP gas v1";

QString depositTag() {
    return QStringLiteral("0x") + QString::fromLatin1(QByteArray(kDepositTag).toHex());
}

QString decimal(const Wei& value) {
    return QString::fromStdString(value.str());
}

// A whole decimal text or a JSON number; none for anything else.
std::optional<Wei> whole(const QJsonValue& value) {
    QString text = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return Wei(text.toStdString());
}

Wei hexWei(const QJsonValue& value) {
    const QString text = value.toString();
    return text.size() > 2 ? Wei(text.toStdString()) : Wei(0);
}

// The address that made a 65-byte signature ("0x", r, s, v of 27 or 28) over the hash; none when none.
std::optional<QString> signer(const QString& signature, const qvcommon::Bytes& hash) {
    if (signature.size() != 132 || !signature.startsWith(QLatin1String("0x")))
        return std::nullopt;
    try {
        qvcommon::Bytes raw = qvcommon::fromHex(signature.mid(2).toStdString());
        if (raw[64] < 27)
            return std::nullopt;
        raw[64] -= 27;
        const qvcommon::Bytes key = qvcommon::secp256k1::recoverPublicKey(raw, hash, false);
        const auto digest = qvcommon::keccak256(qvcommon::ByteView(key.data() + 1, key.size() - 1));
        return QStringLiteral("0x") +
               QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(digest.data() + 12, 20)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QJsonObject reason(const char* text) {
    return QJsonObject{{QStringLiteral("reason"), QString::fromLatin1(text)}};
}

} // namespace

CorvaneDexTwapBook::CorvaneDexTwapBook(Rpc rpc, QString keeper, std::map<QString, QString> contracts,
                                       std::function<qint64()> now)
    : m_rpc(std::move(rpc)), m_keeper(keeper.toLower()), m_contracts(std::move(contracts)),
      m_now(std::move(now)) {
    // The limit-order book of these tests holds no orders.
    script(QStringLiteral("/api/orders"), Answer::of(200, R"({"open":[]})"));
}

void CorvaneDexTwapBook::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) {
    const QString target = QString::fromUtf8(request.target);
    const qsizetype mark = target.indexOf(u'?');
    const QString path = mark < 0 ? target : target.left(mark);
    if (!path.startsWith(QLatin1String("/api/corvane/"))) {
        CorvaneDexBackend::handle(request, respond, socket);
        return;
    }
    requests.append(request);
    if (onRequest)
        onRequest(request);
    QMap<QString, QString> query;
    if (mark >= 0)
        for (const auto& [key, value] : QUrlQuery(target.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
    const Reply reply = answer(QString::fromLatin1(request.method), path.mid(13), query,
                               QJsonDocument::fromJson(request.body).object());
    const QByteArray body = reply.body.isArray()
                                ? QJsonDocument(reply.body.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(reply.body.toObject()).toJson(QJsonDocument::Compact);
    respond(reply.status, "application/json", body);
}

CorvaneDexTwapBook::Reply CorvaneDexTwapBook::answer(const QString& method, const QString& route,
                                                     const QMap<QString, QString>& query,
                                                     const QJsonObject& body) {
    const bool post = method == QLatin1String("POST");
    if (route == QLatin1String("schedule-preview") && !post)
        return preview(query);
    if (route == QLatin1String("schedules") && post)
        return submit(body);
    if (route == QLatin1String("schedules")) {
        QJsonArray items;
        for (const QJsonObject& s : schedules)
            if (s.value(QStringLiteral("market")).toString() == query.value(QStringLiteral("market")) &&
                s.value(QStringLiteral("plan"))[QStringLiteral("maker")].toString().toLower() ==
                    query.value(QStringLiteral("maker")).toLower())
                items.append(s);
        return {200, QJsonObject{{QStringLiteral("items"), items}}};
    }
    if (route == QLatin1String("gas/balance"))
        return {200, balance()};
    if (route == QLatin1String("gas/plan-budget")) {
        const auto found = allocated.find(query.value(QStringLiteral("planHash")).toLower());
        const Wei have = found == allocated.end() ? Wei(0) : found->second;
        const Wei more = requiredWei > have ? requiredWei - have : Wei(0);
        return {200, QJsonObject{{QStringLiteral("requiredWei"), decimal(requiredWei)},
                                 {QStringLiteral("additionalWei"), decimal(more)}}};
    }
    if (route == QLatin1String("gas/topup") && post)
        return topup(body);
    if (route == QLatin1String("gas/allocate") && post)
        return gasRequest(body, true);
    if (route == QLatin1String("gas/refund") && post)
        return gasRequest(body, false);
    return {404, reason("no such route")};
}

CorvaneDexTwapBook::Reply CorvaneDexTwapBook::preview(const QMap<QString, QString>& query) const {
    const std::optional<Wei> amount = whole(query.value(QStringLiteral("amount")));
    const std::optional<Wei> duration = whole(query.value(QStringLiteral("duration")));
    const std::optional<Wei> tolerance = whole(query.value(QStringLiteral("tolerance_bps")));
    if (!amount || *amount <= 0 || !duration || *duration < 120 || !tolerance || *tolerance > 2000)
        return {400, reason("invalid schedule request")};
    // Slices a minute apart at most ten of them, the interval stretched over the duration.
    const qint64 seconds = duration->convert_to<qint64>();
    qint64 parts = std::clamp<qint64>(seconds / 60 + 1, 2, std::max(2, maxParts));
    if (seconds / (parts - 1) > 86400)
        parts = (seconds + 86399) / 86400 + 1;
    const qint64 interval = seconds / (parts - 1);
    const Wei slice = (*amount + parts - 1) / parts;
    const Wei sliced = (*amount + slice - 1) / slice;
    const Wei expected = *amount * outPerUnitNumerator / outPerUnitDenominator;
    const Wei minimum = expected * (10000 - *tolerance) / 10000;
    return {200, QJsonObject{{QStringLiteral("market"), query.value(QStringLiteral("market"))},
                             {QStringLiteral("totalIn"), decimal(*amount)},
                             {QStringLiteral("duration"), seconds},
                             {QStringLiteral("quotedAt"), m_now()},
                             {QStringLiteral("maxSlice"), decimal(slice)},
                             {QStringLiteral("parts"), sliced.convert_to<qint64>()},
                             {QStringLiteral("interval"), interval},
                             {QStringLiteral("expectedOut"), decimal(expected)},
                             {QStringLiteral("minTotalOut"), decimal(minimum)},
                             {QStringLiteral("feeBps"), 30},
                             {QStringLiteral("gasPrepay"), gasPrepay},
                             {QStringLiteral("totalGasWei"), decimal(totalGasWei)}}};
}

QString CorvaneDexTwapBook::planHash(const QString& market, const QJsonObject& plan) const {
    const auto contract = m_contracts.find(market);
    if (contract == m_contracts.end())
        return {};
    const auto number = [&](const char* key) { return abi::Value::integer(*whole(plan.value(QLatin1String(key)))); };
    for (const char* key : {"totalIn", "maxSlice", "minTotalOut", "start", "end", "interval", "maxImpactBps", "nonce"})
        if (!whole(plan.value(QLatin1String(key))))
            return {};
    const std::vector<abi::Value> tuple{abi::Value::address(plan.value(QStringLiteral("maker")).toString().toStdString()),
                                        abi::Value::boolean(plan.value(QStringLiteral("isSell")).toBool()),
                                        number("totalIn"),
                                        number("maxSlice"),
                                        number("minTotalOut"),
                                        number("start"),
                                        number("end"),
                                        number("interval"),
                                        number("maxImpactBps"),
                                        number("nonce")};
    const qvcommon::Bytes data = abi::encodeCall(
        "hashPlan((address,bool,uint256,uint256,uint256,uint64,uint64,uint32,uint16,uint256))", {abi::Value::list(tuple)});
    const QJsonValue hash = m_rpc(
        QStringLiteral("eth_call"),
        {QJsonObject{{QStringLiteral("to"), contract->second},
                     {QStringLiteral("data"), QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(data))}},
         QStringLiteral("latest")});
    return hash.toString().toLower();
}

CorvaneDexTwapBook::Reply CorvaneDexTwapBook::submit(const QJsonObject& body) {
    const QString market = body.value(QStringLiteral("market")).toString();
    const QJsonObject plan = body.value(QStringLiteral("plan")).toObject();
    if (!plan.value(QStringLiteral("maker")).isString() || !plan.value(QStringLiteral("isSell")).isBool())
        return {400, reason("invalid plan")};
    const QString hash = planHash(market, plan);
    if (hash.isEmpty())
        return {400, reason("invalid plan")};
    const std::optional<QString> by =
        signer(body.value(QStringLiteral("signature")).toString(), qvcommon::fromHex(hash.mid(2).toStdString()));
    if (!by || *by != plan.value(QStringLiteral("maker")).toString().toLower())
        return {400, reason("invalid signature")};
    const bool known = std::any_of(schedules.cbegin(), schedules.cend(), [&](const QJsonObject& s) {
        return s.value(QStringLiteral("hash")).toString() == hash;
    });
    const bool failing = submitFailures > 0;
    if (failing)
        --submitFailures;
    if (!known && (!failing || keepFailed))
        schedules.append(QJsonObject{{QStringLiteral("hash"), hash},
                                     {QStringLiteral("market"), market},
                                     {QStringLiteral("plan"), plan},
                                     {QStringLiteral("execution"), QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}}});
    if (failing)
        return {503, reason("unavailable")};
    return {200, QJsonObject{{QStringLiteral("hash"), hash}}};
}

int CorvaneDexTwapBook::executeSlices() {
    int ran = 0;
    for (QJsonObject& s : schedules) {
        const QJsonObject plan = s.value(QStringLiteral("plan")).toObject();
        const QString hash = s.value(QStringLiteral("hash")).toString();
        const QString contract = m_contracts.at(s.value(QStringLiteral("market")).toString());
        const QJsonValue read = m_rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), contract},
                         {QStringLiteral("data"), QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(abi::encodeCall(
                                                      "progress(bytes32)", {abi::Value::bytes(qvcommon::fromHex(hash.mid(2).toStdString()))})))}},
             QStringLiteral("latest")});
        const std::vector<abi::Value> progress =
            abi::decode(abi::Type::parseList("(uint256,uint64,bool)"), qvcommon::fromHex(read.toString().mid(2).toStdString()));
        const Wei spent = progress[0].asInteger();
        const Wei total = *whole(plan.value(QStringLiteral("totalIn")));
        if (progress[2].asBool() || spent >= total)
            continue;
        const Wei next = std::min<Wei>(total, spent + *whole(plan.value(QStringLiteral("maxSlice"))));
        const qvcommon::Bytes data = abi::encodeCall(
            "setProgress(bytes32,uint256,bool)",
            {abi::Value::bytes(qvcommon::fromHex(hash.mid(2).toStdString())), abi::Value::integer(next), abi::Value::boolean(false)});
        keeperSend(contract, QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(data)), 0);
        s.insert(QStringLiteral("execution"),
                 QJsonObject{{QStringLiteral("status"), next >= total ? QStringLiteral("completed") : QStringLiteral("running")}});
        ++ran;
    }
    return ran;
}

QString CorvaneDexTwapBook::keeperSend(const QString& to, const QString& data, const Wei& value) const {
    std::stringstream hex;
    hex << std::hex << value;
    return m_rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), m_keeper},
                              {QStringLiteral("to"), to},
                              {QStringLiteral("data"), data},
                              {QStringLiteral("value"), QStringLiteral("0x") + QString::fromStdString(hex.str())},
                              {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}}})
        .toString();
}

QJsonObject CorvaneDexTwapBook::balance() const {
    return QJsonObject{{QStringLiteral("keeper"), m_keeper},
                       {QStringLiteral("depositData"), depositTag()},
                       {QStringLiteral("freeWei"), decimal(freeWei)},
                       {QStringLiteral("reservedWei"), decimal(reservedWei)},
                       {QStringLiteral("balanceWei"), decimal(freeWei + reservedWei)},
                       {QStringLiteral("refunds"), refunds}};
}

CorvaneDexTwapBook::Reply CorvaneDexTwapBook::topup(const QJsonObject& body) {
    const QString hash = body.value(QStringLiteral("txHash")).toString().toLower();
    if (m_credited.count(hash))
        return {400, reason("already_credited")};
    const QJsonObject receipt =
        m_rpc(QStringLiteral("eth_getTransactionReceipt"), {hash}).toObject();
    if (receipt.isEmpty())
        return {425, reason("not confirmed")};
    if (receipt.value(QStringLiteral("status")).toString() != QLatin1String("0x1"))
        return {400, reason("transaction reverted")};
    const QJsonObject tx = m_rpc(QStringLiteral("eth_getTransactionByHash"), {hash}).toObject();
    if (tx.value(QStringLiteral("to")).toString().toLower() != m_keeper ||
        tx.value(QStringLiteral("input")).toString().toLower() != depositTag() ||
        tx.value(QStringLiteral("from")).toString().toLower() != body.value(QStringLiteral("maker")).toString().toLower())
        return {400, reason("not a gas deposit")};
    m_credited.insert(hash);
    freeWei += hexWei(tx.value(QStringLiteral("value")));
    return {200, QJsonObject{{QStringLiteral("credited"), true}}};
}

CorvaneDexTwapBook::Reply CorvaneDexTwapBook::gasRequest(const QJsonObject& body, bool allocation) {
    const QString maker = body.value(QStringLiteral("maker")).toString().toLower();
    const std::optional<Wei> amount = whole(body.value(QStringLiteral("amount")));
    const QString nonce = body.value(QStringLiteral("nonce")).toString();
    const QJsonValue deadline = body.value(QStringLiteral("deadline"));
    const QString plan = body.value(QStringLiteral("planHash")).toString().toLower();
    if (!amount || *amount <= 0 || !deadline.isDouble() || allocation == plan.isEmpty())
        return {400, reason("invalid gas request")};
    if (gasRefusals > 0) {
        --gasRefusals;
        return {400, reason("gas request refused")};
    }
    if (deadline.toInteger() < m_now())
        return {400, reason("gas request expired")};
    // The signed text, built here on its own: kind, chain, keeper, wallet, amount, nonce, deadline.
    const QString message =
        QStringLiteral("Corvane TWAP gas ") +
        (allocation ? QStringLiteral("allocation ") + body.value(QStringLiteral("planHash")).toString() : QStringLiteral("refund")) +
        QStringLiteral("\nChain: 56\nKeeper: ") + m_keeper + QStringLiteral("\nWallet: ") + maker +
        QStringLiteral("\nAmount: ") + decimal(*amount) + QStringLiteral("\nNonce: ") + nonce +
        QStringLiteral("\nDeadline: ") + QString::number(deadline.toInteger());
    const QByteArray text = message.toUtf8();
    const auto digest = qvcommon::personalMessageHash(
        qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(text.constData()), std::size_t(text.size())));
    const std::optional<QString> by =
        signer(body.value(QStringLiteral("signature")).toString(), qvcommon::Bytes(digest.begin(), digest.end()));
    if (!by || *by != maker)
        return {400, reason("invalid signature")};
    if (!m_gasNonces.insert(nonce).second)
        return {400, reason("nonce reused")};
    if (allocation) {
        const Wei have = allocated[plan];
        const Wei more = *amount > have ? *amount - have : Wei(0);
        if (more > freeWei)
            return {400, reason("insufficient free gas")};
        freeWei -= more;
        reservedWei += more;
        allocated[plan] = std::max(have, *amount);
        return {200, QJsonObject{}};
    }
    if (*amount > freeWei)
        return {400, reason("insufficient free gas")};
    freeWei -= *amount;
    const QString paid = keeperSend(maker, QStringLiteral("0x"), *amount);
    refunds.append(QJsonObject{{QStringLiteral("amount"), decimal(*amount)},
                               {QStringLiteral("status"), QStringLiteral("sent")},
                               {QStringLiteral("tx_hash"), paid}});
    return {200, QJsonObject{}};
}

} // namespace qv::test
