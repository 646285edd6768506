#pragma once
// The failures of the product's chain features that a user may see: one English message, shown as it is.

#include "core/qova_exception.h"

namespace qv {

class CorvaneException : public QovaException {
public:
    using QovaException::QovaException;
};

// A refusal or unreadable answer of the DEX backend, with the HTTP status it came with.
class DexApiException : public CorvaneException {
public:
    DexApiException(int statusCode, QString message)
        : CorvaneException(std::move(message)), m_statusCode(statusCode) {}
    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

} // namespace qv
