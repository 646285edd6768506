#pragma once
// The Tron engine's own failures.

#include "core/qova_exception.h"

namespace qv::tronwallet {

// A node or TronGrid answered with something that is not what the request must give.
class TronAnswerException : public QovaException {
public:
    using QovaException::QovaException;
};

// A node operation before a successful connect.
class TronNotConnectedException : public QovaException {
public:
    TronNotConnectedException() : QovaException(QStringLiteral("Not connected to a Tron node")) {}
};

} // namespace qv::tronwallet
