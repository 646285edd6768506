#pragma once
// The ramp aggregator Meld: payment methods by fiat currency, one quote per request, and its hosted
// page with the trade filled in. Made only by kind (no direction's list offers it). Its requests never
// fail towards the caller: a failure is logged and gives no quote or an empty list. The API key
// travels as "Authorization" and is kept out of every log line and error text.

#include "buy/buy_provider_context.h"
#include "buy/buy_quote.h"
#include "exchange/provider_conventions.h"

#include <QJsonObject>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// Meld's text of a payment type for a quote request: its own text where it has one, else the type's
// name ("debitCard"); none for `all`.
std::optional<QString> meldPaymentMethodText(PaymentType type);
// The type of a Meld text, compared in upper case; `all` for a missing text or one without a type.
PaymentType meldPaymentTypeByString(const std::optional<QString>& text);

// A quote of a quote answer's first "quotes" entry; the caller sets its currencies. A first entry that
// is no object, or a number member of another type, fails with ServerResponseException.
std::shared_ptr<BuyQuote> fromMeldJson(const QJsonObject& json, bool isBuyAction, PaymentType paymentType,
                                       std::shared_ptr<BuyProvider> provider);

class MeldBuyProvider : public BuyProvider, public std::enable_shared_from_this<MeldBuyProvider> {
public:
    explicit MeldBuyProvider(BuyProviderContext context);

    QString title() const override { return QStringLiteral("Meld"); }
    QString lightIcon() const override { return QStringLiteral("assets/images/meld_logo.svg"); }
    QString darkIcon() const override { return QStringLiteral("assets/images/meld_logo.svg"); }
    bool aggregatesRamps() const override { return true; }
    const SupportedPairs& pairs() const override { return *m_pairs; }

    // The methods Meld lists for the fiat code; empty on any failure.
    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                     CryptoCurrency::Ptr cryptoCurrency,
                                                                     bool isBuyAction) override;
    // One quote, or none on any failure. The amount is in the currency paid: the fiat when buying,
    // the crypto when selling.
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Every failure ends in the one-button alert headed "Meld".
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

private:
    // The hosted page's address for the quote.
    QUrl hostedPageUrl(const BuyQuote& quote, const QString& address, bool isBuyAction, double amount) const;
    HttpHeaders headers() const;

    BuyProviderContext m_context;
    ProviderHttp m_http;
    std::shared_ptr<const SupportedPairs> m_pairs;
};

} // namespace qv
