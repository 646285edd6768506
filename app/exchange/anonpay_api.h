#pragma once
// The anonymous-payment service's status of an invoice. Its host is a setting; its answer is outside
// input and is checked field by field before anything of it is used.

#include "core/qova_exception.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace qv {

struct AnonpayStatusResponse {
    QString status;
};

// An answer that is not the object the service promises.
class AnonpayResponseException : public QovaException {
public:
    using QovaException::QovaException;
};

class AnonPayApi {
public:
    // The host is read at each call, so that a changed setting takes effect at once.
    explicit AnonPayApi(std::function<QUrl()> host) : m_host(std::move(host)) {}

    // GET "/anonpay/status/<id>" whatever the HTTP status. Transport errors pass on; a body that is
    // not a JSON object, or whose "Status", "CoinTo" or "Address" is missing or not a text, or whose
    // "Fiat_Amount", "Fiat_Equiv" or "AmountTo" is present with another type, throws
    // AnonpayResponseException.
    QCoro::Task<AnonpayStatusResponse> paymentStatus(QString invoiceId) const;

    // The default host, from the exchange endpoints of the build.
    static QString defaultHost();

private:
    std::function<QUrl()> m_host;
};

} // namespace qv
