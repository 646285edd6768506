#pragma once
// One priced offer of a provider, as every provider's parser makes it: the values as the provider stated
// them, its two currencies set once by the fetching provider, and the badges the view model may add.
// Equal only to itself.

#include "buy/buy_sell_view_model_interface.h"
#include "buy/provider_type.h"

#include <QJsonValue>

namespace qv {

class BuyQuote : public Quote {
public:
    struct Values {
        double rate = 0;
        double feeAmount = 0;
        double networkFee = 0;
        double transactionFee = 0;
        // Crypto when buying, fiat when selling.
        double payout = 0;
        PaymentType paymentType = PaymentType::unknown;
        std::shared_ptr<BuyProvider> provider;
        std::optional<QString> quoteId;
        std::vector<ProviderRecommendation> recommendations;
        bool isBuyAction = true;
        std::optional<QString> rampId;
        std::optional<QString> rampName;
        std::optional<QString> rampIconPath;
        // An unlimited maximum is +infinity.
        QuoteLimits limits;
        std::optional<QString> customPaymentMethodType;
    };

    explicit BuyQuote(Values values);

    // The ramp's name for an aggregating provider (empty without one), else the provider's title.
    const QString& title() const { return m_title; }
    double rate() const override { return m_values.rate; }
    double feeAmount() const { return m_values.feeAmount; }
    double networkFee() const { return m_values.networkFee; }
    double transactionFee() const { return m_values.transactionFee; }
    double payout() const { return m_values.payout; }
    PaymentType paymentType() const override { return m_values.paymentType; }
    std::shared_ptr<BuyProvider> provider() const override { return m_values.provider; }
    const std::optional<QString>& quoteId() const { return m_values.quoteId; }
    const std::vector<ProviderRecommendation>& recommendations() const { return m_values.recommendations; }
    void addRecommendation(ProviderRecommendation recommendation);
    bool isBuyAction() const { return m_values.isBuyAction; }
    const std::optional<QString>& rampId() const { return m_values.rampId; }
    std::optional<QString> rampName() const override { return m_values.rampName; }
    const std::optional<QString>& rampIconPath() const { return m_values.rampIconPath; }
    QuoteLimits limits() const override { return m_values.limits; }
    std::optional<QString> customPaymentMethodType() const override { return m_values.customPaymentMethodType; }

    // Set once each, by the fetching provider, before the quote leaves it; reading one unset is a fault.
    void setFiatCurrency(const FiatCurrency& fiat);
    void setCryptoCurrency(CryptoCurrency::Ptr currency);
    const FiatCurrency& fiatCurrency() const;
    const CryptoCurrency::Ptr& cryptoCurrency() const;

    QString lightIconPath() const override;
    QString darkIconPath() const override;
    QStringList badges() const override;
    QString topLeftSubTitle() const override;
    // "Quote: rate: …, [limits: min: …, max: …]".
    QString toString() const;

    // The tolerant number reader of every provider's parser: a number as it is, a text that reads as a
    // number, none for anything else. Never throws.
    static std::optional<double> toDouble(const QJsonValue& value);

private:
    Values m_values;
    QString m_title;
    const FiatCurrency* m_fiat = nullptr;
    CryptoCurrency::Ptr m_crypto;
};

} // namespace qv
