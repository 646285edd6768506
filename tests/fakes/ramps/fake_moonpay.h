#pragma once
// MoonPay's quote API: "/v3/currencies/<code>/buy_quote" and "/sell_quote", priced from the fake's
// table of codes with the fees it is given. A request without the right "apiKey" is refused with 401,
// an unknown code with 404; `forced` answers every request with its status and body instead.

#include "ramps/fake_ramp_service.h"

#include <QJsonValue>
#include <QStringList>

#include <map>
#include <optional>

namespace qv::test {

class FakeMoonPay : public FakeRampService {
public:
    QString apiKey;
    // Fiat (buy) or crypto (sell) per unit of the coin, by MoonPay code.
    std::map<QString, double> prices;
    // Any JSON value, so that texts and missing values can be given.
    QJsonValue feeAmount = 3.99;
    QJsonValue networkFeeAmount = 1.2;
    QJsonValue extraFeeAmount = 0;
    // The base currency's limits of a buy and of a sell.
    double buyMin = 20, buyMax = 10000;
    double sellMin = 0.0005, sellMax = 5;
    // The fiat code a sell is paid out in (a sell request names none).
    QString sellFiat = QStringLiteral("usd");
    // Answered in place of the requested fiat code of a buy.
    std::optional<QString> answeredBuyFiat;
    // Answered in place of the request's method (or "credit_debit_card" when it names none); an empty
    // text leaves the member out.
    std::optional<QString> answeredPaymentMethod;
    // Top-level members left out of a quote answer.
    QStringList leaveOut;
    std::optional<Answer> forced;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_quotes = 0;
};

} // namespace qv::test
