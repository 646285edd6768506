#pragma once
// The Meld ramp aggregator API: the crypto quote and the payment-method list. Requests without the
// expected key or API version are refused with 401.

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>

#include <optional>

namespace qv::test {

class FakeMeld : public FakeRampService {
public:
    QString apiKey;
    // The answer of every quote request.
    QJsonObject quote{
        {QStringLiteral("paymentMethodType"), QStringLiteral("apple_pay")},
        {QStringLiteral("quotes"), QJsonArray{QJsonObject{{QStringLiteral("exchangeRate"), 64000.5},
                                                          {QStringLiteral("totalFee"), 3.25},
                                                          {QStringLiteral("networkFee"), 0.75},
                                                          {QStringLiteral("transactionFee"), 2.5},
                                                          {QStringLiteral("payout"), 0.0015}}}}};
    // The payment methods of every fiat currency.
    QJsonArray methods;
    std::optional<int> forcedStatus;

    // A listed method as the service writes it.
    static QJsonObject method(const QString& id, const QString& name, const QString& darkLogo);

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
