#include "buy/buy_quote.h"

#include "core/amount_text.h"
#include "core/number_text.h"
#include "exchange/provider_answer_reading.h"
#include "settings/fiat_currency.h"

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

QString nullableText(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString nullableNumber(const std::optional<double>& value) {
    return value ? shortestNumberText(*value) : QStringLiteral("null");
}

} // namespace

BuyQuote::BuyQuote(Values values) : m_values(std::move(values)) {
    if (m_values.provider)
        m_title = m_values.provider->aggregatesRamps() ? m_values.rampName.value_or(QString())
                                                       : m_values.provider->title();
}

void BuyQuote::addRecommendation(ProviderRecommendation recommendation) {
    m_values.recommendations.push_back(recommendation);
}

void BuyQuote::setFiatCurrency(const FiatCurrency& fiat) {
    if (m_fiat)
        throw std::logic_error("A quote's fiat currency is set once");
    m_fiat = &fiat;
}

void BuyQuote::setCryptoCurrency(CryptoCurrency::Ptr currency) {
    if (m_crypto)
        throw std::logic_error("A quote's crypto currency is set once");
    if (!currency)
        throw std::invalid_argument("A quote's crypto currency cannot be null");
    m_crypto = std::move(currency);
}

const FiatCurrency& BuyQuote::fiatCurrency() const {
    if (!m_fiat)
        throw std::logic_error("The quote's fiat currency is not set yet");
    return *m_fiat;
}

const CryptoCurrency::Ptr& BuyQuote::cryptoCurrency() const {
    if (!m_crypto)
        throw std::logic_error("The quote's crypto currency is not set yet");
    return m_crypto;
}

QString BuyQuote::lightIconPath() const {
    const auto& provider = m_values.provider;
    if (provider && provider->aggregatesRamps() && m_values.rampIconPath)
        return *m_values.rampIconPath;
    return provider ? provider->lightIcon() : QString();
}

QString BuyQuote::darkIconPath() const {
    const auto& provider = m_values.provider;
    if (provider && provider->aggregatesRamps() && m_values.rampIconPath)
        return *m_values.rampIconPath;
    return provider ? provider->darkIcon() : QString();
}

QStringList BuyQuote::badges() const {
    QStringList titles;
    for (const ProviderRecommendation recommendation : m_values.recommendations)
        titles << recommendationTitle(recommendation);
    return titles;
}

QString BuyQuote::topLeftSubTitle() const {
    // Not-a-number compares false as well.
    if (!(m_values.rate > 0))
        return QString();
    // A sale without an exchange rate is priced at infinity, written as the word.
    const QString rate = std::isinf(m_values.rate) ? QStringLiteral("Infinity")
                                                   : formatWithCommas(QString::number(m_values.rate, 'f', 2));
    return QStringLiteral("1 ") + cryptoCurrency()->title() + QStringLiteral(" = ") + rate + QLatin1Char(' ') +
           fiatCurrency().title();
}

QString BuyQuote::toString() const {
    QStringList recommendations;
    for (const ProviderRecommendation recommendation : m_values.recommendations)
        recommendations << recommendationText(recommendation);
    const Values& v = m_values;
    return QStringLiteral("Quote: rate: ") + shortestNumberText(v.rate) + QStringLiteral(", feeAmount: ") +
           shortestNumberText(v.feeAmount) + QStringLiteral(", networkFee: ") + shortestNumberText(v.networkFee) +
           QStringLiteral(", transactionFee: ") + shortestNumberText(v.transactionFee) +
           QStringLiteral(", payout: ") + shortestNumberText(v.payout) + QStringLiteral(", paymentType: ") +
           paymentTypeText(v.paymentType) + QStringLiteral(", provider: ") +
           (v.provider ? v.provider->toString() : QStringLiteral("null")) + QStringLiteral(", quoteId: ") +
           nullableText(v.quoteId) + QStringLiteral(", recommendations: [") +
           recommendations.join(QStringLiteral(", ")) + QStringLiteral("], isBuyAction: ") +
           (v.isBuyAction ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", rampId: ") +
           nullableText(v.rampId) + QStringLiteral(", rampName: ") + nullableText(v.rampName) +
           QStringLiteral(", rampIconPath: ") + nullableText(v.rampIconPath) + QStringLiteral(", [limits: min: ") +
           nullableNumber(v.limits.min) + QStringLiteral(", max: ") + nullableNumber(v.limits.max) +
           QStringLiteral("]");
}

std::optional<double> BuyQuote::toDouble(const QJsonValue& value) {
    return tolerantNumber(value);
}

} // namespace qv
