#pragma once
// The Robinhood Connect API: the supported assets and quotes in US dollars. Every request must carry the
// expected "applicationId" in its query, or it is refused with 401.

#include "ramps/fake_ramp_service.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace qv::test {

class FakeRobinhood : public FakeRampService {
public:
    QString applicationId;
    // The "assetCurrency" codes of the supported list, in order.
    QStringList assetCodes{QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("AVAX"),
                           QStringLiteral("LTC")};
    std::optional<int> assetsStatus;
    QJsonObject quote{{"price", "64250.12"},
                      {"cryptoAmount", "0.00305"},
                      {"networkFee", QJsonObject{{"fiatAmount", "1.004"}}},
                      {"processingFee", QJsonObject{{"fiatAmount", 0.25}}},
                      {"paymentMethod", "debit_card"}};
    // Answers of the quote route other than 200 (with this body).
    std::optional<Answer> quoteAnswer;

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
