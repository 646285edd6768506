#pragma once
// The failures of the buy and sell flow that reach a caller.

#include "core/qova_exception.h"

#include <QString>

namespace qv {

// "<title>: <detail>" (the order look-up gives an empty title, so its text starts with ": ").
class BuyException : public QovaException {
public:
    BuyException(QString title, QString detail)
        : QovaException(title + QStringLiteral(": ") + detail), m_title(std::move(title)),
          m_detail(std::move(detail)) {}
    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }

private:
    QString m_title;
    QString m_detail;
};

// The hosted-page address could not be signed: "OnramperSignatureException: <message>".
class OnramperSignatureException : public QovaException {
public:
    explicit OnramperSignatureException(QString message)
        : QovaException(QStringLiteral("OnramperSignatureException: ") + message), m_detail(std::move(message)) {}
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// A provider's page could not be opened.
class BuySellLaunchException : public QovaException {
public:
    using QovaException::QovaException;
};

// A provider refused a request (a sign-in, for instance).
class BuySellProviderResponseException : public ServerResponseException {
public:
    using ServerResponseException::ServerResponseException;
};

} // namespace qv
