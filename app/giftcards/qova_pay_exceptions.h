#pragma once
// The gift-card shop's failures beside the session failure that the order details share
// (QovaPayUnauthorizedException, in the buy module). Each one's text is its message.

#include "buy/order_provider_adapter.h"
#include "core/qova_exception.h"

#include <QString>

namespace qv {

// What the session failure always reads.
inline const QString kQovaPaySessionExpired =
    QStringLiteral("Qova Pay session is no longer valid, please log in again.");

inline QovaPayUnauthorizedException qovaPayUnauthorized() {
    return QovaPayUnauthorizedException(kQovaPaySessionExpired);
}

// The gift-card service answered with a failure.
class QovaPayResponseException : public ServerResponseException {
public:
    using ServerResponseException::ServerResponseException;
};

// An order or its payment data is not there for the purchase.
class QovaPayNoDataException : public QovaException {
public:
    using QovaException::QovaException;
};

// A member of an answer is missing or of another JSON type than the record requires.
class QovaPayTypeError : public ServerResponseException {
public:
    using ServerResponseException::ServerResponseException;
};

} // namespace qv
