#include "ramps/fake_onramper.h"

namespace qv::test {

namespace {

FakeRampService::Answer objectAnswer(int status, const QJsonObject& object) {
    return FakeRampService::answer(status, object);
}

} // namespace

int FakeOnramper::rampListRequests() const {
    int count = 0;
    for (const FakeHttpRequest& request : requests)
        count += pathOf(request) == "/supported/onramps/all";
    return count;
}

FakeRampService::Answer FakeOnramper::answer(const FakeHttpRequest& request) {
    if (request.method != "GET")
        return objectAnswer(405, {{"message", "Method not allowed"}});
    if (request.headers.value("authorization") != apiKey.toUtf8())
        return objectAnswer(401, {{"message", "Invalid API key"}});
    const QByteArray path = pathOf(request);
    if (path.startsWith("/supported/payment-types/")) {
        if (paymentTypesStatus)
            return objectAnswer(*paymentTypesStatus, {{"message", "No payment types for this pair"}});
        return objectAnswer(200, {{"message", paymentTypes}});
    }
    if (path == "/supported/defaults/all")
        return objectAnswer(
            200, {{"message",
                   QJsonObject{{"recommended", QJsonObject{{"paymentMethod", recommendedPaymentMethod}}}}}});
    if (path == "/supported/onramps/all") {
        if (rampsStatus)
            return objectAnswer(*rampsStatus, {{"message", "Ramps unavailable"}});
        return objectAnswer(200, {{"message", ramps}});
    }
    if (path.startsWith("/quotes/") && path.count('/') == 3) {
        if (quotesStatus)
            return objectAnswer(*quotesStatus, {{"message", "No quotes"}});
        return {200, quotes};
    }
    return objectAnswer(404, {{"message", "No such route"}});
}

} // namespace qv::test
