#pragma once
// The card and bank ramp Kryptonim, for buying only: one quotes request serves both its payment methods
// and its quote, and the launch opens its hosted redirect form in the browser. Its API has no sell
// side, so in sell mode it offers nothing and asks nothing. The API key travels as "Authorization"
// and is kept out of every log line and error text.

#include "buy/buy_provider_context.h"
#include "buy/buy_quote.h"
#include "exchange/provider_conventions.h"

#include <QJsonObject>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// A quote of one element of the quotes answer's "data"; the caller sets its currencies. The payout is
// the crypto the buyer receives ("converted_amount"). An element without a "fees" or a "limits" object
// fails with ServerResponseException.
std::shared_ptr<BuyQuote> fromKryptonimJson(const QJsonObject& json, PaymentType paymentType,
                                            std::shared_ptr<BuyProvider> provider);

class KryptonimBuyProvider : public BuyProvider, public std::enable_shared_from_this<KryptonimBuyProvider> {
public:
    explicit KryptonimBuyProvider(BuyProviderContext context);

    QString title() const override { return QStringLiteral("Kryptonim"); }
    QString lightIcon() const override { return QStringLiteral("assets/images/kryptonim_light.png"); }
    QString darkIcon() const override { return QStringLiteral("assets/images/kryptonim_dark.png"); }
    const SupportedPairs& pairs() const override { return *m_pairs; }

    // One method per element of the answer to a quotes request of 100 in the fiat currency; empty when
    // selling or when the request failed. A malformed answer fails with ServerResponseException.
    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                     CryptoCurrency::Ptr cryptoCurrency,
                                                                     bool isBuyAction) override;
    // The first offer of the payment type (any type for none or `all`); none when selling, when the
    // request failed or when no offer has the type. A malformed answer fails with
    // ServerResponseException.
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Every failure ends in the one-button alert headed "Kryptonim".
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

    // The chain name Kryptonim knows the currency's network by.
    static QString normalizeBlockChain(const CryptoCurrency& currency);
    // The payment method's text in the hosted form's address.
    static QString normalizePaymentMethod(PaymentType type);

private:
    // The decoded answer of a quotes request; an empty object on a failed request or an answer of
    // another status than 200, 201 or 401.
    QCoro::Task<QJsonObject> getExchangeRates(CryptoCurrency::Ptr cryptoCurrency, QString fiatCode,
                                              double amount);
    // The hosted form's address for the quote.
    QUrl redirectFormUrl(const BuyQuote& quote, const QString& address, double amount) const;

    BuyProviderContext m_context;
    ProviderHttp m_http;
    std::shared_ptr<const SupportedPairs> m_pairs;
};

} // namespace qv
