#pragma once
// The maker's ramp-signing service. Every request must carry the expected "x-api-key", or it is
// refused with 401; each provider's routes keep to their own block here and in the .cpp.

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>
#include <QStringList>

#include <optional>

namespace qv::test {

class FakeRampSigning : public FakeRampService {
public:
    QString apiKey;

    // ---- Onramper: POST /api/onramper/v2 {"fields": {texts}} ----
    // "signature" is the lower-case hex HMAC-SHA256, under this secret, of the fields as a query text in
    // their order ("apiKey=…&networkWallets=…"); "networkWallets" comes back as it was sent, and
    // "keyVersion" after it, so a client keeping the answer's order can be told from one sorting it.
    QByteArray onramperSecret = "fake-onramper-signing-secret";
    QString endUserIpHash = QStringLiteral("ip-hash-2f9c");
    std::optional<int> onramperStatus;
    // Answered as "networkWallets" instead of the value sent.
    std::optional<QString> onramperNetworkWallets;
    static QString onramperSignature(const QByteArray& secret, const QString& signedContent);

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

    // ---- Robinhood: POST /api/robinhood {"valid_until": integer, "wallet", "signature"} ----
    // The signature must be the wallet's of "<application id>:<valid_until>", checked through the
    // signature oracle (an EVM message for an "0x" wallet, else a Bitcoin one); an accepted one gets
    // "connect-1", "connect-2", …, a refused one 401 "signature must match".
    QString robinhoodApplicationId;
    // Answers the route with this instead of checking it.
    std::optional<Answer> robinhoodAnswer;
    // The oracle's verdict of each check, in order.
    QStringList robinhoodVerdicts;
    int robinhoodConnects = 0;

protected:
    Answer answer(const FakeHttpRequest& request) override;
    void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) override;

private:
    Answer onramper(const FakeHttpRequest& request);
    std::optional<Answer> answerMoonPay(const FakeHttpRequest& request);
    void robinhood(const FakeHttpRequest& request, std::function<void(Answer)> done);
};

} // namespace qv::test
