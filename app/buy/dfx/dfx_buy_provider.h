#pragma once
// The DFX ramp: buying and selling a few coins against the euro and the Swiss franc. Its payment methods
// come from its fiat and asset lists, its one quote from a quote request, and its web application opens
// signed in: the wallet signs an ownership message for the address, DFX trades the signature for a
// session token, and the token travels in the web application's address.

#include "buy/ramp_provider.h"

#include <QJsonObject>

#include <memory>

namespace qv {

class DFXBuyProvider : public RampProvider {
public:
    explicit DFXBuyProvider(BuyProviderContext context);

    QString title() const override;
    QString lightIcon() const override;
    QString darkIcon() const override;

    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                     CryptoCurrency::Ptr cryptoCurrency,
                                                                     bool isBuyAction) override;
    // The custom method type is not used: DFX names its three methods itself.
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Signs in and opens the web application; every failure after the device step ends in the alert.
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

    // DFX's record of the fiat currency with this code; empty when DFX has none or cannot be asked.
    QCoro::Task<QJsonObject> fetchFiatCredentials(QString fiatCode);
    // DFX's record of the asset of this name on the wallet's chain; empty when it has none.
    QCoro::Task<QJsonObject> fetchAssetCredential(QString assetName);
    // The session token for the address (BuySellProviderResponseException when DFX refuses).
    QCoro::Task<QString> auth(QString address);
    QCoro::Task<QString> getSignature(QString message, QString address);
    static QString getSignMessage(const QString& address);

    // The chain name DFX knows the wallet's type by; empty for none.
    static QString blockchainName(WalletType type);
};

// DFX's method name to the payment type; `unknown` for a name it does not list.
PaymentType dfxPaymentType(const QString& name);
// The method a quote request asks for: "Bank" without a type or for all, the DFX name of the three it
// names, else the type's own name.
QString dfxPaymentMethodName(std::optional<PaymentType> paymentType);
// A DFX method as the pages list it, with the debit-card icon.
PaymentMethod fromDFX(const QString& name, PaymentType type);
// One quote answer (a JSON object whose "fees" is an object, else ExchangeProviderResponseException);
// the rate of a sale is the inverse of DFX's exchange rate.
std::shared_ptr<BuyQuote> fromDFXJson(const QJsonObject& answer, bool isBuyAction, PaymentType paymentType,
                                      std::shared_ptr<BuyProvider> provider);

} // namespace qv
