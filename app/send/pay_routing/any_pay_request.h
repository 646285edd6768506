#pragma once
// One pasted, scanned or handed-over destination as the universal pay logic reads it: the text, the
// payment request read from it, the currency it was recognised as, and the EVM chain it is bound to.

#include "send/payment_requests/payment_request.h"
#include "send/payment_requests/universal_address_detector.h"

#include <QString>

#include <variant>

namespace qv {

// The EVM chain a request names.
struct ExplicitEvmChain {
    qint64 chainId = 1;
    bool operator==(const ExplicitEvmChain&) const = default;
};
// An "ethereum:" request without a chain.
struct ChainlessEvm {
    bool operator==(const ChainlessEvm&) const = default;
};
struct NoEvmBinding {
    bool operator==(const NoEvmBinding&) const = default;
};
using ChainBinding = std::variant<NoEvmBinding, ChainlessEvm, ExplicitEvmChain>;

struct AnyPayRequest {
    QString rawInput;
    PaymentRequest paymentRequest;
    AddressDetectionResult detection;
    ChainBinding binding;

    bool hasContract() const {
        return paymentRequest.contractAddress && !paymentRequest.contractAddress->isEmpty();
    }
    bool isLightning() const;
};

} // namespace qv
