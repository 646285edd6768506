#pragma once
// The former on-ramp's order tracking: an order by id, then its transfer's track; anything it does not
// know answers 404.

#include "ramps/fake_ramp_service.h"

#include <QJsonValue>

#include <map>

namespace qv::test {

class FakeWyre : public FakeRampService {
public:
    using FakeRampService::answer;
    struct StoredOrder {
        QString transferId;
        QString sourceCurrency;
        QString destCurrency;
        QString status;
        QJsonValue createdAt; // milliseconds since the epoch, as the service writes them
    };
    // By order id; the answer is the stored order as one object.
    std::map<QString, StoredOrder> orders;
    // By transfer id: the track answer's "destAmount", written as given (a raw JSON number token).
    std::map<QString, QByteArray> destAmounts;

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
