#include "buy/wyre/wyre_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "core/number_text.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "exchange/trade_state.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

namespace {

[[noreturn]] void unreadable(const QString& what) {
    throw BuyException(QString(), what + QStringLiteral(" could not be read"));
}

QJsonObject objectOf(const QByteArray& body, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        unreadable(what);
    return document.object();
}

QString textOf(const QJsonObject& object, const QString& key, const QString& what) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        unreadable(what);
    return value.toString();
}

// A number member as the service wrote it: whole (no point, no exponent) or real.
bool writtenWhole(const QByteArray& body, const QString& key) {
    const std::optional<QByteArray> token = topLevelNumberToken(body, key);
    return token && !token->contains('.') && !token->contains('e') && !token->contains('E');
}

} // namespace

WyreBuyProvider::WyreBuyProvider(BuyProviderContext context)
    : RampProvider(std::move(context), SupportedPairs::shared(QStringLiteral("wyre"), {}, {})),
      m_http({}, this->context().endpoints.requestTimeout) {}

QCoro::Task<Order> WyreBuyProvider::findOrderById(QString id) {
    const QString host = context().endpoints.wyreApiHost;
    const HttpResponse orderAnswer =
        co_await m_http.get(serviceUrl(host, QStringLiteral("/v3/orders/") + pathSegment(id)));
    if (orderAnswer.statusCode != 200)
        throw BuyException(QString(), QStringLiteral("Order ") + id + QStringLiteral(" is not found!"));
    const QString orderWhat = QStringLiteral("Order ") + id;
    const QJsonObject order = objectOf(orderAnswer.body, orderWhat);
    const QString transferId = textOf(order, QStringLiteral("transferId"), orderWhat);
    const QString sourceCurrency = textOf(order, QStringLiteral("sourceCurrency"), orderWhat);
    const QString destCurrency = textOf(order, QStringLiteral("destCurrency"), orderWhat);
    const QString status = textOf(order, QStringLiteral("status"), orderWhat);
    if (!writtenWhole(orderAnswer.body, QStringLiteral("createdAt")))
        unreadable(orderWhat);
    const QDateTime createdAt =
        QDateTime::fromMSecsSinceEpoch(qint64(order.value(QStringLiteral("createdAt")).toDouble()));

    const HttpResponse trackAnswer = co_await m_http.get(
        serviceUrl(host, QStringLiteral("/v2/transfer/") + pathSegment(transferId) + QStringLiteral("/track")));
    if (trackAnswer.statusCode != 200)
        throw BuyException(QString(), QStringLiteral("Transfer ") + transferId + QStringLiteral(" is not found!"));
    const QString trackWhat = QStringLiteral("Transfer ") + transferId;
    const QJsonObject track = objectOf(trackAnswer.body, trackWhat);
    // The amount is a real number; a whole-number token is another type to the service's readers.
    if (!track.value(QStringLiteral("destAmount")).isDouble() ||
        writtenWhole(trackAnswer.body, QStringLiteral("destAmount")))
        unreadable(trackWhat);

    const std::shared_ptr<WalletBase>& wallet = context().wallet;
    Order result;
    result.id = id;
    result.transferId = transferId;
    result.sourceCurrency = sourceCurrency;
    result.destinationCurrency = destCurrency;
    result.stateRaw = TradeState::deserialize(status.toLower()).raw();
    result.createdAt = createdAt;
    result.amount = shortestNumberText(track.value(QStringLiteral("destAmount")).toDouble());
    result.address = wallet ? wallet->walletAddresses().address() : QString();
    result.walletId = wallet && wallet->walletInfo() ? wallet->walletInfo()->id : QString();
    result.sourceRaw = OrderSourceDescription::buy().raw;
    result.providerRaw = BuyProviderDescription::wyre().raw;
    co_return result;
}

} // namespace qv
