#pragma once
// Here rather than in the EVM engine, so that the settings' node list can fail with it too.

#include "core/qova_exception.h"

namespace qv {

// A chain id that no registered chain has, or an EVM wallet without a chain that nodes can be set for.
class BadChainIdException : public QovaException {
public:
    using QovaException::QovaException;
};

} // namespace qv
