#pragma once
// The gift-card service over HTTPS on loopback: two pages of vendors (prepaid, gift and mixed cards,
// markup in names, "UK" beside "United Kingdom") and "Invalid page." past them, sign-in by e-mail and a
// code, sign-out, and orders answered 201 with payment data whose states the test moves. Calls with
// another application key or token are refused with 401; `orderFailure` answers the order calls instead
// (the 400 bodies a client must read); `latin1` sends every answer in Latin-1 with that character set.

#include "ramps/fake_ramp_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <optional>

namespace qv::test {

class FakeQovaPay : public FakeRampService {
public:
    using FakeRampService::answer;

    QString apiKey;
    // The code that the sign-in "sends", and the token a right code gets.
    QString code = QStringLiteral("123456");
    QString issuedToken = QStringLiteral("qp-session-token-7f3a");
    // The vendors of each page; a page not listed answers 404 {"detail": "Invalid page."}.
    std::map<int, QJsonArray> vendorPages = sampleVendorPages();
    // Answered to the vendor requests in place of their usual answers.
    std::optional<Answer> vendorsAnswer;
    // Answered to the sign-in request in place of its usual answer.
    std::optional<Answer> signInAnswer;
    std::optional<Answer> verifyAnswer;
    // The status of the sign-out answer.
    int logoutStatus = 200;
    // Answered to the order calls (creation and look-up) in place of their usual answers.
    std::optional<Answer> orderFailure;
    // Where each currency's payment of a new order goes, by payment-data member ("BTC", "LTC", ...).
    std::map<QString, QString> paymentAddresses = {
        {QStringLiteral("BTC"), QStringLiteral("bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080")},
        {QStringLiteral("LTC"), QStringLiteral("rltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kp3l2kw")},
        {QStringLiteral("XMR"), QStringLiteral("44AFFq5kSiGBoZ4NMDwYtN18obc8AemS33DBLWs3H7otXft3XjrpDtQGv7SqS"
                                               "saBYBb98uNbr2VBBEt7f2wfn3RVGQBEP3A")}};
    // The amount of each currency a new order asks for.
    std::map<QString, QString> paymentPrices = {{QStringLiteral("BTC"), QStringLiteral("0.00021000")},
                                                {QStringLiteral("LTC"), QStringLiteral("0.25000000")},
                                                {QStringLiteral("XMR"), QStringLiteral("0.080000000000")}};
    // Hostile: the BIP-21 links of new orders name this amount instead of the order's price.
    std::optional<QString> linkAmount;
    bool latin1 = false;

    struct StoredOrder {
        QString status = QStringLiteral("new");
        QJsonObject body; // as answered at creation
    };
    // By order id; a test moves an order by setting its status.
    std::map<QString, StoredOrder> orders;

    static std::map<int, QJsonArray> sampleVendorPages();
    // The vendor pages with every card's picture served by this fake at "/cards/<id>" (a small PNG).
    void servePictures();

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    Answer answerJson(const Answer& a) const;
    Answer createOrder(const FakeHttpRequest& request);
    static QByteArray orderText(const QJsonObject& body, const QString& status);
    int m_nextOrder = 1;
};

} // namespace qv::test
