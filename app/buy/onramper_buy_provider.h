#pragma once
// Onramper, an aggregator of on- and off-ramps, for both directions: the payment types it offers for a
// pair, its quotes (one per underlying ramp and payment method) and its hosted page with the chosen ramp
// preselected, whose address the maker's ramp-signing service signs. Lookups report their failures as no
// quote or an empty list; a launch that cannot sign or open its page throws.

#include "buy/ramp_provider.h"
#include "exchange/provider_conventions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// One underlying ramp as Onramper lists it.
struct OnramperRampMetadata {
    QString displayName;
    // The ramp's icon.
    QString svg;
};
using OnramperMetadata = std::map<QString, OnramperRampMetadata>;

// Query parameters in the order they are sent.
using OnramperParams = std::vector<std::pair<QString, QString>>;

class OnRamperBuyProvider : public RampProvider {
public:
    explicit OnRamperBuyProvider(BuyProviderContext context);

    QString title() const override { return QStringLiteral("Onramper"); }
    QString lightIcon() const override { return QStringLiteral("assets/images/onramper_light.png"); }
    QString darkIcon() const override { return QStringLiteral("assets/images/onramper_dark.png"); }
    bool aggregatesRamps() const override { return true; }

    QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                     CryptoCurrency::Ptr cryptoCurrency,
                                                                     bool isBuyAction) override;
    QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                  const FiatCurrency* fiatCurrency, double amount,
                                                  bool isBuyAction, std::optional<PaymentType> paymentType,
                                                  std::optional<QString> customPaymentMethodType) override;
    // Throws OnramperSignatureException when the address cannot be signed and BuySellLaunchException
    // when it cannot be opened; nothing opens then.
    QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                 std::shared_ptr<BuyQuote> quote, double amount) override;

    // The ramps of the process, loaded once: empty after a failed load, which the next quote fetch
    // repeats.
    QCoro::Task<OnramperMetadata> getOnrampMetadata();
    // The signing service's parameters for the fields, in the order it gave them. Throws
    // OnramperSignatureException for a refusal or an unreadable answer.
    QCoro::Task<OnramperParams> getOnramperSignatureParams(OnramperParams fields);

    // The network part of the currency's Onramper id, as it is cased: "", "_Monero", "_ETHEREUM".
    static QString getNormalizeNetwork(const CryptoCurrency& currency);
    // A network tag's Onramper name ("POL" is "POLYGON"); other tags unchanged.
    static QString tagToNetwork(const QString& tag);
    // The id of quote requests ("USDT_ETHEREUM"), payment-type requests ("usdt_ethereum") and the hosted
    // page ("USDT_ethereum").
    static QString quoteCryptoId(const CryptoCurrency& currency);
    static QString paymentTypeCryptoId(const CryptoCurrency& currency);
    static QString pageCryptoId(const CryptoCurrency& currency);
    // Onramper's id of a payment type, none where it has none; and the reverse, of an id in any case.
    static std::optional<QString> onramperPaymentId(PaymentType type);
    static std::optional<PaymentType> paymentTypeFromOnramperId(const QString& id);
    // ARGB in lower-case hexadecimal without leading zeros and without an opaque "ff": "1e88e5".
    static QString getColorStr(quint32 argb);

    // For tests: the process's ramps are forgotten.
    static void forgetOnrampMetadata();

private:
    HttpHeaders apiHeaders() const;
    QCoro::Task<> logRecommendedPaymentMethod(bool isBuyAction);

    const RampEndpoints& endpoints() const { return context().endpoints; }

    ProviderHttp m_http;
};

// One payment-type entry of the service's list. Throws ExchangeProviderResponseException for a member
// of another type than the list's.
PaymentMethod fromOnramperJson(const QJsonObject& entry);
// One quote entry, as the service wrote it (its limits are the first of the entry's in the answer's
// order). Throws for an entry that is no object.
std::shared_ptr<BuyQuote> fromOnramperJson(const QByteArray& entry, bool isBuyAction,
                                           const OnramperMetadata& metadata, PaymentType paymentType,
                                           std::optional<QString> customPaymentMethodType,
                                           std::shared_ptr<BuyProvider> provider);

} // namespace qv
