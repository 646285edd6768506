#pragma once

#include "core/qova_exception.h"

namespace qv {

// A hardware device answered with something that cannot be used.
class HardwareWalletResponseException : public QovaException {
public:
    using QovaException::QovaException;
};

} // namespace qv
