#include "ramps/fake_robinhood.h"

#include <QJsonArray>

namespace qv::test {

FakeRampService::Answer FakeRobinhood::answer(const FakeHttpRequest& request) {
    const QUrlQuery query = queryOf(request);
    if (request.method != "GET" || query.queryItemValue("applicationId", QUrl::FullyDecoded) != applicationId)
        return FakeRampService::answer(401, QJsonObject{{"message", "Unknown application"}});
    const QByteArray path = pathOf(request);
    if (path == "/catpay/v1/supported_currencies/") {
        if (assetsStatus)
            return FakeRampService::answer(*assetsStatus, QJsonObject{{"message", "unavailable"}});
        QJsonArray pairs;
        for (const QString& code : assetCodes)
            pairs.append(QJsonObject{{"assetCurrency", QJsonObject{{"code", code}}},
                                     {"paymentCurrency", QJsonObject{{"code", "USD"}}}});
        return FakeRampService::answer(200, QJsonObject{{"cryptoCurrencyPairs", pairs}});
    }
    if (path.startsWith("/catpay/v1/") && path.endsWith("/quote/")) {
        if (quoteAnswer)
            return *quoteAnswer;
        const QByteArray asset = path.mid(11, path.size() - 11 - 7);
        if (query.queryItemValue("fiatCode") != QLatin1String("USD") ||
            query.queryItemValue("assetCode").toUtf8() != asset)
            return FakeRampService::answer(400, QJsonObject{{"message", "Only USD quotes of the asked asset"}});
        QJsonObject answered = quote;
        answered.insert("assetCode", QString::fromUtf8(asset));
        return FakeRampService::answer(200, answered);
    }
    return FakeRampService::answer(404, QJsonObject{{"message", "No such route"}});
}

} // namespace qv::test
