#include "ramps/fake_kryptonim.h"

namespace qv::test {

QJsonObject FakeKryptonim::offer(const QString& paymentMethod, const QString& amount,
                                 const QString& convertedAmount) {
    return {{QStringLiteral("payment_method"), paymentMethod},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("converted_amount"), convertedAmount},
            {QStringLiteral("fees"), QJsonObject{{QStringLiteral("totalFee"), QStringLiteral("5.5")},
                                                 {QStringLiteral("network_fee"), 1.5},
                                                 {QStringLiteral("operation_fee"), 4}}},
            {QStringLiteral("limits"), QJsonObject{{QStringLiteral("min_amount"), 20},
                                                   {QStringLiteral("max_amount"), QStringLiteral("10000")}}}};
}

FakeRampService::Answer FakeKryptonim::answer(const FakeHttpRequest& request) {
    if (request.method != "POST" || pathOf(request) != "/v2/ramp/buy/quotes")
        return FakeRampService::answer(
            404, QJsonObject{{QStringLiteral("error"), QStringLiteral("No such route")}});
    if (request.headers.value("authorization") != apiKey.toUtf8() ||
        queryOf(request).queryItemValue(QStringLiteral("m")) != partnerId)
        return FakeRampService::answer(
            401, QJsonObject{{QStringLiteral("error"), QStringLiteral("Unauthorized")}});
    if (forcedStatus)
        return FakeRampService::answer(
            *forcedStatus,
            QJsonObject{{QStringLiteral("error"), QStringLiteral("forced")}, {QStringLiteral("data"), data}});
    return FakeRampService::answer(200, QJsonObject{{QStringLiteral("data"), data}});
}

} // namespace qv::test
