#pragma once
// Robinhood Connect: buying in US dollars only. Quotes come from its API for the assets it reports; its
// app link opens with a connect id that the maker's ramp-signing service gives for a short-lived message
// signed by the wallet.

#include "buy/ramp_provider.h"

#include <QJsonObject>

#include <functional>
#include <memory>

namespace qv {

class RobinhoodBuyProvider : public RampProvider {
public:
    explicit RobinhoodBuyProvider(BuyProviderContext context);

    QString title() const override;
    QString lightIcon() const override;
    QString darkIcon() const override;

    // Never fails: every failure is no quote.
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Opens the app link for the wallet's current address (the address given is not used); a failure
    // after the device step ends in the alert, one of the device step reaches the caller.
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

    // The assets Robinhood reports; empty when it cannot be asked. Never fails.
    QCoro::Task<std::vector<CryptoCurrency::Ptr>> getSupportedAssets();
    QCoro::Task<QUrl> requestProviderUrl();
    // The ramp-signing service's connect id for a message signed now (BuySellProviderResponseException
    // when the service refuses).
    QCoro::Task<QString> getConnectId();
    QCoro::Task<QString> getSignature(QString message);

    // The process-wide list of assets Robinhood reported, filled by the first quote that finds it empty.
    static const std::vector<CryptoCurrency::Ptr>& supportedCrypto();
    // Empties it, so the next quote asks again.
    static void clearSupportedCrypto();

    // Milliseconds since the epoch; the fake clock of a test replaces it.
    std::function<qint64()> now;
};

// One quote answer: "networkFee" and "processingFee" must be objects (else
// ExchangeProviderResponseException); missing numbers count as 0.
std::shared_ptr<BuyQuote> fromRobinhoodJson(const QJsonObject& answer, bool isBuyAction,
                                            PaymentType paymentType, std::shared_ptr<BuyProvider> provider);
// The method text a quote request sends; none for a type Robinhood does not take.
std::optional<QString> robinhoodPaymentMethod(PaymentType type);
// The payment type of a quote answer's method text; `unknown` for any other.
PaymentType robinhoodPaymentType(const QString& method);

} // namespace qv
