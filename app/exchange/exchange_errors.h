#pragma once
// The failures of the swap services' clients. Their text is their message; the answer-related ones
// are server-answer errors, so that callers that pass every such error on keep them as they are.

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "exchange/exchange_provider_description.h"

#include <QString>

namespace qv {

// A service's answer that cannot be used.
class ExchangeProviderResponseException : public ServerResponseException {
public:
    using ServerResponseException::ServerResponseException;
};

// An error answer or an HTTP status the call does not expect.
class ExchangeProviderResponseCodeException : public ExchangeProviderResponseException {
public:
    using ExchangeProviderResponseException::ExchangeProviderResponseException;
};

// The service refused to create the trade.
class TradeNotCreatedException : public QovaException {
public:
    TradeNotCreatedException(const ExchangeProviderDescription& provider, QString description = {});
    const ExchangeProviderDescription& provider() const { return *m_provider; }
    const QString& description() const { return m_description; }

private:
    const ExchangeProviderDescription* m_provider;
    QString m_description;
};

// The service does not know the trade.
class TradeNotFoundException : public ExchangeProviderResponseException {
public:
    TradeNotFoundException(QString id, const ExchangeProviderDescription& provider, QString description = {});
    const QString& id() const { return m_id; }
    const ExchangeProviderDescription& provider() const { return *m_provider; }
    const QString& description() const { return m_description; }

private:
    QString m_id;
    const ExchangeProviderDescription* m_provider;
    QString m_description;
};

// The service has no rate for the pair.
class RateNotFoundException : public ExchangeProviderResponseException {
public:
    RateNotFoundException(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                          const ExchangeProviderDescription& provider, QString description = {});
    const ExchangeProviderDescription& provider() const { return *m_provider; }

private:
    const ExchangeProviderDescription* m_provider;
};

// The service refused to execute a transaction handed to it.
class TradeExecutionException : public ExchangeProviderResponseException {
public:
    using ExchangeProviderResponseException::ExchangeProviderResponseException;
};

// A currency the service cannot handle.
class BadCurrencyException : public QovaException {
public:
    using QovaException::QovaException;
};

// A pair the service does not serve.
class BadCurrencyPairException : public QovaException {
public:
    using QovaException::QovaException;
};

// An asset of an answer that is none of the system's currencies.
class CurrencyParseException : public QovaException {
public:
    using QovaException::QovaException;
};

// The text "Unexpected http status: <code>" that every client uses for a status it does not expect.
QString unexpectedHttpStatus(int statusCode);

} // namespace qv
