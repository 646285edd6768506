#pragma once
// The DFX API: the fiat list, the asset lists by chain, buy and sell quotes, and the sign-in, which
// checks the wallet's signature of the ownership message through the signature oracle and answers a
// session token, or 400 "signature must match" for a signature the address did not make.

#include "ramps/fake_ramp_service.h"
#include "ramps/signature_oracle.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <optional>

namespace qv::test {

class FakeDfx : public FakeRampService {
public:
    QJsonArray fiats{
        QJsonObject{
            {"id", 1},
            {"name", "EUR"},
            {"limits", QJsonObject{{"Bank", QJsonObject{{"minVolume", 1}, {"maxVolume", 100000}}},
                                   {"Card", QJsonObject{{"minVolume", 25}, {"maxVolume", 5000.5}}},
                                   {"Instant", QJsonObject{{"minVolume", 1}, {"maxVolume", 25000}}}}}},
        QJsonObject{{"id", 2},
                    {"name", "CHF"},
                    {"limits", QJsonObject{{"Bank", QJsonObject{{"minVolume", 1}, {"maxVolume", 100000}}}}}}};
    // By the "blockchains" asked for; a chain not listed answers an empty list.
    std::map<QString, QJsonArray> assets{
        {QStringLiteral("Bitcoin"),
         QJsonArray{QJsonObject{{"id", 113}, {"dexName", "BTC"}, {"name", "BTC"}, {"sellable", true}}}},
        {QStringLiteral("Ethereum"),
         QJsonArray{QJsonObject{{"id", 211}, {"dexName", "USDT"}, {"name", "USDT"}, {"sellable", true}},
                    QJsonObject{{"id", 207}, {"dexName", "ETH"}, {"name", "ETH"}, {"sellable", true}}}}};
    QJsonObject quote{{"exchangeRate", 0.5}, {"rate", 0.5},
                      {"feeAmount", 2.5},    {"fees", QJsonObject{{"network", 0.75}, {"rate", 1.75}}},
                      {"payout", 0.004},     {"minVolume", 25},
                      {"maxVolume", 50000},  {"paymentMethod", "Card"}};
    // Answers of the quote route other than 200 (with this body).
    std::optional<Answer> quoteAnswer;

    // Issued for each accepted sign-in: "session-1", "session-2", …
    int signIns = 0;
    // Answers the sign-in with this instead of checking it.
    std::optional<Answer> authAnswer;
    // The oracle's verdict of each sign-in it checked, in order.
    QStringList verdicts;

    static const QByteArray kSignMessagePrefix;

protected:
    Answer answer(const FakeHttpRequest& request) override;
    void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) override;
};

} // namespace qv::test
