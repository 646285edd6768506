#pragma once
// The Onramper API: the payment types of a pair, a direction's recommended method, quotes and the ramp
// list. Every request must carry the expected key as "Authorization", or it is refused with 401; an icon
// under "/img/" is answered to anyone, as an image host does.

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>

#include <optional>

namespace qv::test {

class FakeOnramper : public FakeRampService {
public:
    QString apiKey;
    // The "message" list of payment types, the same for every pair.
    QJsonArray paymentTypes{
        QJsonObject{
            {"paymentTypeId", "creditcard"}, {"name", "Credit card"}, {"icon", "https://img.test/cc.svg"}},
        QJsonObject{{"paymentTypeId", "alderwallet"},
                    {"name", "Alder Wallet"},
                    {"icon", "https://img.test/aw.svg"},
                    {"description", "a ramp's own method"}},
    };
    QString recommendedPaymentMethod = QStringLiteral("creditcard");
    // The answer to every quote request as written, so that its member order is the one sent.
    QByteArray quotes =
        R"([{"ramp":"alderpay","paymentMethod":"creditcard","rate":65000.5,"networkFee":1.5,"transactionFee":2,)"
        R"("payout":0.0029,"quoteId":"q-1","recommendations":["BEST RATE"],)"
        R"("availablePaymentMethods":[{"details":{"limits":{"aggregatedLimit":{"min":20,"max":5000}}}}]}])";
    // The ramps' ids, display names and icons.
    QJsonArray ramps{
        QJsonObject{{"id", "alderpay"},
                    {"displayName", "Alder Pay"},
                    {"icons", QJsonObject{{"svg", "https://img.test/alder.svg"}}}},
        QJsonObject{{"id", "brightramp"},
                    {"displayName", "Bright Ramp"},
                    {"icons", QJsonObject{{"svg", "https://img.test/bright.svg"}}}},
    };
    // A route answers this status with a body of its own instead.
    std::optional<int> paymentTypesStatus;
    std::optional<int> quotesStatus;
    std::optional<int> rampsStatus;

    // The ramp-list requests received so far.
    int rampListRequests() const;

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
