#pragma once
// The maker's ramp-signing service: it signs hosted-page addresses, lists MoonPay's payment methods
// and answers a wallet-signed message with a connect id. Every request must carry "x-api-key".

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>

#include <optional>

namespace qv::test {

class FakeRampSigning : public FakeRampService {
public:
    QString apiKey;

    // ---- MoonPay: "/api/moonpay/payment-methods" and the page signing "/api/moonpay" ----
    // The list answered for every currency and direction.
    QJsonArray moonPayPaymentMethods;
    // The pages a signed query is put on: the sell page for a query naming a refund address.
    QString moonPayBuyPage = QStringLiteral("https://buy.moonpay.test");
    QString moonPaySellPage = QStringLiteral("https://sell.moonpay.test");
    // Answered as the signed address instead of the page with the query and its signature.
    std::optional<QString> moonPaySignedAnswer;
    // Answers both MoonPay routes with its status and body.
    std::optional<Answer> moonPayForced;
    // The signature the fake appends to a query ("?" and the parameters), percent-encoded.
    static QString moonPaySignature(const QString& query);
    // Four methods, the third inactive.
    static QJsonArray sampleMoonPayPaymentMethods();

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    std::optional<Answer> answerMoonPay(const FakeHttpRequest& request);
};

} // namespace qv::test
