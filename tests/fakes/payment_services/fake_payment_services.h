#pragma once
// Two payment services on 127.0.0.1 that tests reach by host name through the SOCKS5 fake, over TLS:
// an OpenCryptoPay merchant and the LNURL-pay service of a Lightning-address domain. Each speaks its
// protocol, records what it was asked, and answers otherwise on demand.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace qv::test {

// One request as the service saw it, with its query read.
struct PaymentServiceRequest {
    QByteArray method;
    QString path;
    QMap<QString, QString> query; // decoded
    QByteArray host;              // the Host header
};

// Every path under "/lnurlp/" answers the quote, "/cb/" a payment URI for the asked method and asset,
// "/tx/" the merchant's transaction id, and DELETE "/cancel/" nothing.
class FakeOpenCryptoPayMerchant : public FakeHttpServer {
public:
    explicit FakeOpenCryptoPayMerchant(QString host) : m_host(std::move(host)) {}
    const QString& host() const { return m_host; }
    QString paymentId = QStringLiteral("pl_7");
    // "https://<host>/lnurlp/<id>" as an LNURL.
    QString lnurl() const;
    // The merchant's web link carrying the LNURL.
    QString webLink() const;
    QString callback() const;

    QString quoteId = QStringLiteral("quote-42");
    QString expiration = QStringLiteral("2026-12-19T12:30:00.000Z");
    std::optional<QString> displayName = QStringLiteral("Corner Cafe");
    QJsonArray transferAmounts;
    // The payment URI by method + "/" + asset; a pair not listed answers 404.
    QMap<QString, QString> paymentUris;
    QString merchantTxId = QStringLiteral("merchant-tx-1");
    // An answer given instead of the protocol's for every path starting with the key.
    QMap<QString, QPair<int, QByteArray>> overrides;

    QList<PaymentServiceRequest> requests;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QString m_host;
};

// "/.well-known/lnurlp/<name>" answers the pay request with its callback, the callback the invoice.
class FakeLnurlPayService : public FakeHttpServer {
public:
    explicit FakeLnurlPayService(QString host) : m_host(std::move(host)) {}
    const QString& host() const { return m_host; }
    // Appended to the callback path, e.g. "?k1=x" for a callback that carries a query.
    QString callbackQuery;
    // The first answer: these keys are removed or replaced in the standard one.
    QStringList removedKeys;
    QJsonObject replacedKeys;
    QString invoice;
    std::optional<QPair<int, QByteArray>> wellKnownOverride;
    std::optional<QPair<int, QByteArray>> callbackOverride;

    QList<PaymentServiceRequest> requests;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QString m_host;
};

} // namespace qv::test
