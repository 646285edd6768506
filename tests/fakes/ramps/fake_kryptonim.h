#pragma once
// The Kryptonim ramp API: the buy-quotes route, which answers the offers in `data` to a request that
// carries the expected key and partner id, and 401 without offers to any other.

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>

#include <optional>

namespace qv::test {

class FakeKryptonim : public FakeRampService {
public:
    QString apiKey;
    QString partnerId;
    // The answer's "data": one offer per payment method.
    QJsonArray data;
    std::optional<int> forcedStatus;

    // An offer as the service writes it, numbers as texts.
    static QJsonObject offer(const QString& paymentMethod, const QString& amount,
                             const QString& convertedAmount);

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
