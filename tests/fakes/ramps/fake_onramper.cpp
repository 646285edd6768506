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
    // The ramps' and methods' icons, as a page fetches them: no key.
    if (request.method == "GET" && pathOf(request).startsWith("/img/"))
        return {200,
                R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><circle cx="16" cy="16" r="15" )"
                R"(fill="#3b7dd8"/><path d="M9 17l5 5 9-11" stroke="#fff" stroke-width="3" fill="none"/></svg>)",
                "image/svg+xml"};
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
