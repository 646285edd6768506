#pragma once
// The card ramp MoonPay, both directions: its payment methods (listed by the maker's ramp-signing
// service), one quote per request from its API, and its hosted buy or sell page, whose address the
// ramp-signing service signs. Only a signed address on MoonPay's own page host is opened.

#include "buy/buy_provider_context.h"
#include "buy/buy_quote.h"
#include "exchange/provider_conventions.h"

#include <QJsonObject>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// One payment method as the ramp-signing service lists it.
struct MoonPayPaymentMethod {
    QString type;
    QString displayName;
    QString iconUrl;
    bool active = false;
    std::optional<double> limit;
    std::optional<QString> currencyCode;

    // Absent members take the defaults; a member of another type fails with ServerResponseException.
    static MoonPayPaymentMethod fromJson(const QJsonObject& json);
};

// MoonPay's text of a payment type; none for a type it has no text for.
std::optional<QString> moonPayPaymentMethodText(PaymentType type);
// The type of a MoonPay text: the last type of the table with that text, `unknown` for any other.
PaymentType paymentTypeByMoonPayString(const QString& text);
// The currency's code at MoonPay: its title in lower case, with "_polygon" on Polygon and "_trx" on
// Tron. None for a currency of any other network but Ethereum: MoonPay's plain code is the Ethereum
// one, so it would be bought there.
std::optional<QString> moonPayCurrencyCode(const CryptoCurrency& currency);

// A quote of a MoonPay answer; the caller sets its currencies. `paymentMethod` is the MoonPay text
// the quote was asked for.
std::shared_ptr<BuyQuote> fromMoonPayJson(const QJsonObject& json, bool isBuyAction, PaymentType paymentType,
                                          std::optional<QString> paymentMethod,
                                          std::shared_ptr<BuyProvider> provider);

class MoonPayProvider : public BuyProvider, public std::enable_shared_from_this<MoonPayProvider> {
public:
    explicit MoonPayProvider(BuyProviderContext context);

    QString title() const override { return QStringLiteral("MoonPay"); }
    QString lightIcon() const override { return QStringLiteral("assets/images/moonpay_light.png"); }
    QString darkIcon() const override { return QStringLiteral("assets/images/moonpay_dark.png"); }
    const SupportedPairs& pairs() const override { return *m_pairs; }

    // The active methods in the order listed; an empty list on any failure.
    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                     CryptoCurrency::Ptr cryptoCurrency,
                                                                     bool isBuyAction) override;
    // One quote, or none on any failure.
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Every failure ends in the one-button alert headed "MoonPay".
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

    // The methods for the fiat code and "buy" or "sell"; fails with QovaException.
    QCoro::Task<std::vector<MoonPayPaymentMethod>> fetchMoonPayPaymentMethods(QString fiatCode,
                                                                              QString transactionType);

private:
    QCoro::Task<QUrl> requestMoonPayUrl(QWidget* context, QString address, bool isBuyAction,
                                        std::shared_ptr<BuyQuote> quote, double amount);
    QCoro::Task<QString> getMoonpaySignedQuery(QString query);
    // Fails with BuySellLaunchException unless the address is https on the direction's page host.
    void checkHostedPage(const QUrl& url, bool isBuyAction) const;

    BuyProviderContext m_context;
    ProviderHttp m_http;
    std::shared_ptr<const SupportedPairs> m_pairs;
    bool m_useTestEnvironment = false;
};

} // namespace qv
