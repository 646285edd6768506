#include "exchange/exchange_errors.h"

namespace qv {

namespace {

QString withDescription(QString text, const QString& description) {
    return text + QLatin1Char(' ') + description;
}

QString symbolOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->symbol() : QString();
}

} // namespace

TradeNotCreatedException::TradeNotCreatedException(const ExchangeProviderDescription& provider,
                                                   QString description)
    : QovaException(
          withDescription(QStringLiteral("Trade for %1 is not created.").arg(provider.title()), description)),
      m_provider(&provider), m_description(std::move(description)) {}

TradeNotFoundException::TradeNotFoundException(QString id, const ExchangeProviderDescription& provider,
                                               QString description)
    : ExchangeProviderResponseException(withDescription(
          QStringLiteral("Trade %1 of %2 not found.").arg(id, provider.title()), description)),
      m_id(std::move(id)), m_provider(&provider), m_description(std::move(description)) {}

RateNotFoundException::RateNotFoundException(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                             const ExchangeProviderDescription& provider, QString description)
    : ExchangeProviderResponseException(QStringLiteral("no rate ") + symbolOf(from) + QStringLiteral(" -> ") +
                                        symbolOf(to) + QStringLiteral(" at ") + provider.title() +
                                        QStringLiteral(", ") + description),
      m_provider(&provider) {}

QString unexpectedHttpStatus(int statusCode) {
    return QStringLiteral("Unexpected http status: ") + QString::number(statusCode);
}

} // namespace qv
