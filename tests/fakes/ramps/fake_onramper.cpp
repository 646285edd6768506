#include "ramps/fake_onramper.h"

namespace qv::test {

int FakeOnramper::rampListRequests() const {
    int count = 0;
    for (const FakeHttpRequest& request : requests)
        count += pathOf(request) == "/supported/onramps/all";
    return count;
}

FakeRampService::Answer FakeOnramper::answer(const FakeHttpRequest& request) {
    if (request.method != "GET")
        return FakeRampService::answer(405, {{"message", "Method not allowed"}});
    if (request.headers.value("authorization") != apiKey.toUtf8())
        return FakeRampService::answer(401, {{"message", "Invalid API key"}});
    const QByteArray path = pathOf(request);
    if (path.startsWith("/supported/payment-types/")) {
        if (paymentTypesStatus)
            return FakeRampService::answer(*paymentTypesStatus,
                                           {{"message", "No payment types for this pair"}});
        return FakeRampService::answer(200, {{"message", paymentTypes}});
    }
    if (path == "/supported/defaults/all")
        return FakeRampService::answer(
            200, {{"message",
                   QJsonObject{{"recommended", QJsonObject{{"paymentMethod", recommendedPaymentMethod}}}}}});
    if (path == "/supported/onramps/all") {
        if (rampsStatus)
            return FakeRampService::answer(*rampsStatus, {{"message", "Ramps unavailable"}});
        return FakeRampService::answer(200, {{"message", ramps}});
    }
    if (path.startsWith("/quotes/") && path.count('/') == 3) {
        if (quotesStatus)
            return FakeRampService::answer(*quotesStatus, {{"message", "No quotes"}});
        return {200, quotes};
    }
    return FakeRampService::answer(404, {{"message", "No such route"}});
}

} // namespace qv::test
