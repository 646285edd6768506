#include "swap_providers/fake_near_intents.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QJsonObject error(const QString& message) {
    return {{QStringLiteral("message"), message}};
}

} // namespace

FakeSwapService::Answer FakeNearIntents::answer(const FakeHttpRequest& request) {
    if (forcedStatus)
        return FakeSwapService::answer(*forcedStatus, error(QStringLiteral("forced failure")));
    const QByteArray path = pathOf(request);
    if (request.method == "GET" && path == "/v0/tokens")
        return {200, QJsonDocument(tokens).toJson(QJsonDocument::Compact)};
    if (request.method == "POST" && path == "/v0/quote") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QStringLiteral("recipient")).toString().isEmpty())
            return FakeSwapService::answer(400, error(QStringLiteral("recipient is required")));
        QJsonObject quote{{QStringLiteral("amountInFormatted"), amountInFormatted},
                          {QStringLiteral("amountOutFormatted"), amountOutFormatted},
                          {QStringLiteral("amountIn"), body.value(QStringLiteral("amount"))}};
        const bool dry = body.value(QStringLiteral("dry")).toBool(true);
        if (!dry) {
            quote.insert(QStringLiteral("depositAddress"), depositAddress);
            if (body.value(QStringLiteral("depositMode")).toString() == QLatin1String("MEMO"))
                quote.insert(QStringLiteral("depositMemo"), depositMemo);
        }
        const QJsonObject quoteRequest{
            {QStringLiteral("originAsset"), body.value(QStringLiteral("originAsset"))},
            {QStringLiteral("destinationAsset"), body.value(QStringLiteral("destinationAsset"))},
            {QStringLiteral("refundTo"), body.value(QStringLiteral("refundTo"))},
            {QStringLiteral("recipient"), body.value(QStringLiteral("recipient"))}};
        if (!dry)
            statuses[depositAddress] = {
                {QStringLiteral("quoteResponse"), QJsonObject{{QStringLiteral("quoteRequest"), quoteRequest},
                                                              {QStringLiteral("quote"), quote}}}};
        return FakeSwapService::answer(quoteStatus,
                                       {{QStringLiteral("quote"), quote},
                                        {QStringLiteral("quoteRequest"), quoteRequest},
                                        {QStringLiteral("correlationId"), QStringLiteral("corr-7")}});
    }
    if (request.method == "GET" && path == "/v0/status") {
        const QString address =
            queryOf(request).queryItemValue(QStringLiteral("depositAddress"), QUrl::FullyDecoded);
        const auto found = statuses.find(address);
        if (found == statuses.end())
            return FakeSwapService::answer(404, error(QStringLiteral("Deposit address not found")));
        QJsonObject o = found->second;
        const QString state = nextState(address);
        if (!state.isEmpty())
            o.insert(QStringLiteral("status"), state);
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, error(QStringLiteral("No such route")));
}

} // namespace qv::test
