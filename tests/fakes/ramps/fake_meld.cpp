#include "ramps/fake_meld.h"

namespace qv::test {

QJsonObject FakeMeld::method(const QString& id, const QString& name, const QString& darkLogo) {
    return {{QStringLiteral("paymentMethod"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("paymentType"), QStringLiteral("CARD")},
            {QStringLiteral("logos"),
             QJsonObject{{QStringLiteral("dark"), darkLogo},
                         {QStringLiteral("light"), darkLogo + QStringLiteral("?light")}}}};
}

FakeRampService::Answer FakeMeld::answer(const FakeHttpRequest& request) {
    if (request.headers.value("authorization") != apiKey.toUtf8() ||
        request.headers.value("meld-version") != "2023-12-19")
        return FakeRampService::answer(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Unauthorized")}});
    if (forcedStatus)
        return FakeRampService::answer(*forcedStatus,
                                       QJsonObject{{QStringLiteral("message"), QStringLiteral("forced")}});
    const QByteArray path = pathOf(request);
    if (request.method == "POST" && path == "/payments/crypto/quote")
        return FakeRampService::answer(200, quote);
    if (request.method == "GET" && path == "/service-providers/properties/payment-methods")
        return FakeRampService::answer(200, methods);
    return FakeRampService::answer(404,
                                   QJsonObject{{QStringLiteral("message"), QStringLiteral("No such route")}});
}

} // namespace qv::test
